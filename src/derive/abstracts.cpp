// Abstract file: the abstracts of core.dbf are printed to the printer capture
// temp.txt, then copied to abstract.txt in 512-byte blocks, leaving out the
// CR LF that opens the capture and the trailing spaces of the last block.
#include "derive/abstracts.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "base/byte_file.h"
#include "base/platform.h"
#include "base/step_timer.h"
#include "base/value.h"
#include "store/alert.h"

namespace wosnet {
namespace {

constexpr size_t kBlockSize = 512;
constexpr size_t kCopyBlocks = 8192;  // blocks read at a time

// The program's own index files, from this import and from an earlier run.
constexpr const char* kIndexFiles[] = {"au.ntx",    "au8.ntx",     "au9.ntx",      "nr.ntx",
                                       "sc.ntx",    "country.ntx", "ucountry.ntx", "words.ntx",
                                       "varnr.ntx", "both.ntx"};

void DeleteIndexFiles(Store& store) {
  for (const char* name : kIndexFiles) {
    if (store.FileExists(name)) store.EraseFile(name);
  }
}

// The files of the step, and the scratch files written ahead under them.
constexpr const char* kCapture = "temp.txt";
constexpr const char* kAbstracts = "abstract.txt";
constexpr const char* kCaptureAhead = "temp.txt.ahead";
constexpr const char* kAbstractsAhead = "abstract.txt.ahead";

// Prints "nr| abstract" for every document whose abstract holds something
// to the capture `capture`; core.dbf is read shared when `shared`. Stops
// early once `stop` is set.
void PrintAbstracts(Store& store, const char* capture, bool shared,
                    const std::atomic<bool>* stop = nullptr) {
  store.Select(1);
  if (shared) {
    store.UseShared("core");
  } else {
    store.Use("core");
  }
  const int nr_field = store.FieldIndex("nr");
  const int ab_field = store.FieldIndex("ab");
  store.EraseFile(capture);
  store.out().OpenPrinter(capture);
  store.out().SetPrinter(true);
  while (!store.Eof() && (stop == nullptr || !stop->load(std::memory_order_relaxed))) {
    const std::string abstract = TrimTrailing(store.Read(ab_field));
    if (PrefixGreater(abstract, " ")) {
      store.out().LineOut({store.Read(nr_field) + "| " + abstract});
    }
    store.Skip();
  }
  store.out().SetPrinter(false);
  store.out().OpenPrinter("");
}

// Copies temp.txt to abstract.txt block by block: the first two bytes are
// left out, full blocks are written whole, and the last (short) block is
// written without its trailing spaces. The file is read many blocks at a time.
// A file that cannot be created or written is reported (Default goes on).
void CopyCapture(Store& store, const char* capture, const char* abstracts) {
  ByteFile source = ByteFile::OpenForReading(store.PathOf(capture));
  store.EraseFile(abstracts);
  ByteFile target = ByteFile::Create(store.PathOf(abstracts));
  if (!target.is_open()) {
    store.Alert(
        Failure::Create("BASE", 1004, "abstract.txt", target.error(), Answers::kQuitDefault));
    return;
  }
  std::string buffer(kCopyBlocks * kBlockSize, ' ');
  bool first_block = true;
  while (true) {
    const size_t count = source.Read(buffer.data(), buffer.size());
    const bool last = count < buffer.size();
    // Reads stop short only at the end of the file: all but its last short
    // block are full blocks.
    const size_t whole = last ? count / kBlockSize * kBlockSize : count;
    std::string_view blocks(buffer.data(), whole);
    std::string_view short_block(buffer.data() + whole, count - whole);
    if (first_block) {
      std::string_view& opening = whole > 0 ? blocks : short_block;
      opening.remove_prefix(std::min<size_t>(2, opening.size()));
      first_block = false;
    }
    // A failed write shows at the close.
    if (!blocks.empty()) (void)target.Write(blocks);
    if (last) {
      (void)target.Write(TrimTrailing(short_block));
      break;
    }
  }
  (void)source.Close();  // read only
  if (!target.Close()) {
    store.Alert(Failure::Write("BASE", 1011, "abstract.txt", target.error()));
  }
}

}  // namespace

AbstractsAhead::AbstractsAhead(std::filesystem::path dir, const ReferencesAhead* after)
    : dir_(std::move(dir)), after_(after) {
  try {
    thread_ = std::thread([this] { Run(); });
  } catch (const std::system_error&) {
    // No thread to be had: the step writes the files at its place.
  }
}

AbstractsAhead::~AbstractsAhead() {
  stop_.store(true, std::memory_order_relaxed);
  if (thread_.joinable()) thread_.join();
  for (const char* scratch : {kCaptureAhead, kAbstractsAhead}) {
    platform::Erase((dir_ / scratch).string());  // none there is as good
  }
}

void AbstractsAhead::Run() {
  if (after_ != nullptr) after_->WaitUntilEnded();
  if (stop_.load(std::memory_order_relaxed)) return;
  StepTimer timer;
  written_ = RunUnseen(dir_, [this](Store& store) {
    PrintAbstracts(store, kCaptureAhead, true, &stop_);
    CopyCapture(store, kCaptureAhead, kAbstractsAhead);
    store.CloseAll();
    return !stop_.load(std::memory_order_relaxed);
  });
  timer.Lap("ABSTRACTFILE.AHEAD");
}

bool AbstractsAhead::Take() {
  if (!thread_.joinable()) return false;
  thread_.join();
  return written_ &&
         platform::Rename((dir_ / kCaptureAhead).string(), (dir_ / kCapture).string()) &&
         platform::Rename((dir_ / kAbstractsAhead).string(), (dir_ / kAbstracts).string());
}

void AbstractFile(Store& store, AbstractsAhead* ahead) {
  OperationScope scope(store, "ABSTRACTFILE", __LINE__);
  store.CloseAll();
  DeleteIndexFiles(store);
  if (ahead != nullptr && ahead->Take()) return;
  PrintAbstracts(store, kCapture, false);
  CopyCapture(store, kCapture, kAbstracts);
  store.CloseAll();
}

}  // namespace wosnet
