// Network files: a "*Vertices" section with every vertex of the vocabulary in
// ascending number and an "*Edges" section in pair-key order, once with the
// whole counts and once with the fractional counts above 0.
#include "network/network_files.h"

#include <string>
#include <vector>

#include "store/table.h"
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
// lists only the edges whose fval is above 0. The rows written stand in for
// the table's records when the table holds exactly them: the walk in key
// order then reads only the index.
void PrintEdges(Store& store, Count count, const EdgeRows& written) {
  Output& out = store.out();
  out.LineOut({"*Edges"});
  store.Select(3);
  const int row = store.FieldIndex("row");
  const int col = store.FieldIndex("col");
  const char* const column = count == Count::kWhole ? "val" : "fval";
  const int value = store.FieldIndex(column);
  const std::vector<ColumnSpec>& columns = store.Columns();
  const Table* table = store.current_table();
  const bool from_rows = table != nullptr && table->write_failed_path().empty() &&
                         static_cast<int64_t>(written.rows.size()) == store.RecCount();
  // A label as its column keeps it, without the leading letter.
  auto label_text = [&](int label_column, uint32_t vertex) {
    const std::string_view label = written.labels[vertex];
    return TrimTrailing(Substring(label.substr(0, columns[label_column].width), 2));
  };
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    if (from_rows) {
      const EdgeRows::Row& edge = written.rows[static_cast<size_t>(store.RecNo() - 1)];
      const ColumnSpec& spec = columns[value];
      // The number as the column keeps it, read back.
      const double stored = TextToNumber(
          NumberDisplay(count == Count::kWhole ? static_cast<double>(edge.val) : edge.fval,
                        spec.width, spec.decimals));
      if (count == Count::kFractional && !(stored > 0)) continue;
      out.LineOut({label_text(row, edge.row) + "   " + label_text(col, edge.col) + "   " +
                   NumberText(Number::FromColumn(stored, spec.width, spec.decimals))});
      continue;
    }
    if (count == Count::kFractional && !(store.ReadNumber(value) > 0)) continue;
    out.LineOut({TrimTrailing(Substring(store.ReadRaw(row), 2)) + "   " +
                 TrimTrailing(Substring(store.ReadRaw(col), 2)) + "   " +
                 NumberText(store.ReadNumberValue(column))});
  }
  out.LineOut();
}

void PrintNetwork(Store& store, const std::string& file_name, Count count,
                  const EdgeRows& written) {
  Output& out = store.out();
  store.EraseFile(file_name);
  // No 0x1A after the last line: Pajek readers (igraph among them) take it
  // for a stray token and reject the whole file.
  out.OpenAlternate(file_name, Output::EndMark::kWithout);
  out.SetAlternate(true);
  PrintVertices(store);
  PrintEdges(store, count, written);
  out.SetAlternate(false);
}

}  // namespace

void NetworkFiles(Store& store, std::string_view equation, const EdgeRows& written) {
  OperationScope scope(store, "NETWORKFILES", __LINE__);
  PrintNetwork(store, "mtrx.net", Count::kWhole, written);
  PrintNetwork(store, "fmtrx" + std::string(equation) + ".net", Count::kFractional, written);
}

}  // namespace wosnet
