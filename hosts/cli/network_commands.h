#pragma once

// The commands that maintain a network dataset and have no tool of their own.

#include "hosts/cli/invocation.h"

namespace kovu::cli {

/// generate-hierarchy NETWORK
ExitStatus GenerateHierarchy(const Invocation& invocation);

}  // namespace kovu::cli
