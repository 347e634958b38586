/*
 * Checks console output as its reader receives it: a progress bar through a pseudo-terminal put in
 * place of standard error, and escaped text through captured standard output.
 */
#include "hosts/cli/console.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "platform/geoprocessing/tool_messages.h"

namespace kovu::cli {
namespace {

/// What a terminal receives while `body` runs.
std::string OnATerminal(const std::function<void()>& body) {
  int screen = 0;
  int terminal = 0;
  if (openpty(&screen, &terminal, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("No terminal.");
  const int original = dup(STDERR_FILENO);
  dup2(terminal, STDERR_FILENO);
  body();
  dup2(original, STDERR_FILENO);
  close(original);
  // With no descriptor of the terminal side left open, reading the other side gives what is
  // buffered and then fails, which ends the loop below. Nothing reads while the body runs, so its
  // output must fit the terminal's buffer.
  close(terminal);

  std::string shown;
  for (char character = 0; read(screen, &character, 1) == 1;) shown += character;
  close(screen);
  return shown;
}

TEST(Console, DrawsABarOnATerminalAndTakesItAwayForAMessage) {
  const std::string shown = OnATerminal([] {
    const Console console;
    const Ref<StepProgressor> progressor = console.GetTrackCancel().Progressor();
    progressor->SetMessage(L"Solving");
    progressor->Start(2);
    progressor->Step();
    console.GetMessages().Add(gp::Warning(gp::msg::kValueRequired));
  });
  // One step of two fills 12 of the bar's 24 cells. The carriage return and erase sequence clear
  // the bar before the message, and the terminal turns the last \n into \r\n.
  EXPECT_TRUE(
      shown.ends_with("[############            ]  50% Solving\r\x1b[KWARNING 000735: A value is required.\r\n"))
      << shown;
}

TEST(Console, EscapesControlCharactersInWhatItPrints) {
  // Even where line breaks and tabs are kept, the carriage return here is escaped; a backslash
  // passes unchanged.
  const struct {
    std::wstring_view text;
    bool keep_line_breaks;
    std::wstring_view shown;
  } cases[] = {
      {L"X\nsolve_succeeded=true", false, L"X\\nsolve_succeeded=true"},
      {L"a\tb\r\n", false, L"a\\tb\\r\\n"},
      {L"line\n\tnext\r", true, L"line\n\tnext\\r"},
      {L"\x1b[2J\x07\x7f\x85\u2028", true, L"\\u001B[2J\\u0007\\u007F\\u0085\\u2028"},
      {L"Città \\ \U0001F697", false, L"Città \\ \U0001F697"},
  };
  for (const auto& each : cases) EXPECT_EQ(Printable(each.text, each.keep_line_breaks), each.shown);

  testing::internal::CaptureStdout();
  PrintResult(L"name=" + Printable(L"X\nsolve_succeeded=true", false));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "name=X\\nsolve_succeeded=true\n");
}

}  // namespace
}  // namespace kovu::cli
