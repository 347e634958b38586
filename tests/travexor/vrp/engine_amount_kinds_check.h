// Compiled by itself, as two tests: as it stands it must compile, and with MUST_NOT_COMPILE defined it must not.

#include "travexor/vrp/model/impedance_calc.h"

namespace VRP::compile_check {

constexpr Impedance kLeg = Impedance::Of(Duration{12}, Distance{400});

static_assert(kLeg.travel_time() + Duration{3} == Duration{15});
static_assert(kLeg.length() * 2 > kLeg.length());

#ifdef MUST_NOT_COMPILE
constexpr auto kNonsense = kLeg.travel_time() + kLeg.length();
#endif

}  // namespace VRP::compile_check
