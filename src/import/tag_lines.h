// The tag-line table: data2.txt loaded into data.dbf, one record per line,
// each line split into its three-byte tag (fieldn) and its text (data).
#pragma once

namespace wosnet {

class DocumentCollector;
class Store;

// Writes the progress message at row 13, loads data2.txt and splits the
// tags off; ends with a full reset. With `documents` the loaded lines go
// there too; it is left unusable when the load met an alert.
void LoadTagLines(Store& store, DocumentCollector* documents = nullptr);

}  // namespace wosnet
