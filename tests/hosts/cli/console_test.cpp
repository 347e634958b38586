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
  EXPECT_TRUE(
      shown.ends_with("[############            ]  50% Solving\r\x1b[KWARNING 000735: A value is required.\r\n"))
      << shown;
}

}  // namespace
}  // namespace kovu::cli
