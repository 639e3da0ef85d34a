// Tests of the error alert: the message lines, the choices offered, and the
// error text that Quit carries with its "Called from" lines.

#include "store/alert.h"

#include <gtest/gtest.h>

#include "base/platform.h"
#include "test_util.h"

namespace wosnet {
namespace {

using testing::ScriptedConsole;

// Checks how a failure becomes alert lines, offered choices and a result, with a scripted console
// standing in for the user. ShowAlert takes the failure and the active operations, and either
// returns Retry or Default or throws QuitRun, which carries the longer error text. This sample
// failure allows both ways on and has an OS error; the tests set it against failures that lack one
// or the other.
Failure MissingTable() {
  return Failure{"DBFNTX",
                 1001,
                 "Open error",
                 "cs.dbf",
                 2,
                 /*can_retry=*/true,
                 /*can_default=*/true};
}

TEST(AlertTest, MessageText) {
  EXPECT_EQ(MissingTable().Message(), "Error DBFNTX/1001  Open error: cs.dbf");
  Failure width{"DBFNTX", 1021, "Data width error", "WEIGHT", 0, false, true};
  EXPECT_EQ(width.Message(), "Error DBFNTX/1021  Data width error: WEIGHT");
  // An empty name drops the colon too, not just the text after it.
  Failure unnamed{"TERM", 2013, "Create error", "", 0, true, true};
  EXPECT_EQ(unnamed.Message(), "Error TERM/2013  Create error");
}

TEST(AlertTest, ShowsLinesAndReturnsTheChoice) {
  ScriptedConsole console;
  console.alert_answers = {"Retry", "Default"};
  EXPECT_EQ(ShowAlert(console, MissingTable(), {}), Choice::kRetry);
  EXPECT_EQ(ShowAlert(console, MissingTable(), {}), Choice::kDefault);
  // Asserted, not expected, because the next check indexes the list.
  ASSERT_EQ(console.alerts.size(), 2u);
  EXPECT_EQ(console.alerts[0],
            (std::vector<std::string>{"Error DBFNTX/1001  Open error: cs.dbf", "(DOS Error 2)"}));

  // No OS error: one line. Quit and Default only: Retry is not offered.
  Failure width{"DBFNTX", 1021, "Data width error", "WEIGHT", 0, false, true};
  // Retry is scripted first again, yet Default must come back, since this failure has can_retry
  // false.
  console.alert_answers = {"Retry", "Default"};
  EXPECT_EQ(ShowAlert(console, width, {}), Choice::kDefault);
  EXPECT_EQ(console.alerts.back(),
            (std::vector<std::string>{"Error DBFNTX/1021  Data width error: WEIGHT"}));
}

// A console that records the choices it was offered and picks Quit.
class ChoiceRecorder : public ScriptedConsole {
 public:
  size_t Alert(const std::vector<std::string>& lines,
               const std::vector<std::string>& choices) override {
    offered.push_back(choices);
    // The base console still makes the pick; with no answers scripted it lands on Quit, so each
    // ShowAlert call below throws.
    return ScriptedConsole::Alert(lines, choices);
  }
  std::vector<std::vector<std::string>> offered;
};

TEST(AlertTest, ChoicesFollowTheFailure) {
  ChoiceRecorder console;
  const std::pair<bool, bool> kinds[] = {
      {true, true}, {true, false}, {false, true}, {false, false}};
  for (auto [retry, fallback] : kinds) {
    Failure f{"BASE", 1003, "Variable does not exist", "X", 0, retry, fallback};
    EXPECT_THROW(ShowAlert(console, f, {}), QuitRun);
  }
  using Choices = std::vector<std::string>;
  // Quit comes first in each list, and Retry stays ahead of Default when both are allowed.
  EXPECT_EQ(console.offered,
            (std::vector<Choices>{
                {"Quit", "Retry", "Default"}, {"Quit", "Retry"}, {"Quit", "Default"}, {"Quit"}}));
}

TEST(AlertTest, QuitCarriesErrorTextInnermostFirst) {
  ScriptedConsole console;
  console.alert_answers = {"Quit"};
  // Listed outermost first; the error text must reverse them, so USE leads and MAIN ends.
  const std::vector<ActiveOperation> operations = {{"MAIN", 42}, {"NETWORK", 7}, {"USE", 130}};
  try {
    ShowAlert(console, MissingTable(), operations);
    FAIL() << "Quit must end the run";
  } catch (const QuitRun& quit) {
    // The OS error adds two things: a suffix on the message line and a line with the system's own
    // wording, fetched at run time because it differs between platforms. The two spaces after each
    // operation are part of the expected text.
    EXPECT_EQ(quit.error_text(),
              "\r\nError DBFNTX/1001  Open error: cs.dbf (DOS Error 2)"
              "\r\ncs.dbf: " +
                  platform::ErrorText(2) +
                  "\r\nCalled from USE(130)  "
                  "\r\nCalled from NETWORK(7)  "
                  "\r\nCalled from MAIN(42)  \r\n");
    EXPECT_EQ(quit.failure().subcode, 1001);
    // what() holds the bare message, without the OS error or the operations.
    EXPECT_STREQ(quit.what(), "Error DBFNTX/1001  Open error: cs.dbf");
  }

  // Without an OS error and with no active operation: the message line alone.
  Failure width{"DBFNTX", 1021, "Data width error", "WEIGHT", 0, false, true};
  try {
    // The single scripted Quit was used up by the first alert, so this one falls to the first
    // choice.
    ShowAlert(console, width, {});
    FAIL() << "the first choice is Quit";
  } catch (const QuitRun& quit) {
    EXPECT_EQ(quit.error_text(), "\r\nError DBFNTX/1021  Data width error: WEIGHT\r\n");
  }
}

}  // namespace
}  // namespace wosnet
