#pragma once

#include "travexor/solvers/closest_facility/facility_settings.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu::cf {

inline constexpr std::wstring_view kTargetCountField = L"TargetFacilityCount";
inline constexpr std::wstring_view kIncidentIDField = L"IncidentID";
inline constexpr std::wstring_view kFacilityIDField = L"FacilityID";
inline constexpr std::wstring_view kFacilityRankField = L"FacilityRank";

/// What the steps of one closest-facility solve share.
struct FacilityJob {
  /// Checks the context and reads the locations: at least one of each class, and where the time of day is a local one,
  /// in one time zone on the side that it is given for.
  static FacilityJob Prepare(SolveSession& session, const ClosestFacilitySettings& settings);

  SolveSession& session;
  const ClosestFacilitySettings& settings;
  ClassLocations incidents;
  ClassLocations facilities;
  /// CFRoutes.
  Ref<Table> routes;

  const TimeSettings& time() const { return session.solver().time(); }
  bool ArrivesBy() const { return time().usage == TimeOfDayUsage::kEndTime; }

  /// Where travel starts and ends.
  const ClassLocations& Starts() const { return settings.TravelsToFacility() ? incidents : facilities; }
  const ClassLocations& Ends() const { return settings.TravelsToFacility() ? facilities : incidents; }

  /// A search starts where the time is known, and otherwise at the incidents.
  bool IncidentsAreOrigins() const { return !time().IsUsed() || settings.TravelsToFacility() != ArrivesBy(); }
  const ClassLocations& Origins() const { return IncidentsAreOrigins() ? incidents : facilities; }
  bool SearchesAlongTravel() const { return IncidentsAreOrigins() == settings.TravelsToFacility(); }

  /// 0 when no time of day is used.
  double UtcTime() const { return session.UtcTimeOfDay(Origins().Name(), Origins().records.front()); }
};

}  // namespace kovu::cf
