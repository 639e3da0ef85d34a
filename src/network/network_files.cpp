// Network files: a "*Vertices" section with every vertex of the vocabulary in
// ascending number and an "*Edges" section in pair-key order, once with the
// whole counts and once with the fractional counts above 0.
#include "network/network_files.h"

#include <string>
#include <vector>

#include "base/utf8.h"
#include "base/value.h"
#include "network/count_texts.h"
#include "store/progress.h"

namespace wosnet {
namespace {

enum class Count { kWhole, kFractional };

// How many lines of the two files are walked, for the progress display.
struct LinesWritten {
  ProgressMeter meter;
  int64_t done = 0;
  void One() { meter.Update(++done); }
};

// The header and one line per vertex, from words.dbf ordered by varnr.
void PrintVertices(Store& store, LinesWritten& lines) {
  Output& out = store.out();
  store.Select(2);
  store.BuildIndex("varnr", "varnr");
  out.ContinuedOut({"*Vertices   " + NumberText(Number::Integer(store.RecCount()))});
  const int word = store.FieldIndex("word");
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    out.LineOut({NumberText(store.ReadNumberValue("varnr")) + " \"" +
                 PajekLabel(TrimTrailing(store.ReadRaw(word))) + "\""});
    lines.One();
  }
}

// "*Edges" and one line per edge in pair-key order; the fractional count
// lists only the edges whose fval is above 0. The rows written stand in for
// the table's records when the table holds exactly them: the walk in key
// order then reads only the index.
// Returns the number of edge lines printed.
int64_t PrintEdges(Store& store, Count count, const EdgeRows& written, LinesWritten& lines) {
  Output& out = store.out();
  out.LineOut({"*Edges"});
  store.Select(3);
  const int row = store.FieldIndex("row");
  const int col = store.FieldIndex("col");
  const char* const column = count == Count::kWhole ? "val" : "fval";
  const int value = store.FieldIndex(column);
  const std::vector<ColumnSpec>& columns = store.Columns();
  const bool table_whole = store.InUse() && !store.WriteFailed();
  const bool from_spilled = table_whole && written.spilled != nullptr &&
                            written.spilled->in_key_order() &&
                            written.spilled->count() == store.RecCount();
  const bool from_rows =
      from_spilled || (table_whole && written.spilled == nullptr &&
                       static_cast<int64_t>(written.rows.size()) == store.RecCount());
  // Each vertex's label as its column keeps it, without the leading letter.
  std::vector<std::string> row_texts;
  std::vector<std::string> col_texts;
  if (from_rows) {
    for (const std::string& label : written.labels) {
      const std::string_view text = label;
      row_texts.push_back(TrimTrailing(Substring(text.substr(0, columns[row].width), 2)));
      col_texts.push_back(TrimTrailing(Substring(text.substr(0, columns[col].width), 2)));
    }
  }
  // The printed text of a count as the column keeps it and reads it back,
  // and whether that is above 0.
  struct CountText {
    bool above_zero;
    std::string text;
  };
  const ColumnSpec& count_column = columns[value];
  CountTexts<CountText> count_texts;
  auto count_text = [&](double count_value) -> const CountText& {
    return count_texts.Of(count_value, [&](double number) {
      const double stored =
          TextToNumber(NumberDisplay(number, count_column.width, count_column.decimals));
      return CountText{stored > 0, NumberText(Number::FromColumn(stored, count_column.width,
                                                                 count_column.decimals))};
    });
  };
  std::string line;
  int64_t printed = 0;
  auto print_row = [&](const EdgeRows::Row& edge) {
    lines.One();
    const CountText& shown =
        count_text(count == Count::kWhole ? static_cast<double>(edge.val) : edge.fval);
    if (count == Count::kFractional && !shown.above_zero) return;
    line.assign(row_texts[edge.row]).append("   ").append(col_texts[edge.col]).append("   ");
    line.append(shown.text);
    out.LineOut({line});
    ++printed;
  };
  if (from_spilled) {
    // The scratch files give the edges in the index's own order.
    written.spilled->ForEachInKeyOrder(
        [&](const EdgeRows::Row& edge, uint32_t) { print_row(edge); });
    out.LineOut();
    return printed;
  }
  if (from_rows && written.key_order.size() == written.rows.size()) {
    // The counting knew the index's order and built the index from it.
    for (const uint32_t record : written.key_order) print_row(written.rows[record - 1]);
    out.LineOut();
    return printed;
  }
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    if (from_rows) {
      print_row(written.rows[static_cast<size_t>(store.RecNo() - 1)]);
      continue;
    }
    lines.One();
    if (count == Count::kFractional && !(store.ReadNumber(value) > 0)) continue;
    out.LineOut({TrimTrailing(Substring(store.ReadRaw(row), 2)) + "   " +
                 TrimTrailing(Substring(store.ReadRaw(col), 2)) + "   " +
                 NumberText(store.ReadNumberValue(column))});
    ++printed;
  }
  out.LineOut();
  return printed;
}

int64_t PrintNetwork(Store& store, const std::string& file_name, Count count,
                     const EdgeRows& written, LinesWritten& lines) {
  Output& out = store.out();
  // No 0x1A after the last line: Pajek readers (igraph among them) take it
  // for a stray token and reject the whole file. The file is written under a
  // temporary name, so that a run that is cut short leaves the file of an
  // earlier run, never a network cut inside that readers take for whole.
  out.OpenAlternate(file_name, Output::EndMark::kWithout, Output::Naming::kWhenWhole);
  out.SetAlternate(true);
  PrintVertices(store, lines);
  const int64_t printed = PrintEdges(store, count, written, lines);
  out.SetAlternate(false);
  out.AlternateComplete();
  return printed;
}

}  // namespace

std::string PajekLabel(std::string_view word) {
  std::string label = LabelText(word);
  for (char& c : label) {
    // igraph takes a backslash as it is, networkx as an escape.
    if (c == '"') c = '\'';
    if (c == '\\') c = '/';
  }
  return label;
}

EdgeLinesWritten NetworkFiles(Store& store, std::string_view equation, const EdgeRows& written) {
  OperationScope scope(store, "NETWORKFILES", __LINE__);
  // Every vertex and edge is walked once for each file.
  store.Select(2);
  int64_t total = store.InUse() ? store.RecCount() : 0;
  store.Select(3);
  total = 2 * (total + (store.InUse() ? store.RecCount() : 0));
  LinesWritten lines{ProgressMeter(store.console(), -1, 0, total)};
  EdgeLinesWritten edges;
  edges.whole = PrintNetwork(store, "mtrx.net", Count::kWhole, written, lines);
  edges.fractional = PrintNetwork(store, "fmtrx" + std::string(equation) + ".net",
                                  Count::kFractional, written, lines);
  return edges;
}

}  // namespace wosnet
