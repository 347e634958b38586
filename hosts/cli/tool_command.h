#pragma once

#include "hosts/cli/invocation.h"
#include "platform/geoprocessing/factories.h"

namespace kovu::cli {

/// Runs a tool, and prints the outputs that it has set as "name=value". Throws WrongCall.
ExitStatus RunToolCommand(const gp::GPName& tool, const Invocation& invocation);

}  // namespace kovu::cli
