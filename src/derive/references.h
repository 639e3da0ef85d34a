// Reference pass: the cited-reference table cr.dbf, one row per cited
// reference with its text, journal part, DOI part, cited author and year.
#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "store/store.h"

namespace wosnet {

class ReferencesAhead;

// Fills cr.dbf from the CR lines of data.dbf and their continuation lines,
// then adds the cited author and year and drops rows without text. With a
// pass that ran ahead and filled cr.dbf, only the screen is cleared.
void ReferencePass(Store& store, ReferencesAhead* ahead = nullptr);

// The same walk for a pass of its own: data.dbf and core.dbf opened shared
// for reading, cr.dbf exclusive; it ends early, cr.dbf half filled, once
// `stop` is set.
void FillReferencesShared(Store& store, const std::atomic<bool>& stop);

// The reference pass run ahead on a thread of its own. The pass reads
// data.dbf and only the document numbers of core.dbf, and writes cr.dbf,
// which no later step reads; once the document pass has finished both, the
// steps in between change neither (they fill other columns of core.dbf in
// place), so the pass can run while they do. Its screen shows nothing and
// answers every alert with Quit: a pass that fails leaves cr.dbf as it found
// it, and the reference step runs it again at its place in the run, where
// its alerts show as they always do.
class ReferencesAhead {
 public:
  // Starts the pass in the folder `dir`; nothing starts when cr.dbf is
  // missing or larger than an empty table, so that it can be put back.
  explicit ReferencesAhead(std::filesystem::path dir);
  // A pass not finished is stopped and cr.dbf put back as it was.
  ~ReferencesAhead();
  ReferencesAhead(const ReferencesAhead&) = delete;
  ReferencesAhead& operator=(const ReferencesAhead&) = delete;

  // Waits for the pass: true when it filled cr.dbf; false, cr.dbf as it was
  // before, when it failed, was stopped or never started.
  bool Finish();
  // Waits until the pass has ended, without taking its result.
  void WaitUntilEnded() const;

 private:
  void Run();
  // Writes cr.dbf's first bytes back where the pass changed them.
  void PutBack();
  // Lets WaitUntilEnded return.
  void MarkEnded();

  std::filesystem::path dir_;
  std::string before_;  // cr.dbf as the pass found it
  std::atomic<bool> stop_{false};
  bool filled_ = false;  // written by the thread, read after the join
  mutable std::mutex ended_mutex_;
  mutable std::condition_variable ended_changed_;
  bool ended_ = false;  // under ended_mutex_
  std::thread thread_;
};

}  // namespace wosnet
