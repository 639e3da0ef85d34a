// The progress line of a run for scripts on a terminal: the step under way,
// named for the user, and a bar for the long steps. Only the text is made
// here; the console decides where it goes.
#pragma once

#include <string>
#include <string_view>

namespace wosnet {

// The user's name of the step that an operation of the program (its name in
// the "Called from" lines) begins; empty for an operation that belongs to the
// step under way or encloses several (MAIN, IMPORT, CSAU).
std::string_view StepLabel(std::string_view operation);

// The line for a step: its label, then, with `percent` from 0 to 100, a bar
// and the percentage. At most 79 characters.
std::string ProgressLine(std::string_view label, int percent);

}  // namespace wosnet
