#pragma once

namespace kovu::fuzz {

/// Whether, since the last call, the code took a branch that it never took before, or took it more often than ever.
bool FoundNewCoverage();

}  // namespace kovu::fuzz
