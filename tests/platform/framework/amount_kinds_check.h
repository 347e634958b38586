// Compiled by itself, as two tests: as it stands it must compile, and with MUST_NOT_COMPILE defined it must not.

#include "platform/framework/amount.h"

namespace kovu::compile_check {

constexpr Minutes kDrive{12};
constexpr Meters kStreet{400};
constexpr TimeOfDay kNine{0.375};

static_assert((kDrive + Minutes{3}).value == 15);
static_assert(kStreet * 2 > kStreet);
static_assert((kNine + Days{0.125}) - kNine == Days{0.125});

#ifdef MUST_NOT_COMPILE
constexpr auto kNonsense = kDrive + kStreet;
#endif

}  // namespace kovu::compile_check
