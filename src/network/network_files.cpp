// Network files: a "*Vertices" section with every vertex of the vocabulary in
// ascending number and an "*Edges" section in pair-key order, once with the
// whole counts and once with the fractional counts above 0.
#include "network/network_files.h"

#include <string>

#include "store/value.h"

namespace wosnet {
namespace {

enum class Count { kWhole, kFractional };

// The header and one line per vertex, from words.dbf ordered by varnr.
void PrintVertices(Store& store) {
  Output& out = store.out();
  store.Select(2);
  store.BuildIndex("varnr", "varnr");
  out.ContinuedOut({"*Vertices   " + NumberText(Number::Integer(store.RecCount()))});
  const int word = store.FieldIndex("word");
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    out.LineOut({NumberText(store.ReadNumberValue("varnr")) + " \"" +
                 TrimTrailing(store.ReadRaw(word)) + "\""});
  }
}

// "*Edges" and one line per edge in pair-key order; the fractional count
// lists only the edges whose fval is above 0.
void PrintEdges(Store& store, Count count) {
  Output& out = store.out();
  out.LineOut({"*Edges"});
  store.Select(3);
  const int row = store.FieldIndex("row");
  const int col = store.FieldIndex("col");
  const char* const column = count == Count::kWhole ? "val" : "fval";
  const int value = store.FieldIndex(column);
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    if (count == Count::kFractional && !(store.ReadNumber(value) > 0)) continue;
    out.LineOut({TrimTrailing(Substring(store.ReadRaw(row), 2)) + "   " +
                 TrimTrailing(Substring(store.ReadRaw(col), 2)) + "   " +
                 NumberText(store.ReadNumberValue(column))});
  }
  out.LineOut();
}

void PrintNetwork(Store& store, const std::string& file_name, Count count) {
  Output& out = store.out();
  store.EraseFile(file_name);
  // No 0x1A after the last line: Pajek readers (igraph among them) take it
  // for a stray token and reject the whole file.
  out.OpenAlternate(file_name, Output::EndMark::kWithout);
  out.SetAlternate(true);
  PrintVertices(store);
  PrintEdges(store, count);
  out.SetAlternate(false);
}

}  // namespace

void NetworkFiles(Store& store, std::string_view equation) {
  OperationScope scope(store, "NETWORKFILES", __LINE__);
  PrintNetwork(store, "mtrx.net", Count::kWhole);
  PrintNetwork(store, "fmtrx" + std::string(equation) + ".net", Count::kFractional);
}

}  // namespace wosnet
