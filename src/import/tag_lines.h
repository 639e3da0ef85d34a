// The tag-line table: data2.txt loaded into data.dbf, one record per line,
// each line split into its three-byte tag (fieldn) and its text (data).
#pragma once

namespace wosnet {

class DocumentCollector;
class GrowingFile;
class Store;

// Writes the progress message at row 13, loads data2.txt and splits the
// tags off; ends with a full reset. With `documents` the loaded lines go
// there too; it is left unusable when the load met an alert. With `growing`,
// data2.txt is loaded as it is written, and the caller shows the message
// (ShowLoadMessage) once data2.txt is whole, before any alert of the load.
void LoadTagLines(Store& store, DocumentCollector* documents = nullptr,
                  GrowingFile* growing = nullptr);
void ShowLoadMessage(Store& store);

}  // namespace wosnet
