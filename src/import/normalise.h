// The input normaliser: copies data.txt into data2.txt, cutting the input
// into 100-byte chunks, giving every line a CR LF end and breaking lines that
// cover a whole chunk with the split marker "|||" and a continuation line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "import/export_reader.h"

namespace wosnet {

class Store;

// Byte size of one chunk of the input.
inline constexpr size_t kChunkSize = 100;

// Turns the input's bytes into the normalised bytes, chunk by chunk, as they
// are fed. Chunks are consecutive 100-byte slices of the input; the last one
// is shorter (possibly empty) and is handled by Finish(). Memory holds at most
// one unfinished chunk besides what the caller leaves in the output.
class Normaliser {
 public:
  // The normalised bytes are appended to `out`; the caller may drain it
  // between calls.
  explicit Normaliser(std::string& out) : out_(out) {}

  void Feed(std::string_view bytes);
  // Handles the last chunk (fewer than 100 bytes, possibly none).
  void Finish();

 private:
  // Edits one chunk of n bytes (n <= 100) and appends it to the output; a
  // chunk of fewer than 100 bytes is the last one.
  void Chunk(const char* bytes, size_t n);

  std::string& out_;
  char pending_[kChunkSize];
  size_t pending_size_ = 0;
};

// The normalised form of a whole input held in memory.
std::string NormaliseBytes(std::string_view input);

// Reads data.txt and writes data2.txt in large blocks. Open, read, create and
// write failures show the alert (subsystem "SDF"); Retry starts again.
void NormaliseInput(Store& store);
// The same over the exports of `exports` (data.txt when it names none),
// counting what they hold into `counts`.
void NormaliseInput(Store& store, const ImportInput& exports, ImportCounts& counts);

// Told the bytes data2.txt holds: 0 once it is created, then the total after
// every block that reached the file.
using NormaliseWatch = std::function<void(uint64_t written)>;
// One try of the same, for a reader that follows data2.txt as it grows:
// each block is waited for until it is in the file. False when an alert was
// answered with Retry (nothing is tried again).
bool NormaliseWatched(Store& store, const ImportInput& exports, ImportCounts& counts,
                      const NormaliseWatch& watch);

}  // namespace wosnet
