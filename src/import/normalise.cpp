// The input normaliser: data.txt is read in large blocks, cut into 100-byte
// chunks by position, each chunk edited on its own, and the result written to
// data2.txt through a large buffer.
#include "import/normalise.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/byte_file.h"
#include "base/platform.h"
#include "base/sse2.h"
#include "import/export_reader.h"
#include "store/store.h"

namespace wosnet {
namespace {

constexpr char kCr = '\r';
constexpr char kLf = '\n';
constexpr std::string_view kBreak = "|||\r\n   ";

// Eight bytes at a time: a word with a bit set in each byte equal to b (and
// possibly in bytes above one), zero when no byte equals b.
constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHighBits = 0x8080808080808080ULL;

inline uint64_t BytesEqual(uint64_t word, uint8_t b) {
  const uint64_t x = word ^ (kOnes * b);
  return (x - kOnes) & ~x & kHighBits;
}

inline uint64_t WordAt(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
  return word;
}

// Whether the n bytes hold a byte 0xFF or 0xFE (they differ in the lowest bit).
bool HasFillerByte(const char* p, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (BytesEqual(WordAt(p + i) | kOnes, 0xFF) != 0) return true;
  }
  for (; i < n; ++i) {
    if ((p[i] | 1) == '\xFF') return true;
  }
  return false;
}

// The places of the CR and LF bytes among the kChunkSize bytes at p, as bits:
// bit i of the pair (bit i - 64 of high) for byte i.
struct LineEnds {
  uint64_t low = 0;
  uint64_t high = 0;
};

#if WOSNET_SSE2
// Bit i set where byte i of the sixteen at p is c.
inline uint64_t ByteBits(const char* p, char c) {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  return static_cast<uint64_t>(
      static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)))));
}
#endif

// The places of the byte c among the kChunkSize bytes at p.
LineEnds FindByte(const char* p, char c) {
  static_assert(kChunkSize == 100, "the blocks below cover 100 bytes");
  LineEnds found;
#if WOSNET_SSE2
  found.low = ByteBits(p, c) | ByteBits(p + 16, c) << 16 | ByteBits(p + 32, c) << 32 |
              ByteBits(p + 48, c) << 48;
  // Bytes 64-95, and 96-99 from the block that ends with them.
  found.high = ByteBits(p + 64, c) | ByteBits(p + 80, c) << 16 | (ByteBits(p + 84, c) >> 12) << 32;
#else
  for (size_t i = 0; i < kChunkSize; ++i) {
    if (p[i] == c) {
      if (i < 64) {
        found.low |= uint64_t{1} << i;
      } else {
        found.high |= uint64_t{1} << (i - 64);
      }
    }
  }
#endif
  return found;
}

// Takes the first place in `ends` (which has one) out of it.
inline size_t TakeFirst(LineEnds& ends) {
  if (ends.low != 0) {
    const size_t at = static_cast<size_t>(std::countr_zero(ends.low));
    ends.low &= ends.low - 1;
    return at;
  }
  const size_t at = 64 + static_cast<size_t>(std::countr_zero(ends.high));
  ends.high &= ends.high - 1;
  return at;
}

// Size of one read from data.txt and of the output buffer before it is written.
constexpr size_t kBlockSize = 4 << 20;
// The input is edited this much at a time: a chunk gives at most twice its
// bytes and a break, so the output buffer never outgrows its room.
constexpr size_t kFeedSize = 256 << 10;
constexpr size_t kOutputRoom =
    kBlockSize + 2 * kFeedSize + kFeedSize / kChunkSize * kBreak.size() + 4 * kChunkSize;

}  // namespace

void Normaliser::Feed(std::string_view bytes) {
  if (bytes.empty()) return;
  // Complete the chunk left unfinished by the previous block.
  if (pending_size_ > 0) {
    size_t take = std::min(kChunkSize - pending_size_, bytes.size());
    std::memcpy(pending_ + pending_size_, bytes.data(), take);
    pending_size_ += take;
    bytes.remove_prefix(take);
    if (pending_size_ < kChunkSize) return;
    Chunk(pending_, kChunkSize);
    pending_size_ = 0;
  }
  while (bytes.size() >= kChunkSize) {
    Chunk(bytes.data(), kChunkSize);
    bytes.remove_prefix(kChunkSize);
  }
  std::memcpy(pending_, bytes.data(), bytes.size());
  pending_size_ = bytes.size();
}

void Normaliser::Finish() {
  Chunk(pending_, pending_size_);
  pending_size_ = 0;
}

void Normaliser::Chunk(const char* bytes, size_t n) {
  // The chunk: 100 spaces with the bytes read over their start, less every
  // byte 0xFF and 0xFE. A whole chunk without such bytes is read in place.
  char buffer[kChunkSize];
  const char* text = bytes;
  size_t size = n;
  if (n < kChunkSize || HasFillerByte(bytes, n)) {
    size = 0;
    for (size_t i = 0; i < n; ++i) {
      char c = bytes[i];
      buffer[size] = c;
      size += (c != '\xFF' && c != '\xFE');
    }
    std::memset(buffer + size, ' ', kChunkSize - size);
    size += kChunkSize - n;
    text = buffer;
  }

  const LineEnds crs = FindByte(text, kCr);
  const LineEnds lfs = FindByte(text, kLf);
  // A whole chunk of lines that each end in CR LF, with no other CR or LF
  // (every LF right after a CR, every CR right before an LF), comes out as
  // it went in: the edits below leave each CR LF as it is. Most chunks of
  // an export are such.
  if (text == bytes && (lfs.low | lfs.high) != 0 && lfs.low == crs.low << 1 &&
      lfs.high == (crs.high << 1 | crs.low >> 63)) {
    out_.append(text, kChunkSize);
    return;
  }

  // A CR that is the 100th byte belongs to a CR LF straddling two chunks.
  if (size == kChunkSize && text[kChunkSize - 1] == kCr) size = kChunkSize - 1;

  // Every LF becomes CR LF; then CR CR becomes CR, scanning from the left
  // over that result, pairs not overlapping. Both in one pass: a CR written
  // and not yet paired absorbs a CR that follows it.
  char edited[2 * kChunkSize + kBreak.size()];
  char* out = edited;
  bool open_cr = false;
  bool has_lf = false;
  LineEnds ends{crs.low | lfs.low, crs.high | lfs.high};
  size_t i = 0;
  for (;;) {
    // The bytes up to the next CR or LF go over as they are.
    size_t end = (ends.low | ends.high) != 0 ? TakeFirst(ends) : size;
    if (end > size) end = size;  // a dropped CR or a padding byte
    if (end > i) {
      std::memcpy(out, text + i, end - i);
      out += end - i;
      open_cr = false;
    }
    if (end == size) break;
    const char c = text[end];
    i = end + 1;
    if (c == kLf) {
      has_lf = true;
      if (!open_cr) *out++ = kCr;
      *out++ = kLf;
      open_cr = false;
    } else if (open_cr) {  // a CR
      open_cr = false;
    } else {
      *out++ = kCr;
      open_cr = true;
    }
  }

  // A chunk wholly inside one line ends a piece of it.
  if (!has_lf) {
    std::memcpy(out, kBreak.data(), kBreak.size());
    out += kBreak.size();
  }

  // The last chunk is written without its trailing spaces.
  if (n < kChunkSize) {
    while (out > edited && out[-1] == ' ') --out;
  }
  out_.append(edited, static_cast<size_t>(out - edited));
}

std::string NormaliseBytes(std::string_view input) {
  std::string out;
  Normaliser normaliser(out);
  normaliser.Feed(input);
  normaliser.Finish();
  return out;
}

namespace {

enum class Outcome { kDone, kRetry };

Outcome NormaliseOnce(Store& store, const ImportInput& exports, ImportCounts& counts,
                      const NormaliseWatch* watch = nullptr) {
  // 1. Open data.txt (or the first export named) for reading; erase
  // data2.txt and create it empty.
  ExportReader input(store.PathOf("data.txt"), exports, counts);
  const bool opened = input.Open();
  if (!opened) {
    // Default reads the input as empty.
    if (store.Alert(Failure::Open("SDF", 1001, input.failed_name(), input.error())) ==
        Choice::kRetry) {
      return Outcome::kRetry;
    }
  }
  const std::string output_path = store.PathOf("data2.txt");
  platform::Erase(output_path);
  ByteFile output = ByteFile::Create(output_path);
  if (!output.is_open()) {
    if (store.Alert(Failure::Create("SDF", 1004, "data2.txt", platform::LastError())) ==
        Choice::kRetry) {
      return Outcome::kRetry;
    }
    return Outcome::kDone;
  }
  uint64_t written = 0;
  if (watch != nullptr) (*watch)(written);

  // 2. Every chunk in turn, read and written in large blocks.
  std::string out;
  out.reserve(kOutputRoom);
  Normaliser normaliser(out);
  std::vector<char> block(kBlockSize);
  bool writing = true;
  auto flush = [&]() -> Outcome {
    if (!writing || out.empty()) {
      out.clear();
      return Outcome::kDone;
    }
    const size_t size = out.size();
    // A watched file is told each block once the block is in it.
    const size_t put = watch != nullptr ? output.WriteNow(out) : output.WriteTaking(out);
    if (put != size) {
      int error = output.error();
      if (store.Alert(Failure::Write("SDF", 1011, "data2.txt", error,
                                     Answers::kQuitRetryDefault)) == Choice::kRetry) {
        return Outcome::kRetry;
      }
      writing = false;  // Default: data2.txt keeps what was written
    } else if (watch != nullptr) {
      written += size;
      (*watch)(written);
    }
    out.clear();
    out.reserve(kOutputRoom);
    return Outcome::kDone;
  };
  while (opened) {
    size_t got = input.Read(block.data(), block.size());
    if (got == 0) {
      if (input.error() != 0 && store.Alert(Failure::Open("SDF", 1001, input.failed_name(),
                                                          input.error())) == Choice::kRetry) {
        return Outcome::kRetry;
      }
      break;  // the end of data.txt (or, after Default, what could be read)
    }
    for (size_t at = 0; at < got; at += kFeedSize) {
      normaliser.Feed(std::string_view(block.data() + at, std::min(kFeedSize, got - at)));
      if (out.size() >= kBlockSize && flush() == Outcome::kRetry) return Outcome::kRetry;
    }
  }
  normaliser.Finish();
  if (flush() == Outcome::kRetry) return Outcome::kRetry;

  // 3. Close both files (the input closes with its reader).
  if (!output.Close() && writing) {
    const int error = output.error() != 0 ? output.error() : platform::LastError();
    if (store.Alert(Failure::Write("SDF", 1011, "data2.txt", error, Answers::kQuitRetryDefault)) ==
        Choice::kRetry) {
      return Outcome::kRetry;
    }
  }
  return Outcome::kDone;
}

}  // namespace

void NormaliseInput(Store& store, const ImportInput& exports, ImportCounts& counts) {
  OperationScope scope(store, "NORMALISE", __LINE__);
  while (NormaliseOnce(store, exports, counts) == Outcome::kRetry) {
  }
}

bool NormaliseWatched(Store& store, const ImportInput& exports, ImportCounts& counts,
                      const NormaliseWatch& watch) {
  OperationScope scope(store, "NORMALISE", __LINE__);
  return NormaliseOnce(store, exports, counts, &watch) == Outcome::kDone;
}

void NormaliseInput(Store& store) {
  ImportCounts counts;
  NormaliseInput(store, ImportInput{}, counts);
}

}  // namespace wosnet
