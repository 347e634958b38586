/*
 * Maps each time window mode to a new scheduler that the caller owns.
 */
#include "travexor/vrp/time_windows/hard_tw_algo.h"
#include "travexor/vrp/time_windows/soft_tw_algo.h"
#include "travexor/vrp/time_windows/two_tw_algo.h"

namespace VRP::General {

std::unique_ptr<Tw_algo> make_tw_algo(Time_window_mode mode, double violation_weight) {
  switch (mode) {
    case Time_window_mode::kSoft:
      return std::make_unique<Soft_tw_algo>();
    case Time_window_mode::kHard:
      return std::make_unique<Hard_tw_algo>();
    case Time_window_mode::kGeneral:
      return std::make_unique<Two_tw_algo>(violation_weight);
    case Time_window_mode::kNone:
      // Without windows there is nothing to schedule by, so the answer is null; the weight reaches
      // only the general mode.
      break;
  }
  return nullptr;
}

}  // namespace VRP::General
