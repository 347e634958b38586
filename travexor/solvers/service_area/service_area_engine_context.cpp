#include "travexor/solvers/service_area/service_area_engine_context.h"

#include "travexor/solvers/framework/solve/location_times.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/facility_jobs.h"
#include "travexor/solvers/service_area/service_area_lines.h"

namespace kovu::sa {
namespace {

/// The attributes that the lines of the reached stretches carry beside the impedance.
std::vector<int32_t> LineAccumulations(SolveSession& session, const ServiceAreaSettings& settings) {
  std::vector<int32_t> ids;
  if (!settings.WantsLines()) return ids;
  for (const NetworkAttribute* attribute : ReadAccumulateAttributes(session)) ids.push_back(attribute->id);
  return ids;
}

/// Every search accumulates the impedance, apart from the attributes of the list.
void KeepImpedanceAccumulationOnly(std::vector<int32_t>& accumulate) { accumulate.clear(); }

/// The "UnreachableLines" output takes the place of both lines and polygons, whatever the solver asks for; its lines
/// keep their measures where the solver asks for lines with measures.
ServiceAreaSettings EngineSettings(SolveSession& session, const ServiceAreaSettings& solver) {
  ServiceAreaSettings settings = solver;
  if (WantsReachedFeatures(session)) {
    settings.overlap_polygons = true;
    if (!settings.WantsLines()) settings.output_lines = OutputLineType::kTrueShape;
    settings.output_polygons = OutputPolygonType::kNone;
  }
  return settings;
}

}  // namespace

bool WantsReachedFeatures(SolveSession& session) {
  return session.tuning().GetServiceAreaOutputType() == L"UnreachableLines";
}

ServiceAreaEngineContext::ServiceAreaEngineContext(SolveSession& session, const ServiceAreaSettings& settings)
    : session(session),
      settings(EngineSettings(session, settings)),
      engine(session),
      default_breaks(SortedBreaks(settings.default_breaks).values),
      unreachable_lines(WantsReachedFeatures(session)),
      accumulate(LineAccumulations(session, this->settings)),
      job_budget(JobBudget(session.impedance().units)) {
  // Whole features carry no totals.
  if (unreachable_lines) KeepImpedanceAccumulationOnly(accumulate);
}

ServiceAreaFacility MakeServiceAreaFacility(const ServiceAreaEngineContext& context, const ClassLocations& facilities,
                                            const LocationRecord& record) {
  std::wstring name;
  // Only the polygons of single facilities carry their names.
  if (context.settings.WantsPolygons() && !context.settings.merge_similar_ranges) {
    if (const Ref<Row> row = facilities.table->GetRow(record.object_id)) name = LocationName(*row);
  }
  return {.object_id = record.object_id,
          .name = std::move(name),
          .location = context.engine.ToSearchLocation(record),
          .time = context.engine.SearchTime(facilities.Name(), record),
          .time_zone = QueryLocationTimeZone(context.session.network(), record)};
}

}  // namespace kovu::sa
