#pragma once

// The commands that show a layer of the project. They change nothing in it, and replace the file that they write.

#include "hosts/cli/invocation.h"

namespace kovu::cli {

/// export LAYER/SUBLAYER [FILE]
ExitStatus Export(const Invocation& invocation);

/// draw LAYER FILE
ExitStatus Draw(const Invocation& invocation);

}  // namespace kovu::cli
