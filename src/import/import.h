// IMPORT: the record import from data.txt to the tag-line table, the
// document table and the author, full-name and e-mail tables.
#pragma once

#include <functional>

#include "import/export_reader.h"

namespace wosnet {

class IndexNote;
class KeptTagLines;
class Store;

// Runs IMPORT; returns false when the user answered "N" at the missing-input
// prompt (nothing was done). With exports named in `input`, data.txt is
// neither asked for nor read; what the input held goes to `counts`.
// `documents_done` is called once the tag-line table data.dbf and the
// document table core.dbf are written and closed; the steps after it write
// core.dbf's other columns in place and leave its document numbers and
// data.dbf as they are.
// Whether data2.txt is loaded while it is written (on a second thread) or
// after it is whole; the tables and the screen are the same.
// `kept_lines` and `author_index` go to the text pass, which keeps the lines
// it wants and notes its index au.ntx there.
enum class ImportSteps { kOverlapped, kInTurn };

// `tables_changing` is called before the first table is created or changed.
bool Import(Store& store, const ImportInput& input = {}, ImportCounts* counts = nullptr,
            const std::function<void()>& documents_done = {},
            ImportSteps steps = ImportSteps::kOverlapped, KeptTagLines* kept_lines = nullptr,
            IndexNote* author_index = nullptr, const std::function<void()>& tables_changing = {});

}  // namespace wosnet
