#pragma once

#include "platform/framework/json.h"

namespace kovu::test {

/// The JSON form of a solver with each of its settings changed: a boolean turned, a number moved, a keyword for
/// another. Its impedance and hierarchy levels stay, and so do the two settings that a stream or a layer package
/// does not keep as they are: the request for an internal route context, which only warns in the solve that it was set
/// for, and the output choice of a cost matrix, which writes lines in a package.
Json UnusualSettings(const Json& settings);

}  // namespace kovu::test
