// The tag-line table: a fixed-width load of data2.txt into data.dbf (whole
// lines land in data), then one walk moving each line's first three bytes
// into fieldn.
#include "import/tag_lines.h"

#include <string>

#include "store/progress.h"
#include "store/store.h"

namespace wosnet {

void LoadTagLines(Store& store) {
  OperationScope scope(store, "LOADTAGS", __LINE__);

  // 1. Progress message; console echo is already off.
  store.console().WriteAt(13, 1, "Processing. Please wait.");

  // 2. The empty tag-line table in work area 1.
  store.Select(1);
  store.Use("data");
  store.Zap();

  // 3. Each line of data2.txt becomes one record, whole in `data`.
  store.ImportSdf("data2.txt");

  // 4. fieldn := the first three characters of data, then data := data from
  // its fourth character, in one walk.
  const int data = store.FieldIndex("data");
  const int fieldn = store.FieldIndex("fieldn");
  std::string line;
  ProgressMeter progress(store.console(), 13, 26, store.RecCount());  // after the message
  for (store.GoTop(); !store.Eof(); store.Skip()) {
    progress.Update(store.RecNo());
    line.assign(store.ReadRaw(data));
    store.Write(fieldn, std::string_view(line).substr(0, 3));
    store.Write(data, std::string_view(line).substr(3));
  }

  // 5. First record, then the full reset closes data.dbf.
  store.GoTop();
  store.FullReset();
}

}  // namespace wosnet
