/*
 * Carries one solve from its checks to its warnings: it ties the solver to the context's network,
 * checks the travel mode, and validates locations. The travel mode and the barriers are worked out
 * on first request and then kept. Each pass over locations only notes what is invalid, and
 * RequireValidLocations must follow to stop the solve or mark it partial. Sessions on one solver
 * nest, each putting back the one that it found.
 */
#include "travexor/solvers/framework/solve/solve_session.h"

#include <cassert>
#include <exception>

#include "platform/network/forward_star.h"
#include "travexor/base/walking.h"
#include "travexor/interfaces/result.h"
#include "travexor/solvers/framework/definition/network_binding.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solve/location_times.h"

namespace kovu {

SolveSession::SolveSession(RZSolver& solver, IRZContext& context, Messages* messages, TrackCancel* cancel,
                           NetworkDataset::LiveTraffic live)
    : solver_(solver),
      context_(context),
      messages_(messages ? Ref<Messages>(messages) : Make<Messages>()),
      cancel_(cancel),
      network_(Get(context, &IRZContext::get_NetworkDataset)),
      outer_session_(solver.session_),
      tuning_(solver.definition()) {
  ApplyNetworkSettings();
  // A solver with an owner leaves the network's parameter values and live traffic as they are.
  if (!solver.owner()) ApplyParameterValues(live);
  // Must stay last. If a check above throws, the destructor does not run, and the solver would be
  // left pointing at a session that no longer exists.
  solver.session_ = this;
}

SolveSession::~SolveSession() {
  // Each pass over locations is followed by RequireValidLocations, which decides whether the solve may go on.
  assert(std::uncaught_exceptions() > 0 || !has_unrequired_pass_);
  solver_.session_ = outer_session_;
}

void SolveSession::ApplyNetworkSettings() {
  solver_.CheckContextOwner(&context_);
  // Comes before the checks below, which read through the network.
  if (!network_) throw HrException(solver_error::kNotBound, Message::SolveContextNotBound);
  if (std::ranges::count(network_->schema().sources, ElementType::kEdge, &NetworkSource::element_type) == 0) {
    throw HrException(solver_error::kNoEdgeSources, Message::NoEdgeSources);
  }
  // A network may have an edge source and still hold no edges, so both are tested, each with its
  // own error.
  if (network_->ElementCount(ElementType::kEdge) == 0) {
    throw HrException(solver_error::kNetworkHasNoEdges, Message::NetworkHasNoEdges);
  }
  BindAttributeNamesToNetwork(definition(), network_->schema());
  solver_.network_reference_ = network_->GetSpatialReference();
  // Set only after the checks above have passed, so a context that they refuse does not replace
  // the network of an earlier solve.
  solver_.last_network_ = network_;
}

void SolveSession::ApplyParameterValues(NetworkDataset::LiveTraffic live) {
  // Leaving out closures matters only when live traffic is taken, so other choices pass through
  // unchanged.
  if (live == NetworkDataset::LiveTraffic::kTake && tuning_.GetIgnoreRoadClosures(solver_.settings_group()))
    live = NetworkDataset::LiveTraffic::kTakeWithoutClosures;
  try {
    network_->SetParameterValues(ParameterValuesOf(definition().parameter_values), live, cancel_);
  } catch (const BadParameterValue& bad) {
    throw HrException(solver_error::kParameterNotSet, Message::ParameterNotSet(bad.attribute_name, bad.parameter_name));
  }
  // A cancel that ended the wait for the live feeds ends the solve, which would otherwise go on without them.
  ThrowIfCancelled();
}

const TravelAttributes& SolveSession::attributes() {
  // The flag is set before the check runs, so the travel mode is validated once. If that yields
  // nothing, later calls throw straight away and do not repeat its warnings.
  if (!std::exchange(attributes_checked_, true)) attributes_ = ValidateTravelModeForSolve(*this);
  if (!attributes_) throw HrException(solver_error::kInvalidContext, Message::InvalidContext);
  return *attributes_;
}

const LoadedBarriers& SolveSession::barriers() {
  if (!barriers_) barriers_ = LoadBarrierClasses(*this);
  return *barriers_;
}

ForwardStar& SolveSession::LoadBarriersForSearch(SearchDirection direction) {
  ForwardStar& star = forward_star();
  star.SetForward(direction == SearchDirection::kAlongTravel);
  const NetworkAttribute* hierarchy = network_->schema().HierarchyAttribute();
  // The attribute is set only if the definition asks for a hierarchy and the network has one.
  // Asking for one that does not exist is no error here.
  if (definition().hierarchy.use && hierarchy) star.SetHierarchyAttribute(hierarchy->id);
  return star;
}

Ref<Table> SolveSession::GetInputClass(std::wstring_view name) const {
  const Ref<Table> table = GetContextClassTable(&context_, name);
  if (!table) throw HrException(E_INVALIDARG, Format(L"The analysis has no class \"{}\".", name));
  return table;
}

// A missing field marks the session invalid and gives a negative index instead of throwing, so
// several missing fields can be reported in one go. Call RequireValidContext before using the
// index.
int SolveSession::FindNeededField(const Table& table, std::wstring_view class_name, std::wstring_view field) {
  const int index = table.FindField(field);
  if (index < 0) Invalidate(solver_error::kFieldMissing, Message::FieldMissing(field, class_name));
  return index;
}

int SolveSession::FindAttributeField(const Table& table, std::wstring_view class_name, std::wstring_view prefix) {
  // The field's name is the prefix followed by the impedance's name: "Cutoff_" and "Minutes" give
  // "Cutoff_Minutes".
  return FindNeededField(table, class_name, std::wstring(prefix) + impedance().name);
}

void SolveSession::Invalidate(HRESULT code, std::wstring_view warning) {
  is_valid_ = false;
  Warn(code, warning);
}

void SolveSession::RequireValidContext() {
  // Called for its effect: the travel mode is checked first, so a context that it finds invalid is
  // caught by the next line.
  attributes();
  if (!is_valid_) throw HrException(solver_error::kInvalidContext, Message::InvalidContext);
}

ClassLocations SolveSession::ValidateLocationsBeforeSolve(Table& table, const ValueFields& fields,
                                                          const std::set<int32_t>& unchecked) {
  const Stopwatch::Lap lap(metrics_.validate_locations);
  ClassLocations locations =
      LocationStatusChecker(*network_, table, messages_, cancel_).ValidateClassLocations(fields, unchecked);
  // Notes the outcome while the records are still in hand, and may drop the invalid ones, so the
  // caller can get back fewer than the table holds.
  TakeNote(locations);
  return locations;
}

// Works on the caller's records in place, so a location that the check narrows to one side stays
// narrowed for the search.
void SolveSession::ValidateLocationsBeforeEngineSolve(ClassLocations& locations) {
  LocationStatusChecker(*network_, *locations.table, messages_, cancel_)
      .CheckTraversableLocations(forward_star(), impedance().id, locations);
  TakeNote(locations);
}

void SolveSession::ValidateTraversableLocations(ClassLocations& locations, const std::set<int32_t>& unchecked) {
  // A copy, as the check narrows a place open one way only to that side.
  ClassLocations checked{.table = locations.table};
  for (const LocationRecord& record : locations.records) {
    if (!unchecked.contains(record.object_id)) checked.records.push_back(record);
  }
  LocationStatusChecker(*network_, *locations.table, messages_, cancel_)
      .CheckTraversableLocations(forward_star(), impedance().id, checked);
  // Only the invalid IDs come back from the copy. The caller's records keep both sides, and the
  // unchecked ones are left as they were.
  locations.invalid.insert(checked.invalid.begin(), checked.invalid.end());
  TakeNote(locations);
}

void SolveSession::TakeNote(ClassLocations& locations) {
  // Set even if nothing turns out invalid, since the destructor expects each pass to be followed
  // by RequireValidLocations.
  has_unrequired_pass_ = true;
  if (locations.invalid.empty()) return;
  NoteInvalidLocations();
  // Without the setting the invalid records stay, and RequireValidLocations ends the solve
  // instead.
  if (definition().ignore_invalid_locations) locations.DropInvalidLocations();
}

void SolveSession::RequireValidLocations() {
  has_unrequired_pass_ = false;
  if (!has_invalid_locations_) return;
  if (!definition().ignore_invalid_locations)
    throw HrException(solver_error::kInvalidLocations, Message::InvalidLocations);
  MarkPartial();
}

// A class with no records fails just as one whose records all lack an element does.
bool SolveSession::CheckLocatedLocations(const ClassLocations& locations) {
  const bool has_any = std::ranges::any_of(locations.records, &LocationRecord::HasElement);
  if (!has_any) Warn(solver_error::kTooFewLocations, Message::TooFewValidLocations(0, locations.Name(), 1));
  return has_any;
}

bool SolveSession::ValidatePairsBeforeSearch(ClassLocations& first, ClassLocations& second) {
  // Settles the earlier passes first, so the engine check does not start on locations that should
  // already have ended the solve. The second call settles the two passes made here.
  RequireValidLocations();
  ValidateLocationsBeforeEngineSolve(first);
  ValidateLocationsBeforeEngineSolve(second);
  RequireValidLocations();
  // Kept in a variable so that the second class is checked even if the first fails, and both get
  // their warning.
  const bool has_first = CheckLocatedLocations(first);
  return CheckLocatedLocations(second) && has_first;
}

double SolveSession::ResolveTimeOfDay(double value) { return kovu::ResolveTimeOfDay(value, today_, &impedance()); }

// Gives 0 when no time is set. A time in UTC is passed on as resolved, and any other is taken as
// local to the location and converted.
double SolveSession::UtcTimeOfDay(std::wstring_view class_name, const LocationRecord& location) {
  const TimeSettings& time = solver_.time();
  if (!time.IsUsed()) return 0;
  const double resolved = ResolveTimeOfDay(time.time_of_day);
  return time.is_utc ? resolved : ConvertLocationTime(*network_, class_name, location, resolved);
}

bool SolveSession::LocationsShareTimeZone(const ClassLocations& locations) {
  return kovu::LocationsShareTimeZone(*network_, locations.records, ResolveTimeOfDay(solver_.time().time_of_day));
}

void SolveSession::ReportTraversedSoftRestrictions() {
  const Ref<IRZResult> result = Get(context_, &IRZContext::get_Result);
  Ref<PropertySet> properties;
  // A solve without a result or without properties has nothing to report, which is no error.
  if (!result || Failed(result->get_Properties(&properties)) || !properties) return;
  const Variant names = properties->GetProperty(L"TraversedSoftRestrictionAttributes");
  if (!names.Text().empty())
    Warn(solver_error::kAvoidedElementsTraversed, Message::AvoidedElementsTraversed(names.Text()));
}

void SolveSession::DropOutOfRangeMValues(Geometry& shape, const Interval& domain, std::wstring_view feature_name,
                                         std::wstring_view class_name) {
  const Interval measures = shape.Bounds().m;
  // If the measures pass both ends, the warning names only the upper one. With a domain of 0 to
  // 100, measures from -5 to 120 count as too large, -5 to 50 as too small, and 0 to 100 are kept.
  // One value outside drops the measures of the whole shape.
  const bool too_large = measures.max > domain.max;
  if (!too_large && measures.min >= domain.min) return;
  shape.DropMeasures();
  Warn(0, (too_large ? Message::MeasuresTooLarge : Message::MeasuresTooSmall)(feature_name, class_name));
}

void SolveSession::ThrowIfCancelled() const {
  if (IsCancelled(cancel_)) throw HrException(E_ABORT, Message::SolveCancelled);
}

void AppendErrorRecordsToMessages(Messages& messages) {
  // Adds nothing when no error information is set.
  if (const std::optional<ErrorInfo> error = GetErrorInfo()) messages.AddWarning(error->description);
}

}  // namespace kovu
