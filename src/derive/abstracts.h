// Abstract file: abstract.txt, one line "nr| abstract" per document that has
// an abstract, printed to the capture temp.txt and copied without its
// opening line break.
#pragma once

#include <atomic>
#include <filesystem>
#include <thread>

#include "derive/references.h"
#include "store/store.h"

namespace wosnet {

// The abstract file written ahead of its place, on a thread of its own with
// a store and a screen of its own, into scratch files that take the names
// temp.txt and abstract.txt at the step's place. It reads only the document
// numbers and abstracts of core.dbf, which the steps between the text pass
// and the abstract file leave as they are. Its screen shows nothing and
// answers every alert with Quit: a run that fails leaves the step to write
// the files at its place, where its alerts show as they always do.
class AbstractsAhead {
 public:
  // Starts writing in the folder `dir`, once the reference pass ahead (if
  // any) has ended: the two would only slow each other down.
  AbstractsAhead(std::filesystem::path dir, const ReferencesAhead* after);
  // Stops the thread and removes the scratch files no step took.
  ~AbstractsAhead();
  AbstractsAhead(const AbstractsAhead&) = delete;
  AbstractsAhead& operator=(const AbstractsAhead&) = delete;

  // Waits for the thread; true when it wrote both files whole and they now
  // have their names.
  bool Take();

 private:
  void Run();

  std::filesystem::path dir_;
  const ReferencesAhead* after_;
  std::atomic<bool> stop_{false};
  bool written_ = false;  // written by the thread, read after the join
  std::thread thread_;
};

// Also deletes the index files left on disk by the earlier steps and runs.
// With `ahead`, the files written ahead are taken when they were written
// whole.
void AbstractFile(Store& store, AbstractsAhead* ahead = nullptr);

}  // namespace wosnet
