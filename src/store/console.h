// The text console as the store and the steps see it: a small interface, so
// that tests drive it with scripted keys and read the screen back. The
// terminal and piped back ends live in run/.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wosnet {

class Console {
 public:
  // One one-character field of an input form.
  struct Field {
    int row = 0;
    int col = 0;
    char value = ' ';
    bool numeric = false;  // picture "9": accepts a digit only
  };

  virtual ~Console() = default;
  // Clears the screen; the cursor goes to row 0, column 0.
  virtual void Clear() = 0;
  // Writes text at a row and column; the cursor ends after it.
  virtual void WriteAt(int row, int col, std::string_view text) = 0;
  // Writes bytes at the cursor (line output); CR LF starts a new line.
  virtual void Write(std::string_view bytes) = 0;
  // Runs an input form over the fields in order: a typed character replaces
  // the value and moves on, Enter keeps it and moves on, Esc ends the form.
  // At the end of piped input the form ends as with Esc.
  virtual void Form(std::vector<Field>& fields) = 0;
  // Waits for one key press; returns its code, or -1 at the end of input
  // (the wait then simply continues).
  virtual int WaitKey() = 0;
  // The modal error alert: shows the lines and the choices, returns the index
  // of the chosen one. Escape shows it again; at the end of piped input the
  // first choice (Quit) is taken.
  virtual size_t Alert(const std::vector<std::string>& lines,
                       const std::vector<std::string>& choices) = 0;
  // True once a read found the end of piped input: no key will ever come,
  // so a question asked again could only loop.
  virtual bool InputEnded() const { return false; }
  // Shows how far a long step is (a terminal only; others ignore it).
  virtual void Progress(int /*row*/, int /*col*/, std::string_view /*text*/) {}
  // For a display of the run's progress: an operation of the program begins
  // (its name as in the "Called from" lines), and how far the long step under
  // way is. Consoles that show no such display ignore both.
  virtual void StepBegins(std::string_view /*operation*/) {}
  virtual void StepDone(int64_t /*done*/, int64_t /*total*/) {}
};

// A console with no screen and no keys, for work where nobody can answer:
// nothing is shown, waits return at once, forms keep their values, and every
// alert takes its first choice (Quit).
class SilentConsole : public Console {
 public:
  void Clear() override {}
  void WriteAt(int, int, std::string_view) override {}
  void Write(std::string_view) override {}
  void Form(std::vector<Field>&) override {}
  int WaitKey() override { return -1; }
  size_t Alert(const std::vector<std::string>&, const std::vector<std::string>&) override {
    return 0;
  }
  bool InputEnded() const override { return true; }
};

}  // namespace wosnet
