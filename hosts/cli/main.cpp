#include "hosts/cli/commands.h"

int main(int argc, char** argv) { return static_cast<int>(kovu::cli::RunCommandLine(argc, argv)); }
