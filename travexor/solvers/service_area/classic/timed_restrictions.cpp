#include "travexor/solvers/service_area/classic/timed_restrictions.h"

#include <algorithm>

#include "platform/network/network_dataset.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu::sa {

std::vector<int32_t> TimedRestrictions(SolveSession& session) {
  const AttributeValues& values = session.network().values();
  std::vector<int32_t> timed;
  // Those that avoid or prefer scale costs, which the classic search does not do, timed or not.
  for (const auto& [id, usage] : session.attributes().scaled) {
    const auto depends_on_time = [&](ElementType type) { return values.DependsOnTime(id, type); };
    if (usage < 0 && std::ranges::any_of(kElementTypes, depends_on_time)) timed.push_back(id);
  }
  return timed;
}

}  // namespace kovu::sa
