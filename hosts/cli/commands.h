#pragma once

#include "hosts/cli/invocation.h"

namespace kovu::cli {

/// The whole program. Nothing is thrown.
ExitStatus RunCommandLine(int argc, const char* const* argv);

}  // namespace kovu::cli
