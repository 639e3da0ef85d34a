// The fuzz targets as plain functions: the input normaliser on any bytes, a
// whole run (import, derived tables, the three network levels) on any
// data.txt, the network files counted in memory and through scratch files
// from any data.txt, and the network built from any cs.dbf and au.dbf. The
// libFuzzer entries and the corpus replay test call them.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "base/utf8.h"
#include "base/value.h"
#include "dbf/index.h"
#include "derive/addresses.h"
#include "derive/derive.h"
#include "import/import.h"
#include "import/normalise.h"
#include "network/network.h"
#include "network/network_files.h"
#include "network/pairs.h"
#include "network/units.h"
#include "network/vocabulary.h"
#include "store/alert.h"
#include "store/console.h"
#include "store/store.h"

namespace wosnet::fuzz {

// Stops the process with a message: the fuzzer keeps the input as a finding,
// the replay test sees the death.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what);
  std::abort();
}

// The normaliser's chunk steps written out one by one on a string, slowly and
// literally: remove 0xFF then 0xFE, cut a 100th-byte CR, LF to CR LF, CR CR to
// CR, a marker after a chunk without LF, trailing spaces trimmed at the end.
inline std::string ModelNormalise(std::string_view input) {
  std::string out;
  size_t position = 0;
  for (;;) {
    const size_t n = std::min<size_t>(kChunkSize, input.size() - position);
    std::string buffer(kChunkSize, ' ');
    buffer.replace(0, n, input.substr(position, n));
    position += n;
    buffer.erase(std::remove(buffer.begin(), buffer.end(), '\xFF'), buffer.end());
    buffer.erase(std::remove(buffer.begin(), buffer.end(), '\xFE'), buffer.end());
    if (buffer.size() == kChunkSize && buffer.back() == '\r') buffer.pop_back();
    std::string crlf;
    for (char c : buffer) {
      if (c == '\n') crlf += '\r';
      crlf += c;
    }
    std::string merged;
    for (size_t i = 0; i < crlf.size(); ++i) {
      merged += crlf[i];
      if (crlf[i] == '\r' && i + 1 < crlf.size() && crlf[i + 1] == '\r') ++i;
    }
    if (merged.find('\n') == std::string::npos) merged += "|||\r\n   ";
    if (n < kChunkSize) {
      const size_t keep = merged.find_last_not_of(' ');
      out += merged.substr(0, keep == std::string::npos ? 0 : keep + 1);
      return out;
    }
    out += merged;
  }
}

// `needle` is a subsequence of `hay`, and what `hay` has beyond it is only
// bytes of the break ("|", LF, space).
inline bool KeptInOrder(std::string_view needle, std::string_view hay) {
  size_t i = 0;
  for (char c : hay) {
    if (i < needle.size() && needle[i] == c) {
      ++i;
    } else if (c != '|' && c != '\n' && c != ' ') {
      return false;
    }
  }
  return i == needle.size();
}

// Checks the normaliser on any bytes:
// - every line of the output holds at most 202 bytes before its CR LF;
// - the input's bytes other than 0xFF, 0xFE and CR (and the trailing spaces
//   the end may trim) appear in the output in order, and the output adds only
//   the bytes of breaks;
// - the output equals the step-by-step model;
// - the streaming normaliser fed in uneven pieces gives the same bytes.
inline void CheckNormalise(std::string_view input) {
  const std::string out = NormaliseBytes(input);

  size_t start = 0;
  while (start <= out.size()) {
    size_t end = out.find("\r\n", start);
    const size_t line_end = end == std::string::npos ? out.size() : end;
    if (line_end - start > 202) Fail("line longer than 202 bytes");
    if (end == std::string::npos) break;
    start = end + 2;
  }

  auto strip = [](std::string_view bytes, bool drop_marks) {
    std::string kept;
    for (char c : bytes) {
      if (c == '\r' || (drop_marks && (c == '\xFF' || c == '\xFE'))) continue;
      kept += c;
    }
    return kept;
  };
  std::string kept = strip(input, true);
  while (!kept.empty() && kept.back() == ' ') kept.pop_back();
  if (!KeptInOrder(kept, strip(out, false))) Fail("input bytes lost or reordered");

  if (out != ModelNormalise(input)) Fail("differs from the step-by-step model");

  std::string streamed;
  Normaliser normaliser(streamed);
  size_t at = 0;
  size_t piece = 1;
  while (at < input.size()) {
    const size_t n = std::min(piece, input.size() - at);
    normaliser.Feed(input.substr(at, n));
    at += n;
    piece = piece * 7 % 263 + 1;  // uneven piece sizes, 1 to 263 bytes
  }
  normaliser.Finish();
  if (streamed != out) Fail("streaming differs from the whole-input result");
}

// The label a vertex's `word` (trailing blanks removed) must show, worked
// out code point by code point: a well-formed UTF-8 sequence is its code
// point, any other byte its Windows-1252 code point; controls (C0 but tab,
// DEL, C1, undefined bytes) are a space, a double quote is ', a backslash /.
inline std::string ModelLabel(std::string_view word) {
  // One well-formed sequence at `at`: its length (0 if none) and code point.
  auto decode = [](std::string_view text, size_t at, char32_t& code) -> size_t {
    auto byte = [&](size_t k) {
      return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0u;
    };
    auto follows = [&](size_t k) { return (byte(k) & 0xC0) == 0x80; };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
      code = lead;
      return 1;
    }
    size_t length = lead >= 0xF8 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    code = lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      if (!follows(k)) return 0;
      code = code << 6 | (byte(k) & 0x3F);
    }
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return length;
  };
  // 0x80 to 0x9F in Windows-1252, as UTF-8; "?" for the undefined ones.
  static const char* const kHigh[32] = {
      "\u20AC", "?",      "\u201A", "\u0192", "\u201E", "\u2026", "\u2020", "\u2021",
      "\u02C6", "\u2030", "\u0160", "\u2039", "\u0152", "?",      "\u017D", "?",
      "?",      "\u2018", "\u2019", "\u201C", "\u201D", "\u2022", "\u2013", "\u2014",
      "\u02DC", "\u2122", "\u0161", "\u203A", "\u0153", "?",      "\u017E", "\u0178"};
  auto encode = [](std::string& out, char32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
      return;
    }
    const int length = code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
    const unsigned marks[] = {0, 0, 0xC0, 0xE0, 0xF0};
    for (int k = 0; k < length; ++k) {
      const char32_t bits = code >> (6 * (length - 1 - k));
      out += static_cast<char>(k == 0 ? marks[length] | bits : 0x80 | (bits & 0x3F));
    }
  };
  std::string label;
  for (size_t at = 0; at < word.size();) {
    char32_t code = 0;
    size_t length = decode(word, at, code);
    if (length == 0) {
      const auto byte = static_cast<unsigned char>(word[at]);
      length = 1;
      if (byte >= 0xA0) {
        code = byte;
      } else {
        const std::string high = kHigh[byte - 0x80];
        if (high == "?") {
          code = 0x81;  // a control: a space below
        } else {
          decode(high, 0, code);
        }
      }
    }
    at += length;
    if ((code < 0x20 && code != '\t') || (code >= 0x7F && code <= 0x9F)) code = ' ';
    if (code == '"') code = '\'';
    if (code == '\\') code = '/';
    encode(label, code);
  }
  return label;
}

// Reads a network file's vertex section as a Pajek reader does: the header's
// count, then per line the number, a blank and the label between double
// quotes, read twice, once as igraph does (up to the next quote) and once as
// networkx does (a backslash escapes a quote or a backslash); both readings
// must agree and end the line. Every label must be well-formed UTF-8.
inline std::vector<std::string> ReadPajekLabels(std::string_view file) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < file.size();) {
    const size_t end = file.find("\r\n", start);
    if (end == std::string_view::npos) Fail("a network line without CR LF");
    lines.emplace_back(file.substr(start, end - start));
    start = end + 2;
  }
  const std::string header = "*Vertices   ";
  if (lines.empty() || lines[0].rfind(header, 0) != 0) Fail("no *Vertices header");
  const size_t n = std::stoul(lines[0].substr(header.size()));
  if (lines.size() < n + 2 || lines[n + 1] != "*Edges") Fail("vertex count and lines differ");
  std::vector<std::string> labels;
  for (size_t v = 1; v <= n; ++v) {
    const std::string& line = lines[v];
    const std::string number = std::to_string(v) + " \"";
    if (line.rfind(number, 0) != 0) Fail("a vertex line out of order");
    const size_t open = number.size();
    const size_t close = line.find('"', open);
    if (close != line.size() - 1) Fail("a label's quotes do not end the line");
    std::string escaped;
    size_t at = open;
    for (; at < line.size() && line[at] != '"'; ++at) {
      if (line[at] == '\\' && at + 1 < line.size() &&
          (line[at + 1] == '\\' || line[at + 1] == '"')) {
        ++at;
      }
      escaped += line[at];
    }
    std::string label = line.substr(open, close - open);
    if (at != close || escaped != label) Fail("igraph and networkx read a label differently");
    if (!IsUtf8(label)) Fail("a label is not well-formed UTF-8");
    labels.push_back(std::move(label));
  }
  return labels;
}

// Every label of both network files parses back as the model's text of its
// vertex's word (words.dbf, in vertex order under varnr.ntx).
inline void CheckLabels(Store& store, const std::vector<std::string>& files) {
  store.Select(2);
  const int word = store.FieldIndex("word");
  std::vector<std::string> expected;
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    expected.push_back(ModelLabel(TrimTrailing(store.ReadRaw(word))));
  }
  for (const std::string& file : files) {
    if (ReadPajekLabels(file) != expected) Fail("a label reads back other than its word's text");
  }
}

// A scratch folder of this process, made once and emptied for every input.
inline const std::filesystem::path& ScratchFolder() {
  static const std::filesystem::path folder = [] {
    std::filesystem::path base = std::filesystem::exists("/dev/shm")
                                     ? std::filesystem::path("/dev/shm")
                                     : std::filesystem::temp_directory_path();
    std::filesystem::path path = base / ("wosnet-fuzz-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(ScratchFolder(), ignored);
    });
    return path;
  }();
  return folder;
}

// The scratch folder emptied, with `input` as its data.txt.
inline const std::filesystem::path& FolderWithDataTxt(std::string_view input) {
  const std::filesystem::path& folder = ScratchFolder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
  std::ofstream data(folder / "data.txt", std::ios::binary);
  data.write(input.data(), static_cast<std::streamsize>(input.size()));
  return folder;
}

// Runs the import, the derived tables and the network at author,
// institution and country level on `input` as data.txt. A Quit at an alert
// (a number too wide for its column, say) ends the run as QuitRun, which is
// an allowed outcome; a crash or a sanitizer report is not.
inline void RunWholeImport(std::string_view input) {
  const std::filesystem::path& folder = FolderWithDataTxt(input);
  // The first byte picks the equation, so that all three get their turn.
  const std::string equation(1, static_cast<char>('1' + (input.empty() ? 2 : input[0] % 3)));
  SilentConsole console;
  Store store(console, folder);
  try {
    // The address pass reads the lines the text pass kept, as in a run.
    KeptTagLines address_lines = AddressLinesToKeep();
    IndexNote author_index;
    if (Import(store, {}, nullptr, {}, ImportSteps::kOverlapped, &address_lines, &author_index)) {
      DeriveTables(store, nullptr, nullptr, &address_lines, &author_index);
    }
    for (char level : {'A', 'I', 'C'}) {
      BuildNetwork(store, level, equation);
      store.FullReset();
    }
  } catch (const QuitRun&) {
    try {
      store.FullReset();
    } catch (const QuitRun&) {
    }
  }
}

// Imports `input` as data.txt and counts the network of each level twice:
// with every edge in memory, and through scratch files with three edges in
// memory and indexes built in their files from runs of five entries. The
// edge table (its header date aside), its key index and both network files
// must be the same bytes, every label of the network files must read back
// as its word's text (CheckLabels), and no scratch file may be left. A Quit
// at an alert ends the input.
inline void CountsAgreeUnderBudgets(std::string_view input) {
  const std::filesystem::path& folder = FolderWithDataTxt(input);
  const std::string equation(1, static_cast<char>('1' + (input.empty() ? 2 : input[0] % 3)));
  auto output = [&](const std::string& name) {
    std::ifstream file(folder / name, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (name == "edgelist.dbf" && bytes.size() >= 4) bytes.replace(1, 3, "YMD");
    return bytes;
  };
  SilentConsole console;
  Store store(console, folder);
  Index::FileBuildLimits& limits = Index::file_build_limits();
  const Index::FileBuildLimits usual = limits;
  try {
    if (!Import(store)) return;
    DeriveTables(store);
    store.FullReset();
    for (char level : {'A', 'I', 'C'}) {
      std::vector<std::string> first;
      for (const size_t edges_in_memory : {kEdgesInMemory, size_t{3}}) {
        if (edges_in_memory != kEdgesInMemory) {
          limits.in_memory_records = 16;
          limits.run_records = 5;
        }
        UnitLists(store, level);
        VertexVocabulary(store);
        {
          const EdgeRows written = PairCounting(store, equation, edges_in_memory);
          NetworkFiles(store, equation, written);
          if (first.empty()) {
            store.out().OpenAlternate("");
            CheckLabels(store, {output("mtrx.net"), output("fmtrx" + equation + ".net")});
          }
        }
        store.FullReset();
        limits = usual;
        std::vector<std::string> files;
        for (const char* name : {"edgelist.dbf", "both.ntx", "mtrx.net"}) {
          files.push_back(output(name));
        }
        files.push_back(output("fmtrx" + equation + ".net"));
        if (first.empty()) {
          first = files;
        } else if (files != first) {
          Fail("the network counted through scratch files differs");
        }
      }
      for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().find("spill") != std::string::npos) {
          Fail("a scratch file was left");
        }
      }
    }
  } catch (const QuitRun&) {
    limits = usual;
    try {
      store.FullReset();
    } catch (const QuitRun&) {
    }
  }
}

// Builds the network from tables of an "earlier run" taken from `input`:
// byte 0 picks the level, byte 1 the equation, bytes 2-3 (little-endian) the
// length of cs.dbf, which follows; the rest is au.dbf. Tables another program
// changed may be refused with an alert (Quit ends the run as QuitRun); a
// crash, a sanitizer report or a hang is a finding.
inline void BuildNetworkFromTables(std::string_view input) {
  const std::filesystem::path& folder = ScratchFolder();
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::filesystem::remove_all(entry.path());
  }
  auto byte = [&](size_t i) { return i < input.size() ? static_cast<unsigned char>(input[i]) : 0; };
  const char level = "AIC"[byte(0) % 3];
  const std::string equation(1, static_cast<char>('1' + byte(1) % 3));
  const size_t rest = input.size() > 4 ? input.size() - 4 : 0;
  const size_t cs_length = std::min<size_t>(byte(2) | (byte(3) << 8), rest);
  const std::string_view tables = input.substr(std::min<size_t>(4, input.size()));
  auto write = [&](const char* name, std::string_view bytes) {
    std::ofstream file(folder / name, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  };
  write("cs.dbf", tables.substr(0, cs_length));
  write("au.dbf", tables.substr(cs_length));
  SilentConsole console;
  Store store(console, folder);
  try {
    BuildNetwork(store, level, equation);
    store.FullReset();
  } catch (const QuitRun&) {
    store.CloseAfterQuit();
  }
}

}  // namespace wosnet::fuzz
