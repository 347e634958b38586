/*
 * Shows a heuristic's current search as a text and a step range on a progressor, and does nothing
 * without one.
 */
#include "travexor/location_allocation/heuristic_progress.h"

#include <cmath>

#include "platform/framework/track_cancel.h"
#include "travexor/location_allocation/messages.h"

namespace kovu::location_allocation {

HeuristicProgress::HeuristicProgress(StepProgressor* progressor, ProgressNames names)
    : progressor_(progressor), names_(std::move(names)) {}

void HeuristicProgress::Locating(int64_t steps) const {
  if (progressor_) Start(Message::LocatingFacilities(names_.facilities), steps);
}

void HeuristicProgress::Estimating(int64_t steps) const {
  if (progressor_) Start(Message::EstimatingFacilityCount(names_.facilities, names_.demand_points), steps);
}

void HeuristicProgress::Refining(int32_t pass, int64_t steps) const {
  if (progressor_) Start(Message::RefiningFacilityCount(names_.facilities, names_.demand_points, pass), steps);
}

void HeuristicProgress::Step() const {
  if (progressor_) progressor_->Step();
}

// Does not test for null itself, so callers must check progressor_ first; that check also spares
// them building the message.
void HeuristicProgress::Start(std::wstring_view message, int64_t steps) const {
  progressor_->SetMessage(message);
  progressor_->Start(steps);
}

// Each step halves the range, so 100 counts take 7 steps, the logarithm 6.64 rounded up. A count
// of 1 or less takes none.
int64_t BisectionSteps(int32_t count) {
  return count > 1 ? static_cast<int64_t>(std::ceil(std::log2(static_cast<double>(count)))) : 0;
}

}  // namespace kovu::location_allocation
