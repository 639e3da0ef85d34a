// The text console of the program: keys from a terminal in key mode or from
// piped input, and a screen that is either an ANSI terminal (positioned text,
// boxed alert, progress in place) or a plain log of lines.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "run/screen_writer.h"
#include "store/console.h"

namespace wosnet {

class TextConsole : public Console {
 public:
  // Keys come from `in_fd`: with `terminal_keys` escape sequences are decoded
  // (arrows), otherwise every byte is a key and the end of input ends waits,
  // forms and alerts. With `ansi_screen` the screen is drawn with cursor
  // positioning; otherwise positioned text becomes plain lines.
  TextConsole(int in_fd, int out_fd, bool terminal_keys, bool ansi_screen);
  ~TextConsole() override;
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  void Clear() override;
  void WriteAt(int row, int col, std::string_view text) override;
  void Write(std::string_view bytes) override;
  void Form(std::vector<Field>& fields) override;
  int WaitKey() override;
  bool InputEnded() const override { return input_ended_; }
  size_t Alert(const std::vector<std::string>& lines,
               const std::vector<std::string>& choices) override;
  void Progress(int row, int col, std::string_view text) override;
  void StepBegins(std::string_view operation) override;
  void StepDone(int64_t done, int64_t total) override;

  // Where the progress line of a run for scripts goes: nowhere; a line of
  // the ANSI screen two rows below the lowest one written since the screen
  // was cleared; or one line of the stream `err_fd` (a terminal while the
  // screen is not), written over in place. Either way the percentages of
  // the steps' own screens (Progress) are left out.
  enum class ProgressShown { kNone, kScreen, kErrorStream };
  void ShowProgress(ProgressShown where, int err_fd = 2);

  // Writes out everything held back.
  void Flush();
  // Ends the screen (a last line end) and gives the terminal back as it was.
  // Called on every way out; later calls do nothing.
  void Restore();

 private:
  // Decoded keys besides the bytes 0..255.
  enum Key : int {
    kEndOfInput = -1,
    kNoKey = -2,  // an escape sequence the console does not use
    kEnter = 13,
    kEscape = 27,
    kUp = 0x100,
    kDown,
    kLeft,
    kRight,
  };

  int ReadKey();
  static bool IsCharacter(int key) { return key >= 32 && key <= 255 && key != 127; }

  void Emit(std::string_view bytes);
  // Hands the held bytes to the writer thread.
  void QueueOut();
  // The same, then waits until they are written: before a key is read, and
  // wherever the screen must be current.
  void FlushOut();
  std::string MoveTo(int row, int col) const;

  // Plain screen: positioned text is gathered per row and written as lines.
  void PlaceText(int row, int col, std::string_view text);
  void FlushRows();
  void EmitLine(std::string_view text);  // starts a new line when one is open

  void DrawField(const Field& field, bool active);
  // The progress line drawn anew with this text; EraseProgressRow takes it
  // off the screen until the next drawing, RemoveProgress for good.
  void DrawProgress(const std::string& text);
  void EraseProgressRow();
  void RemoveProgress();
  void DrawAlert(const std::vector<std::string>& lines, const std::vector<std::string>& choices,
                 size_t selected, bool erase);

  int in_fd_;
  ScreenWriter writer_;
  bool terminal_keys_;
  bool ansi_;
  bool restored_ = false;
  bool input_ended_ = false;
  std::string out_;        // bytes not yet queued
  std::string plain_;      // the last Write without its CR LF pairs, kept for the next one
  int64_t last_flush_ms_;  // platform::CoarseMilliseconds at the last queueing
  // Plain screen state.
  std::map<int, std::string> rows_;
  bool line_open_ = false;  // the last byte written was not a line end
  bool held_cr_ = false;    // a CR at the end of the last Write, maybe before LF
  // ANSI screen rows: the cursor's, the lowest written since the last clear,
  // and that of the progress line (-1: none shown, or written over).
  int cursor_row_ = 0;
  int lowest_row_ = 0;
  int progress_row_ = -1;
  // The progress line.
  ProgressShown progress_ = ProgressShown::kNone;
  int progress_fd_ = 2;
  bool progress_on_stream_ = false;  // a line stands on the stream
  std::string step_operation_;       // the last operation begun
  std::string_view step_label_;      // the step shown
  std::string progress_text_;        // the line last drawn
};

// The console for this process: terminal keys when stdin is a terminal, an
// ANSI screen when stdout is one.
std::unique_ptr<TextConsole> MakeConsole();

}  // namespace wosnet
