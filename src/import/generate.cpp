// GENERATE: the columns of the import tables, written row by row into the
// structure table temp.dbf, from which each table is created in turn.
#include "import/generate.h"

#include <initializer_list>
#include <string>

#include "store/store.h"

namespace wosnet {
namespace {

// One row of the structure table: a column's name, type letter and width.
// A width of 0 stands for a memo column, whose row gets no width.
struct StructureRow {
  const char* name;
  const char* type;
  int width;
};

using Rows = std::initializer_list<StructureRow>;

const Rows kDataRows = {{"data", "c", 210}, {"fieldn", "c", 3}};

// The name-list layout of au, af and em.
const Rows kNameListRows = {{"nr", "c", 8}, {"au", "c", 80}, {"aunr", "n", 4}};

const Rows kCsRows = {{"nr", "c", 8}, {"csnr", "n", 6}, {"cs", "c", 254}, {"country", "c", 80}};

const Rows kCrRows = {{"nr", "c", 8},  {"cr", "c", 254},       {"rau", "c", 254},
                      {"rpy", "n", 5}, {"journalcr", "c", 40}, {"doi", "c", 90}};

const Rows kCoreRows = {
    {"nr", "c", 8},   {"ti", "c", 254}, {"so", "c", 154}, {"se", "c", 154}, {"la", "c", 10},
    {"dt", "c", 50},  {"ab", "m", 0},   {"sn", "c", 15},  {"pu", "c", 50},  {"tc", "n", 6},
    {"bp", "c", 10},  {"ep", "c", 10},  {"pg", "c", 3},   {"j9", "c", 40},  {"py", "c", 10},
    {"pd", "c", 10},  {"vl", "c", 10},  {"is", "c", 5},   {"ut", "c", 30},  {"pmid", "c", 10},
    {"rp", "c", 254}, {"de", "c", 254}, {"nref", "n", 5}, {"wc", "c", 254}, {"sc", "c", 254},
    {"id", "c", 254}, {"fu", "c", 254}, {"fx", "c", 254}, {"z9", "n", 6},   {"u1", "n", 6},
    {"u2", "n", 6},   {"ga", "c", 10},  {"cr", "c", 80}};

const Rows kCsauRows = {{"nr", "c", 8}, {"afnr", "n", 6}, {"csnr", "n", 6}};

// Appends the rows to the structure table open in the current work area.
// FIELD_DEC is never written.
void AppendRows(Store& store, const Rows& rows) {
  for (const StructureRow& row : rows) store.AppendStructureRow(row.name, row.type, row.width);
}

// Opens temp.dbf again (closing the table just created) and empties it.
void EmptyStructure(Store& store) {
  store.Use("temp");
  store.Zap();
}

// Erases the table's file and creates the table from temp.
void CreateFromTemp(Store& store, const std::string& name) {
  store.EraseFile(name + ".dbf");
  store.CreateFromStructure(name, "temp");
}

}  // namespace

void Generate(Store& store) {
  OperationScope scope(store, "GENERATE", __LINE__);

  // 1. A new empty structure table.
  store.EraseFile("temp.dbf");
  store.CreateStructureTable("temp");

  // 2. The tag-line table.
  AppendRows(store, kDataRows);
  CreateFromTemp(store, "data");

  // 3. The three name-list tables, from the same rows.
  EmptyStructure(store);
  AppendRows(store, kNameListRows);
  CreateFromTemp(store, "au");
  CreateFromTemp(store, "af");
  CreateFromTemp(store, "em");

  // 4-7. Addresses, cited references, documents, author-address links.
  EmptyStructure(store);
  AppendRows(store, kCsRows);
  CreateFromTemp(store, "cs");

  EmptyStructure(store);
  AppendRows(store, kCrRows);
  CreateFromTemp(store, "cr");

  EmptyStructure(store);
  AppendRows(store, kCoreRows);
  CreateFromTemp(store, "core");

  EmptyStructure(store);
  AppendRows(store, kCsauRows);
  CreateFromTemp(store, "csau");

  // 8. temp.dbf is gone; the full reset closes csau.dbf.
  store.EraseFile("temp.dbf");
  store.FullReset();
}

}  // namespace wosnet
