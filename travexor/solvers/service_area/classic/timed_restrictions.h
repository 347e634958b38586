#pragma once

#include <cstdint>
#include <vector>

namespace kovu {
class SolveSession;
}

namespace kovu::sa {

/// The prohibiting restrictions of the travel mode that change with the time of day in this solve, for the classic
/// search to ask at the time it reaches each element. The forward star leaves them out, so they are lost unless the
/// search is given them.
std::vector<int32_t> TimedRestrictions(SolveSession& session);

}  // namespace kovu::sa
