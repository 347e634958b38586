/*
 * Runs the command line, then ends by any signal that interrupted it.
 */
#include "hosts/cli/commands.h"
#include "hosts/cli/interrupt.h"

int main(int argc, char** argv) {
  return kovu::cli::EndAfterSignals(static_cast<int>(kovu::cli::RunCommandLine(argc, argv)));
}
