// Compiled by itself: as it stands it must compile, and with each MUST_NOT_COMPILE_... defined it must not. These are
// the ways in which a solver hands the engine its problem.

#include "travexor/vrp/model/order.h"
#include "travexor/vrp/model/problem.h"
#include "travexor/vrp/model/route.h"

namespace VRP::compile_check {

// Time comes first, then distance. Being constexpr, the leg can be used in the static assertions.
constexpr Impedance kLeg{Duration{12}, Distance{400}};

static_assert(kLeg.travel_time() + Duration{3} == Duration{15});
static_assert(kLeg.length() * 2 > kLeg.length());
// An unreachable leg compares as longer than this one, so a search for the smaller time passes
// over it.
static_assert(Impedance::unreachable().travel_time() > kLeg.travel_time());

// Nothing here calls this function; its body only has to compile. Blocks below repeat its calls
// with the wrong kind of amount, so keep both in step: a block that fails for another reason
// proves nothing about kinds.
inline void FillsAProblem(Problem& problem, Order& order, Order& other, Route& route, const Depot& depot) {
  order.SetSvcTime(Duration{5});
  order.set_inbound_arrive_outbound_depart_time(Duration{0}, Duration{480});
  order.time_window.set(Duration{60}, Duration{90}, Duration{120});
  route.SetStartDepot(depot, Duration{10});
  route.add_renewal(depot, Duration{15});
  route.SetWorkday({.earliest_start = Duration{0}, .latest_start = Duration{30}, .max_total_distance = Distance{9e4}});
  route.add_break({.duration = Duration{30}, .limit = Duration{240}});
  problem.add_order_pair(&order, &other, Duration{60});

#ifdef MUST_NOT_COMPILE_TimePlusDistance
  // Each operand is valid alone, as the assertions above show, so only the sum of two kinds can be
  // refused.
  constexpr auto nonsense = kLeg.travel_time() + kLeg.length();
#endif
#ifdef MUST_NOT_COMPILE_LegOfDistanceAndTime
  constexpr Impedance swapped{kLeg.length(), kLeg.travel_time()};
#endif
#ifdef MUST_NOT_COMPILE_LegOfPlainNumbers
  constexpr Impedance plain{12.0, 400.0};
#endif
#ifdef MUST_NOT_COMPILE_ServiceTimeAsDistance
  order.SetSvcTime(Distance{5});
#endif
#ifdef MUST_NOT_COMPILE_ServiceTimeAsPlainNumber
  order.SetSvcTime(5.0);
#endif
#ifdef MUST_NOT_COMPILE_WindowOfPlainNumbers
  order.time_window.set(60.0, 90.0, 120.0);
#endif
#ifdef MUST_NOT_COMPILE_DistanceAsWorkdayTime
  // The same Distance{9e4} is accepted above as max_total_distance, which leaves the field's kind
  // as the only obstacle.
  route.SetWorkday({.max_total_time = Distance{9e4}});
#endif
#ifdef MUST_NOT_COMPILE_BreakOfPlainNumbers
  route.add_break({.duration = 30.0});
#endif
}

}  // namespace VRP::compile_check
