// Vertex vocabulary: the distinct units pass through a unique index and the
// fixed-width file words.txt into words.dbf, where they are numbered in
// ascending order of their texts.
#include "network/vocabulary.h"

#include <string>

#include "base/value.h"

namespace wosnet {
namespace {

struct VocabularyColumn {
  const char* name;
  const char* type;  // written in lower case, as the structure rows are
  int width;
};
constexpr VocabularyColumn kVocabularyColumns[] = {
    {"word", "c", 50}, {"varname", "c", 10}, {"varnr", "n", 6}};

}  // namespace

void VertexVocabulary(Store& store) {
  OperationScope scope(store, "VOCABULARY", __LINE__);

  // The unit index, then the distinct-unit index and its export.
  store.Select(1);
  store.GoTop();
  store.EraseFile("country.ntx");
  store.BuildIndex("country", "country");
  store.CloseIndexes();
  store.SetUniqueIndexing(true);
  store.EraseFile("ucountry.ntx");
  store.BuildIndex("ucountry", "country");
  store.EraseFile("words.txt");
  store.ExportSdf("words", {"country"});

  // words.dbf from its structure table, filled from words.txt.
  store.EraseFile("temp.dbf");
  store.CreateStructureTable("temp");
  for (const VocabularyColumn& column : kVocabularyColumns) {
    store.AppendStructureRow(column.name, column.type, column.width);
  }
  store.EraseFile("words.dbf");
  store.CreateFromStructure("words", "temp");
  store.ImportSdf("words");
  store.SetUniqueIndexing(false);
  store.Use("cs1");

  // Number the vertices in ascending order of their words.
  store.Select(2);
  store.Use("words");
  store.EraseFile("words.ntx");
  store.BuildIndex("words", "word");
  const int varnr = store.FieldIndex("varnr");
  const int varname = store.FieldIndex("varname");
  int64_t k = 1;
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    store.WriteNumber(varnr, static_cast<double>(k));
    std::string label = "v";
    label += NumberText(Number::Integer(k));
    store.Write(varname, label);
    ++k;
  }
  store.GoTop();
}

}  // namespace wosnet
