/*
 * Builds the FacilityJob that the later steps of a solve share, or throws when the input cannot be
 * solved. Prepare finds the value fields, checks the context, and only then reads the locations.
 * The checks for usable pairs and for time zones come last because they work on the locations
 * read.
 */
#include "travexor/solvers/closest_facility/facility_job.h"

#include "travexor/schema/class_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/closest_facility/errors.h"
#include "travexor/solvers/closest_facility/messages.h"

namespace kovu::cf {
namespace {

// The single default cutoff serves incidents and facilities alike; a null setting becomes
// kNoCutoff.
ValueFields FindCostFields(SolveSession& session, const ClosestFacilitySettings& settings,
                           std::wstring_view class_name) {
  const Ref<Table> table = session.GetInputClass(class_name);
  return {.added_cost = session.FindAttributeField(*table, class_name, kAttrPrefix),
          .cutoff = session.FindAttributeField(*table, class_name, L"Cutoff_"),
          .default_cutoff = settings.default_cutoff.HasValue() ? settings.default_cutoff.ToDouble() : kNoCutoff};
}

// Only the origins are checked, since UtcTime converts the time of day at the first origin and
// uses it for the whole job. A UTC time needs no such agreement.
void CheckTimeZones(const FacilityJob& job) {
  if (!job.time().IsUsed() || job.time().is_utc || job.session.LocationsShareTimeZone(job.Origins())) return;
  // Travel to facilities with an end time makes the facilities the origins, so
  // EndAtFacilitiesInSeveralZones is thrown; with a start time it is
  // StartAtIncidentsInSeveralZones.
  const ResourceString at_incidents =
      job.ArrivesBy() ? Message::EndAtIncidentsInSeveralZones : Message::StartAtIncidentsInSeveralZones;
  const ResourceString at_facilities =
      job.ArrivesBy() ? Message::EndAtFacilitiesInSeveralZones : Message::StartAtFacilitiesInSeveralZones;
  throw HrException(cf_error::kSeveralTimeZones,
                    (job.IncidentsAreOrigins() ? at_incidents : at_facilities)(job.Origins().Name()));
}

}  // namespace

FacilityJob FacilityJob::Prepare(SolveSession& session, const ClosestFacilitySettings& settings) {
  const Ref<Table> incidents = session.GetInputClass(kIncidentsClass);
  const Ref<Table> facilities = session.GetInputClass(kFacilitiesClass);
  const ValueFields facility_fields = FindCostFields(session, settings, kFacilitiesClass);
  ValueFields incident_fields = FindCostFields(session, settings, kIncidentsClass);
  incident_fields.target_count = session.FindNeededField(*incidents, kIncidentsClass, kTargetCountField);
  incident_fields.default_target_count = settings.default_target_count;
  session.RequireValidContext();
  CheckAccumulateAttributes(session);

  // The values follow the member order of FacilityJob, and braces evaluate them left to right, so
  // incidents are validated before facilities.
  FacilityJob job{session, settings, session.ValidateLocationsBeforeSolve(*incidents, incident_fields),
                  session.ValidateLocationsBeforeSolve(*facilities, facility_fields),
                  session.GetInputClass(kCFRoutesClass)};
  // UtcTime reads the first origin without looking whether there is one, so an empty class has to
  // stop here.
  if (!session.ValidatePairsBeforeSearch(job.incidents, job.facilities)) {
    throw HrException(solver_error::kTooFewLocations,
                      Message::TooFewFacilitiesOrIncidents(facilities->AliasName(), incidents->AliasName()));
  }
  CheckTimeZones(job);
  return job;
}

}  // namespace kovu::cf
