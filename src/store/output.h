// Printing: line output and continued output to the console and to the
// alternate and printer capture files, each channel with its switch.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace wosnet {

class Console;
class Store;

class Output {
 public:
  explicit Output(Store& store);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // CR LF, then the items separated by one space, to every channel that is on.
  void LineOut(std::initializer_list<std::string_view> items = {});
  // The items only, no line break.
  void ContinuedOut(std::initializer_list<std::string_view> items);

  void SetConsoleEcho(bool on) { console_echo_ = on; }
  void SetAlternate(bool on) { alternate_on_ = on; }
  void SetPrinter(bool on) { printer_on_ = on; }
  bool console_echo() const { return console_echo_; }

  // Whether an alternate capture file gets the end-of-file byte 0x1A when it
  // closes. Every alternate file has it, except the Pajek network files:
  // Pajek readers such as igraph reject a byte after the last line.
  enum class EndMark { kWith, kWithout };
  // Whether the file is written under its own name at once, or under a
  // temporary name (the name + ".tmp") that it takes only once complete and
  // closed whole: until then an earlier file of that name stays as it was;
  // a write that fails removes both.
  enum class Naming { kAtOnce, kWhenWhole };

  // Closes the open file of this kind (alternate: writing 0x1A first when it
  // has its end mark), then creates the named one (".txt"/".prn" added
  // without extension). An empty name only closes. A failed creation shows
  // TERM/2013 or TERM/2014.
  void OpenAlternate(std::string_view name, EndMark end_mark = EndMark::kWith,
                     Naming naming = Naming::kAtOnce);
  void OpenPrinter(std::string_view name);
  // The open alternate file (named kWhenWhole) has all its bytes: it takes
  // its name when it closes. Closed before this (a Quit on the way), it goes
  // and leaves an earlier file of its name as it was.
  void AlternateComplete();
  // Both closed, both switches off (part of the full reset).
  void CloseCaptures();

 private:
  class CaptureFile;
  void Emit(std::string_view bytes);
  // Step list of opening a capture file of one kind; `subcode` names it in
  // the TERM alerts (2013 alternate, 2014 printer).
  void OpenCapture(std::unique_ptr<CaptureFile>& file, std::string_view name,
                   std::string_view extension, bool end_mark, Naming naming, int subcode);
  void CloseCapture(std::unique_ptr<CaptureFile>& file, int subcode);

  Store& store_;
  std::string line_;  // the line LineOut puts together, kept for the next one
  bool console_echo_ = true;
  bool alternate_on_ = false;
  bool printer_on_ = false;
  std::unique_ptr<CaptureFile> alternate_;
  std::unique_ptr<CaptureFile> printer_;
};

}  // namespace wosnet
