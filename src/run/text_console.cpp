// The console back ends: key decoding for a terminal or a pipe, the ANSI
// screen (cursor positioning, the form's fields, the alert box, progress) and
// the plain screen that turns positioned text into readable lines.

#include "run/text_console.h"

#include <algorithm>
#include <cctype>

#include "base/platform.h"
#include "base/utf8.h"
#include "run/progress_line.h"
#include "run/terminal.h"

namespace wosnet {
namespace {

constexpr size_t kFlushSize = 64 * 1024;
constexpr int64_t kFlushIntervalMs = 250;
constexpr int kEscapeWaitMs = 40;
constexpr int kScreenWidth = 80;
constexpr int kAlertTop = 8;
// ESC 7 and ESC 8 save the cursor's place and put it back.
constexpr char kSaveCursor[] = "\x1b\x37";
constexpr char kRestoreCursor[] = "\x1b\x38";
constexpr char kEraseLine[] = "\x1b[2K";

std::string TrimRight(std::string_view text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return std::string(text.substr(0, end));
}

}  // namespace

TextConsole::TextConsole(int in_fd, int out_fd, bool terminal_keys, bool ansi_screen)
    : in_fd_(in_fd),
      writer_(out_fd),
      terminal_keys_(terminal_keys),
      ansi_(ansi_screen),
      last_flush_ms_(platform::CoarseMilliseconds()) {}

TextConsole::~TextConsole() { Restore(); }

void TextConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  RemoveProgress();
  if (ansi_) {
    Emit("\x1b[0m\r\n");
  } else {
    FlushRows();
    if (line_open_) Emit("\n");
    line_open_ = false;
  }
  FlushOut();
  terminal::Restore();
}

void TextConsole::Flush() {
  if (!ansi_) FlushRows();
  FlushOut();
}

// --- output ------------------------------------------------------------------

void TextConsole::Emit(std::string_view bytes) {
  out_.append(bytes);
  if (out_.size() >= kFlushSize) QueueOut();
}

// Once the reader of the output has gone (`wosnet | head`), the screen is
// nobody's: the writer drops what comes, and the run goes on to write its
// files and shows nothing more.
void TextConsole::QueueOut() {
  writer_.Queue(out_);
  last_flush_ms_ = platform::CoarseMilliseconds();
}

void TextConsole::FlushOut() {
  QueueOut();
  writer_.Drain();
}

std::string TextConsole::MoveTo(int row, int col) const {
  return "\x1b[" + std::to_string(std::max(row, 0) + 1) + ";" +
         std::to_string(std::max(col, 0) + 1) + "H";
}

void TextConsole::Clear() {
  if (ansi_) {
    Emit("\x1b[H\x1b[2J");
    cursor_row_ = 0;
    lowest_row_ = 0;
    progress_row_ = -1;
    // The step under way stays in sight.
    if (!progress_text_.empty()) DrawProgress(progress_text_);
  } else {
    FlushRows();
  }
  FlushOut();
}

// Text from the run (units, file names, the network text) reaches the
// screen through WriteAt, Write and Alert, each showing control bytes as
// visible escapes (AppendShown): on a terminal and in a log alike, so that
// the log shows what the screen showed.
void TextConsole::WriteAt(int row, int col, std::string_view raw_text) {
  const std::string text = ShownText(raw_text);
  if (ansi_) {
    if (row == progress_row_) EraseProgressRow();
    Emit(MoveTo(row, col));
    Emit(text);
    FlushOut();
    cursor_row_ = row;
    lowest_row_ = std::max(lowest_row_, row);
    return;
  }
  // A row at or above one already gathered means the screen is being
  // rewritten: what was gathered goes out first.
  if (!rows_.empty() && row <= rows_.rbegin()->first) FlushRows();
  PlaceText(row, col, text);
}

void TextConsole::Write(std::string_view bytes) {
  // Line output comes in long runs (the network text): it goes out in large
  // blocks, and at least every kFlushIntervalMs, through the writer thread.
  if (ansi_) {
    // Lines written over the progress line take its row. (The rows matter
    // only to the progress line: the network text of a dialogue run is not
    // counted.)
    if (progress_ == ProgressShown::kScreen) {
      const int from = cursor_row_;
      cursor_row_ += static_cast<int>(std::count(bytes.begin(), bytes.end(), '\n'));
      lowest_row_ = std::max(lowest_row_, cursor_row_);
      if (progress_row_ > from && progress_row_ <= cursor_row_) EraseProgressRow();
    }
    AppendShown(out_, bytes);
    if (out_.size() >= kFlushSize) QueueOut();
    if (platform::CoarseMilliseconds() - last_flush_ms_ >= kFlushIntervalMs) QueueOut();
    return;
  }
  FlushRows();
  // CR LF becomes a plain line end; a CR that is not followed by LF stays.
  std::string& text = plain_;
  text.clear();
  if (held_cr_ && (bytes.empty() || bytes.front() != '\n')) text.push_back('\r');
  held_cr_ = false;
  // The bytes between CRs go over whole.
  size_t from = 0;
  while (from < bytes.size()) {
    const size_t cr = bytes.find('\r', from);
    if (cr == std::string_view::npos) {
      AppendShown(text, bytes.substr(from));
      break;
    }
    AppendShown(text, bytes.substr(from, cr - from));
    from = cr + 1;
    if (from == bytes.size()) {
      held_cr_ = true;
    } else if (bytes[from] != '\n') {
      text.push_back('\r');
    }
  }
  if (text.empty()) return;
  Emit(text);
  line_open_ = text.back() != '\n';
  if (platform::CoarseMilliseconds() - last_flush_ms_ >= kFlushIntervalMs) QueueOut();
}

void TextConsole::Progress(int row, int col, std::string_view text) {
  if (!ansi_ || progress_ != ProgressShown::kNone) return;
  WriteAt(row, col, text);
}

// --- the progress line -----------------------------------------------------------

void TextConsole::ShowProgress(ProgressShown where, int err_fd) {
  progress_ = where == ProgressShown::kScreen && !ansi_ ? ProgressShown::kNone : where;
  progress_fd_ = err_fd;
}

void TextConsole::StepBegins(std::string_view operation) {
  if (progress_ == ProgressShown::kNone || operation == step_operation_) return;
  step_operation_.assign(operation);
  const std::string_view label = StepLabel(operation);
  if (label.empty() || label == step_label_) return;
  step_label_ = label;
  DrawProgress(ProgressLine(label, -1));
}

void TextConsole::StepDone(int64_t done, int64_t total) {
  if (progress_ == ProgressShown::kNone || step_label_.empty() || total <= 0) return;
  const int64_t percent = std::clamp<int64_t>(done, 0, total) * 100 / total;
  DrawProgress(ProgressLine(step_label_, static_cast<int>(percent)));
}

// The cursor is saved and put back around the line, so that the screen's own
// text goes on where it was.
void TextConsole::DrawProgress(const std::string& text) {
  if (restored_) return;
  progress_text_ = text;
  if (progress_ == ProgressShown::kErrorStream) {
    progress_on_stream_ = terminal::WriteAll(progress_fd_, "\r" + text + "\x1b[K");
    return;
  }
  const int row = lowest_row_ + 2;
  std::string bytes = kSaveCursor;
  if (progress_row_ >= 0 && progress_row_ != row) bytes += MoveTo(progress_row_, 0) + kEraseLine;
  bytes += MoveTo(row, 1) + kEraseLine + text + kRestoreCursor;
  progress_row_ = row;
  Emit(bytes);
  QueueOut();
}

void TextConsole::EraseProgressRow() {
  if (progress_row_ >= 0) {
    Emit(kSaveCursor + MoveTo(progress_row_, 0) + kEraseLine + kRestoreCursor);
  }
  progress_row_ = -1;
}

void TextConsole::RemoveProgress() {
  if (progress_on_stream_) (void)terminal::WriteAll(progress_fd_, "\r\x1b[K");
  progress_on_stream_ = false;
  EraseProgressRow();
  progress_text_.clear();
}

void TextConsole::PlaceText(int row, int col, std::string_view text) {
  std::string& line = rows_[row];
  const size_t start = static_cast<size_t>(std::max(col, 0));
  if (line.size() < start + text.size()) line.resize(start + text.size(), ' ');
  line.replace(start, text.size(), text);
}

void TextConsole::EmitLine(std::string_view text) {
  if (held_cr_) Emit("\r");
  held_cr_ = false;
  if (line_open_) Emit("\n");
  Emit(text);
  line_open_ = true;
}

void TextConsole::FlushRows() {
  for (const auto& [row, text] : rows_) EmitLine(TrimRight(text));
  rows_.clear();
}

// --- keys --------------------------------------------------------------------

int TextConsole::ReadKey() {
  const int byte = terminal::ReadByte(in_fd_);
  if (byte < 0) {
    input_ended_ = true;
    return kEndOfInput;
  }
  if (byte == '\r' || byte == '\n') return kEnter;
  if (byte != 0x1b || !terminal_keys_) return byte;
  // A lone Esc, or the start of a cursor-key sequence: ESC [ A or ESC O A.
  if (!terminal::ByteWaiting(in_fd_, kEscapeWaitMs)) return kEscape;
  const int second = terminal::ReadByte(in_fd_);
  if (second != '[' && second != 'O') return kNoKey;
  int final_byte = terminal::ReadByte(in_fd_);
  while (final_byte >= 0 && (final_byte < 0x40 || final_byte > 0x7e)) {
    final_byte = terminal::ReadByte(in_fd_);
  }
  switch (final_byte) {
    case 'A':
      return kUp;
    case 'B':
      return kDown;
    case 'C':
      return kRight;
    case 'D':
      return kLeft;
    default:
      return kNoKey;
  }
}

int TextConsole::WaitKey() {
  Flush();
  for (;;) {
    const int key = ReadKey();
    switch (key) {
      case kNoKey:
        continue;
      case kEndOfInput:
        return -1;
      case kUp:
        return 5;  // the console's codes for the cursor keys
      case kDown:
        return 24;
      case kLeft:
        return 19;
      case kRight:
        return 4;
      default:
        return key;
    }
  }
}

// --- the input form ------------------------------------------------------------

void TextConsole::DrawField(const Field& field, bool active) {
  Emit(MoveTo(field.row, field.col));
  if (active) Emit("\x1b[7m");
  Emit(std::string_view(&field.value, 1));
  if (active) Emit("\x1b[0m");
}

void TextConsole::Form(std::vector<Field>& fields) {
  // On a plain screen the rows of the prompts wait for the fields' values.
  FlushOut();
  if (ansi_) {
    for (const Field& field : fields) {
      DrawField(field, true);
      lowest_row_ = std::max(lowest_row_, field.row);
    }
  }
  size_t current = 0;
  while (current < fields.size()) {
    Field& field = fields[current];
    if (ansi_) {
      Emit(MoveTo(field.row, field.col));
      FlushOut();
    }
    const int key = ReadKey();
    if (key == kEndOfInput || key == kEscape) break;
    if (key == kEnter || key == kDown || key == kRight) {
      ++current;
    } else if (key == kUp || key == kLeft) {
      if (current > 0) --current;
    } else if (IsCharacter(key)) {
      // A numeric field refuses anything but a digit and stays where it is.
      if (field.numeric && !std::isdigit(key)) continue;
      field.value = static_cast<char>(key);
      if (ansi_) DrawField(field, true);
      ++current;
    }
  }
  if (ansi_) {
    for (const Field& field : fields) DrawField(field, false);
  } else {
    for (const Field& field : fields) PlaceText(field.row, field.col, std::string(1, field.value));
  }
  Flush();
}

// --- the alert -----------------------------------------------------------------

void TextConsole::DrawAlert(const std::vector<std::string>& lines,
                            const std::vector<std::string>& choices, size_t selected, bool erase) {
  size_t choices_width = 0;
  for (const std::string& choice : choices) choices_width += choice.size() + 4;
  size_t inner = choices_width;
  for (const std::string& line : lines) inner = std::max(inner, line.size());
  inner += 2;
  const int left = std::max(0, (kScreenWidth - static_cast<int>(inner) - 2) / 2);
  int row = kAlertTop;
  auto put = [&](const std::string& text) {
    Emit(MoveTo(row++, left));
    Emit(erase ? std::string(text.size(), ' ') : text);
  };
  const std::string border = "+" + std::string(inner, '-') + "+";
  const std::string blank = "|" + std::string(inner, ' ') + "|";
  put(border);
  for (const std::string& line : lines)
    put("| " + line + std::string(inner - 1 - line.size(), ' ') + "|");
  put(blank);
  // The choices, centred, the selected one in reverse video.
  Emit(MoveTo(row, left));
  if (erase) {
    Emit(std::string(inner + 2, ' '));
  } else {
    const size_t pad = (inner - choices_width) / 2;
    Emit("|" + std::string(pad, ' '));
    for (size_t i = 0; i < choices.size(); ++i) {
      Emit(i == selected ? "\x1b[7m" : "");
      Emit("  " + choices[i] + "  ");
      Emit(i == selected ? "\x1b[0m" : "");
    }
    Emit(std::string(inner - choices_width - pad, ' ') + "|");
  }
  ++row;
  put(border);
  FlushOut();
}

size_t TextConsole::Alert(const std::vector<std::string>& raw_lines,
                          const std::vector<std::string>& choices) {
  if (choices.empty()) return 0;
  std::vector<std::string> lines;
  for (const std::string& line : raw_lines) lines.push_back(ShownText(line));
  Flush();
  size_t quit = 0;
  for (size_t i = 0; i < choices.size(); ++i) {
    if (choices[i] == "Quit") quit = i;
  }
  auto show = [&](size_t selected) {
    if (ansi_) {
      DrawAlert(lines, choices, selected, false);
      return;
    }
    for (const std::string& line : lines) EmitLine(line);
    std::string menu;
    for (const std::string& choice : choices) {
      menu += (menu.empty() ? "" : "  ") + ("[" + choice.substr(0, 1) + "]" + choice.substr(1));
    }
    EmitLine(menu + " ");
    FlushOut();
  };
  size_t selected = 0;
  size_t chosen = quit;
  show(selected);
  for (bool done = false; !done;) {
    const int key = ReadKey();
    switch (key) {
      case kEndOfInput:
        chosen = quit;
        done = true;
        break;
      case kEnter:
        chosen = selected;
        done = true;
        break;
      case kEscape:  // no choice: the alert is shown again
        show(selected);
        break;
      case kLeft:
      case kUp:
        selected = (selected + choices.size() - 1) % choices.size();
        if (ansi_) show(selected);
        break;
      case kRight:
      case kDown:
        selected = (selected + 1) % choices.size();
        if (ansi_) show(selected);
        break;
      default:
        for (size_t i = 0; i < choices.size(); ++i) {
          if (key >= 0 && key < 256 && !choices[i].empty() &&
              std::toupper(key) == std::toupper(static_cast<unsigned char>(choices[i][0]))) {
            chosen = i;
            done = true;
          }
        }
        break;
    }
  }
  if (ansi_) {
    DrawAlert(lines, choices, selected, true);
  } else {
    Emit(choices[chosen]);
    Emit("\n");
    line_open_ = false;
  }
  FlushOut();
  return chosen;
}

// --- choosing the back end ------------------------------------------------------

std::unique_ptr<TextConsole> MakeConsole() {
  terminal::KeepRunningWhenOutputCloses();
  const bool terminal_keys =
      terminal::IsTerminal(terminal::kStdin) && terminal::EnterKeyMode(terminal::kStdin);
  const bool ansi = terminal::IsTerminal(terminal::kStdout);
  return std::make_unique<TextConsole>(terminal::kStdin, terminal::kStdout, terminal_keys, ansi);
}

}  // namespace wosnet
