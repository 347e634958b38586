/*
 * Implements the solver object around the search: its fixed traits, its settings with their
 * checks, and the lists through which those settings are saved. The solve itself is handed to
 * cf::SolveContext together with the settings, so no search or output logic lives here. Documents
 * and streams each have their own list, but both begin with the two limits that AfterLimits puts
 * first.
 */
#include "travexor/solvers/closest_facility/closest_facility_solver.h"

#include <algorithm>
#include <limits>

#include "travexor/base/enum_names.h"
#include "travexor/context/class_table.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/closest_facility/facility_job.h"
#include "travexor/solvers/closest_facility/facility_solve.h"
#include "travexor/solvers/closest_facility/messages.h"
#include "travexor/solvers/framework/solver_output.h"

namespace kovu {
namespace {

const SolverTraits kTraits{.kind = SolverKind::kClosestFacility,
                           .routes = RouteFamily::kFacilityIncident,
                           .name = L"Closest Facility Solver",
                           .display_name = Message::ClosestFacilitySolverName,
                           .schema = ClosestFacilitySchema,
                           .output_class = kCFRoutesClass,
                           .stream_versions = {{.common = 0, .written_from = 1},
                                               {.common = 1},
                                               {.common = 2, .written_from = 2},
                                               {.common = 3, .written_from = 4},
                                               {.common = 3, .written_from = 5},
                                               {.common = 5, .written_from = 100}},
                           .traversal = SolverTraits::Traversal::kKept};

// Streams take their direction keywords from this table, while the document settings use
// kTravelDirectionEnumNames, so a change to one does not reach the other.
constexpr Keyword<TravelDirection> kStreamedDirections[] = {
    {L"TRAVEL_FROM", TravelDirection::kFromFacility},
    {L"TRAVEL_TO", TravelDirection::kToFacility},
};

}  // namespace

RZClosestFacilitySolver::RZClosestFacilitySolver() : Implements(kTraits, /*enabled=*/false) {}

// Assigning an empty struct brings back the member defaults of ClosestFacilitySettings: one
// facility per incident, a null cutoff, travel to the facility, and true shapes with measures.
void RZClosestFacilitySolver::ResetProperties() {
  RZSolverWithDirections::ResetProperties();
  settings_ = {};
}

// Adds up the routes that the incidents ask for. Each incident counts for at least 0 and at most
// the number of facilities: with 5 facilities, targets of 3, 10 and -1 give 3 + 5 + 0 = 8. Cutoffs
// and unreachable facilities are not considered, so a solve can write fewer.
HRESULT RZClosestFacilitySolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // Set before the classes are looked up, so that a failure there leaves -1 and not an old
    // count.
    Out(count) = -1;
    const Ref<Table> incidents = RequireContextClass(context, kIncidentsClass);
    const int64_t facility_count = RequireContextClass(context, kFacilitiesClass)->RowCount();
    const int field = incidents->FindField(cf::kTargetCountField);
    int64_t routes = 0;
    for (const Row& incident : incidents->Search()) {
      const int32_t wanted =
          field < 0 ? settings_.default_target_count : incident.Int(field, settings_.default_target_count);
      routes += std::clamp<int64_t>(wanted, 0, facility_count);
    }
    *count = static_cast<int32_t>(std::min<int64_t>(routes, std::numeric_limits<int32_t>::max()));
  });
}

HRESULT RZClosestFacilitySolver::GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) {
  if (!context) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Guard([&] {
    Out(fields) = {};
    RZSolverOutput output;
    // Only the schema is wanted, so the output is prepared without a forward star and with default
    // options.
    output.PrepareOutput(context, nullptr, {});
    *fields = output.BuildTraversalResultSchema(RZSolverOutput::CreateRouteIDFieldSet());
  });
}

// Zero is accepted: incidents without a target count of their own then ask for no routes.
HRESULT RZClosestFacilitySolver::put_DefaultTargetFacilityCount(int32_t count) {
  return count < 0 ? Fail(E_INVALIDARG, Message::InvalidArgument) : Change(settings_.default_target_count, count);
}

// The conversion comes before the assignment, so a value that ToLimit throws on leaves the old
// cutoff in place.
HRESULT RZClosestFacilitySolver::put_DefaultCutoff(const Variant& cutoff) {
  return Modify([&] { settings_.default_cutoff = ToLimit(cutoff, VT_R8); });
}

void RZClosestFacilitySolver::InternalSolve(SolveSession& session) { cf::SolveContext(session, settings_); }

// Both the document and the stream list are built on this, so an entry added or moved here changes
// both.
Settings RZClosestFacilitySolver::AfterLimits(std::initializer_list<Setting> rest) {
  Settings settings{{L"DefaultTargetFacilityCount", settings_.default_target_count},
                    Setting::Limit(L"DefaultCutoff", settings_.default_cutoff, VT_R8)};
  settings.insert(settings.end(), rest);
  return settings;
}

Settings RZClosestFacilitySolver::DocumentSettings() {
  return WithTimeOfDay(AfterLimits({{L"TravelDirection", settings_.direction, kTravelDirectionEnumNames},
                                    {L"CreateTraversalResult", settings_.create_traversal_result},
                                    {L"OutputLines", settings_.output_lines, kOutputLineEnumNames}}));
}

// Differs from the document list in more than the keywords: the line shape comes before the
// traversal flag, and that flag is written as a short.
RZClosestFacilitySolver::StreamLayout RZClosestFacilitySolver::StreamSettings(StreamVersions versions) {
  return {AfterLimits({{L"TravelDirection", settings_.direction, kStreamedDirections},
                       LineShapeProperty(L"CFRoutesShape", settings_.output_lines, versions),
                       Setting(L"CreateTraversalResult", settings_.create_traversal_result).AsShort(),
                       Setting(L"TimeOfDayIsUTC", time_.is_utc).Optional()}),
          WithTimeOfDayFields({}, 4)};
}

}  // namespace kovu
