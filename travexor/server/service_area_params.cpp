/*
 * Holds the settings, input locations and output choices of a service-area solve, and checks them
 * against the limits of the service. InitializeFromLayer copies settings from the layer's solver;
 * ValidateForSolve copies them back to it, loads the inputs into the context and then applies the
 * break and hierarchy rules. Those rules read the solver's default breaks and the break field of
 * the loaded facilities, so they must run after loading. Limits come from the service's properties
 * and are brought to the units of the compared value. The object is also written to a binary
 * stream, read back by position, and to XML, read back by name.
 */
#include "travexor/server/service_area_params.h"

#include <cfloat>
#include <optional>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/number_text.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_description.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/layer.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/server/input_locations.h"
#include "travexor/server/location_loading.h"
#include "travexor/server/messages.h"
#include "travexor/server/params_xml.h"
#include "travexor/server/result_record_sets.h"
#include "travexor/server/service_limits.h"
#include "travexor/solvers/service_area/break_values.h"

namespace kovu {
namespace {

// Save writes this number and Load hands it to ReadVersion, so it belongs to the exact sequence of
// members in those two methods.
constexpr int16_t kVersion = 1;

/// Copies the service-area settings, in the order in which a solver takes them. The arrays are handed over, not
/// copied. The time of day travels with the solver's time-aware settings.
void CopyServiceAreaSolverSettings(IUnknown& source_object, IUnknown& target_object) {
  // Both sides need just this one interface, so the same function serves a copy from the layer's
  // solver to the parameters and one in the other direction.
  const auto source = Require<IRZServiceAreaSolver>(&source_object);
  const auto target = Require<IRZServiceAreaSolver>(&target_object);
  // Check throws at the first setter that fails. The settings copied up to that point stay in the
  // target.
  Check(target->put_TravelDirection(Get(source, &IRZServiceAreaSolver::get_TravelDirection)));
  Check(target->put_DefaultBreaks(Get(source, &IRZServiceAreaSolver::get_DefaultBreaks)));
  Check(target->put_SplitPolygonsAtBreaks(Get(source, &IRZServiceAreaSolver::get_SplitPolygonsAtBreaks)));
  Check(target->put_MergeSimilarPolygonRanges(Get(source, &IRZServiceAreaSolver::get_MergeSimilarPolygonRanges)));
  Check(target->put_ExcludeSourcesFromPolygons(Get(source, &IRZServiceAreaSolver::get_ExcludeSourcesFromPolygons)));
  Check(target->put_SplitLinesAtBreaks(Get(source, &IRZServiceAreaSolver::get_SplitLinesAtBreaks)));
  Check(target->put_OverlapLines(Get(source, &IRZServiceAreaSolver::get_OverlapLines)));
  Check(target->put_OutputPolygons(Get(source, &IRZServiceAreaSolver::get_OutputPolygons)));
  Check(target->put_OutputLines(Get(source, &IRZServiceAreaSolver::get_OutputLines)));
  Check(target->put_IncludeSourceInformationOnLines(
      Get(source, &IRZServiceAreaSolver::get_IncludeSourceInformationOnLines)));
  Check(target->put_OverlapPolygons(Get(source, &IRZServiceAreaSolver::get_OverlapPolygons)));
  Check(target->put_TrimOuterPolygon(Get(source, &IRZServiceAreaSolver::get_TrimOuterPolygon)));
  Check(target->put_TrimPolygonDistance(Get(source, &IRZServiceAreaSolver::get_TrimPolygonDistance)));
  Check(target->put_TrimPolygonDistanceUnits(Get(source, &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits)));
  Check(target->put_CreateTraversalResult(Get(source, &IRZServiceAreaSolver::get_CreateTraversalResult)));
}

// Selects the family of service properties that applies: the limits for lengths, for times, or the
// single limit for everything else.
enum class ImpedanceKind { kLength, kTime, kOther };

/// What the break checks measure in: the units of the impedance of the context's solver. Nothing when the network
/// has no attribute of that name.
struct BreakUnits {
  Units units;
  ImpedanceKind kind;
};

// A missing network and an unknown impedance attribute both give nothing. The callers then skip
// their checks, as they would have no units to convert the limits to.
std::optional<BreakUnits> BreakUnitsOf(IRZContext& context, IRZSolver& solver) {
  const Ref<NetworkDescription> network = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_NetworkElement);
  if (!network) return std::nullopt;
  const NetworkAttribute* attribute = network->FindAttribute(
      Get(Require<IRZSolverDefinition>(&solver), &IRZSolverDefinition::get_ImpedanceAttributeName));
  if (!attribute) return std::nullopt;
  // Codes 1 and 3 to 12 count as lengths and 20 to 23 as times. The rest, such as 2 or 15, stay
  // kOther. The two ranges do not overlap, so the order of the tests does not matter.
  const auto code = static_cast<int32_t>(attribute->units);
  ImpedanceKind kind = ImpedanceKind::kOther;
  if (code == 1 || (code >= 3 && code <= 12)) kind = ImpedanceKind::kLength;
  if (code >= 20 && code <= 23) kind = ImpedanceKind::kTime;
  return BreakUnits{attribute->units, kind};
}

/// The items of each facility's breaks field, in row order, as the solver reads the list and its numbers; a field
/// that is missing gives none, and items that are no numbers are left out of the values but counted.
struct FacilityBreaks {
  // The two can differ: the items 5, x and 10 give a count of 3 but two values. The limit on the
  // number of breaks uses the count, the size checks use the values.
  size_t count = 0;
  std::vector<double> values;
};

// Reads the facilities from the context's table, not from the request's own locations, so it sees
// what loading has put there. The field's name follows the impedance: for an attribute called
// Minutes it is Breaks_Minutes.
std::vector<FacilityBreaks> ReadFacilityBreaks(IRZContext& context, IRZSolver& solver) {
  const Ref<Table> facilities = GetContextClassTable(context, L"Facilities");
  const std::wstring field_name =
      L"Breaks_" + Get(Require<IRZSolverDefinition>(&solver), &IRZSolverDefinition::get_ImpedanceAttributeName);
  const int field = facilities->GetFields()->Find(field_name);
  std::vector<FacilityBreaks> result;
  if (field < 0) return result;
  const Ref<Cursor> rows = facilities->Search();
  for (Ref<Row> row = rows->Next(); row; row = rows->Next()) {
    const Variant& value = row->Value(field);
    // A row whose value is not text adds no entry, so a position in the result is not a row
    // number.
    if (!value.IsText()) continue;
    FacilityBreaks breaks;
    for (const std::wstring& item : sa::BreakValueItems(value.ToString())) {
      // Counted before the item is parsed, so that an unreadable item still uses up part of the
      // allowed number.
      ++breaks.count;
      // Numbers such as "inf", which no value converts to, count against the limits too; the solver refuses them.
      std::optional<double> number = Variant(item).TryDouble();
      if (!number) number = ParseDouble(item);
      if (number) breaks.values.push_back(*number);
    }
    // A text without items still gives an entry, with a count of 0; FirstBreakAbove steps over it.
    result.push_back(std::move(breaks));
  }
  return result;
}

// A solver without an array of default breaks is treated as one with an empty list.
std::vector<double> DefaultBreaksOf(IRZSolver& solver) {
  const Ref<DoubleArray> breaks = Get(Require<IRZServiceAreaSolver>(&solver), &IRZServiceAreaSolver::get_DefaultBreaks);
  return breaks ? breaks->Items() : std::vector<double>();
}

// For message texts alone; comparisons use the full value. A break of 5.004 against a limit of 5
// is refused, and both numbers then read 5.00.
std::wstring TwoDecimals(double value) { return Format(L"{:.2f}", value); }

}  // namespace

// By default the settings live in a newly created service-area solver, which is why the methods
// below can require solver interfaces from Settings().
RZServerServiceAreaParams::RZServerServiceAreaParams()
    : RZServerServiceAreaParams(ZfCreateInstance(CLSID_RZServiceAreaSolver)) {}

// Takes an existing settings object. It has to offer IRZServiceAreaSolver, since the methods that
// use it fail without that interface.
RZServerServiceAreaParams::RZServerServiceAreaParams(Ref<IUnknown> settings) : Implements(std::move(settings)) {}

// The base class runs first and its failure code is returned unchanged, before any service-area
// setting or location is touched.
HRESULT RZServerServiceAreaParams::InitializeFromLayer(IRZLayer* layer, IRZServerHost* host,
                                                       IRZServerProperties* properties, bool populate_classes) {
  if (const HRESULT base = RZServerSolverParams::InitializeFromLayer(layer, host, properties, populate_classes);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    // The cast to one interface settles which IUnknown is passed on, as an object with several
    // interfaces has more than one such base.
    CopyServiceAreaSolverSettings(*Get(context, &IRZContext::get_Solver),
                                  *static_cast<IRZServerServiceAreaParams*>(this));
    // Without this choice the four location members are left as they were; they are not cleared.
    if (populate_classes) {
      barriers_ = ReadClassIntoServerLocations(*context, L"Barriers");
      polyline_barriers_ = ReadClassIntoServerLocations(*context, L"PolylineBarriers");
      polygon_barriers_ = ReadClassIntoServerLocations(*context, L"PolygonBarriers");
      facilities_ = ReadClassIntoServerLocations(*context, L"Facilities");
    }
  });
}

// The order of the steps matters: output choices are settled first, then settings and inputs go
// into the context, and the checks that read the context come last. An exception at any step ends
// the validation, while what earlier steps wrote to the solver or the context is not undone here.
HRESULT RZServerServiceAreaParams::ValidateForSolve(IRZLayer* layer, IRZServerHost* host,
                                                    IRZServerProperties* properties, Messages* messages,
                                                    TrackCancel* cancel) {
  if (const HRESULT base = RZServerSolverParams::ValidateForSolve(layer, host, properties, messages, cancel);
      Failed(base)) {
    return base;
  }
  return Guard([&] {
    IRZServerProperties& limits = Out(properties);
    // A question of the request alone, so it is settled before the layer's context is changed.
    ValidateGeometryOutputChoice(returns_.line_geometries, returns_.lines);
    ValidateGeometryOutputChoice(returns_.polygon_geometries, returns_.polygons);
    // Must come before the copy below, because it may change OverlapLines in these settings and
    // the layer's solver has to receive the changed value.
    ValidateOutputs(limits, messages);

    const Ref<IRZContext> context = Get(layer, &IRZLayer::get_Context);
    // The opposite direction to InitializeFromLayer: here the request's settings overwrite those
    // of the layer's solver.
    CopyServiceAreaSolverSettings(*static_cast<IRZServerServiceAreaParams*>(this),
                                  *Get(context, &IRZContext::get_Solver));
    // Fills the context's classes. The break and hierarchy checks below read the Facilities table,
    // so running them earlier would judge the rows that were there before this request.
    LoadRequestInputs({*context, host, limits, messages, cancel}, L"ServiceArea",
                      {barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get()},
                      {{L"Facilities", facilities_.get(), L"MaxFacilities"}});
    ValidateTrimDistance(limits);
    // Precedes the hierarchy step, so a break that is too large fails the request before that step
    // can switch the hierarchy or report it.
    ValidateServiceAreaBreaks(*this, *context, limits, host);
    ForceServiceAreaHierarchy(*this, *context, limits, messages, host);
    // Placed last, so the metrics are recorded just for requests that passed every check above.
    RecordInputExtentMetrics(*context, L"Facilities", {});
  });
}

// The outputs that the service allows; lines that overlap where the polygons do not would not match them.
void RZServerServiceAreaParams::ValidateOutputs(IRZServerProperties& properties, Messages* messages) const {
  // The method is const, yet it can change the settings object through this interface, as it does
  // at its end for overlapping lines.
  const auto own = Require<IRZServiceAreaSolver>(&Settings());
  const auto polygons = Get(own, &IRZServiceAreaSolver::get_OutputPolygons);
  const auto lines = Get(own, &IRZServiceAreaSolver::get_OutputLines);
  // The enumeration is checked as a number because a value outside its names can be stored in it.
  // The accepted codes are 0 to 2, and the error reports the code together with the setting's
  // name.
  if (const auto code = static_cast<int32_t>(polygons); code < 0 || code > 2) {
    throw HrException(E_INVALIDARG, Message::UnknownKeyword(code, L"OutputPolygons"));
  }
  CheckOutputLinesKeyword(lines);
  if (const auto direction = static_cast<int32_t>(Get(own, &IRZServiceAreaSolver::get_TravelDirection));
      direction < 0 || direction > 1) {
    throw HrException(E_INVALIDARG, Message::UnknownKeyword(direction, L"TravelDirection"));
  }
  // Codes 0 to 17 pass here. Code 0 is accepted as a keyword, but ValidateTrimDistance leaves it
  // out of its comparison.
  if (const auto units = static_cast<int32_t>(Get(own, &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits));
      units < 0 || units > 17) {
    throw HrException(E_INVALIDARG, Message::UnknownKeyword(units, L"TrimPolygonDistanceUnits"));
  }
  // True is both the start value and the default, so a service that does not set the property
  // allows the output. The variable can be used again for the lines, because a false would already
  // have thrown.
  bool allowed = true;
  if (polygons == OutputPolygonType::kDetailed) {
    properties.GetBooleanProperty(L"ServiceArea_AllowDetailedPolygons", true, &allowed);
    if (!allowed) throw HrException(E_INVALIDARG, Message::DetailedPolygonsNotSupported);
  }
  if (lines != OutputLineType::kNone) {
    properties.GetBooleanProperty(L"ServiceArea_AllowLines", true, &allowed);
    if (!allowed) throw HrException(E_INVALIDARG, Message::LinesNotSupported);
  }
  // The polygons' choice wins, and the lines are changed to match. That happens just when both
  // outputs are asked for and the choices differ. The caller is told through a message, if there
  // is a collection to add it to.
  const bool overlap_polygons = Get(own, &IRZServiceAreaSolver::get_OverlapPolygons);
  if (lines != OutputLineType::kNone && polygons != OutputPolygonType::kNone &&
      Get(own, &IRZServiceAreaSolver::get_OverlapLines) != overlap_polygons) {
    Check(own->put_OverlapLines(overlap_polygons));
    if (messages) messages->AddMessage(Message::OverlapLinesOverridden);
  }
}

void RZServerServiceAreaParams::ValidateTrimDistance(IRZServerProperties& properties) const {
  const auto own = Require<IRZServiceAreaSolver>(&Settings());
  const Units units = Get(own, &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits);
  const auto code = static_cast<int32_t>(units);
  // The limit matters just for a trim that is switched on, and without a unit code from 1 to 17
  // there is nothing to convert it to.
  if (!Get(own, &IRZServiceAreaSolver::get_TrimOuterPolygon) || code < 1 || code > 17) return;
  // The limit is brought to the request's units, so the distance can be compared as it was given.
  // A distance equal to the limit passes.
  const double limit = ServiceLimitInUnits(properties, L"ServiceArea_MaxPolygonTrimDistance",
                                           L"ServiceArea_MaxPolygonTrimDistanceUnits", units);
  if (Get(own, &IRZServiceAreaSolver::get_TrimPolygonDistance) <= limit) return;
  // The message states the limit in meters whatever units the request uses: a limit of 5 with the
  // trim in kilometers is reported as 5000.00.
  throw HrException(kTrimDistanceTooLarge,
                    Message::TrimDistanceTooLarge(TwoDecimals(ConvertUnits(limit, units, Units::kMeters))));
}

namespace {

/// The largest break values that the service allows for the solve's outputs, in the impedance's units.
struct BreakLimits {
  // DBL_MAX stands for no limit, which is also what an output that was not asked for keeps.
  double lines = DBL_MAX;
  double polygons = DBL_MAX;
  /// The smaller of the two, or the limit of an impedance that is neither a length nor a time.
  double largest = DBL_MAX;
};

// Chooses the properties by impedance kind, walking and requested outputs. Which outputs are
// wanted matters for lengths and times; for any other impedance one property covers them all and
// walking makes no difference.
BreakLimits BreakLimitsOf(IRZServerProperties& properties, const BreakUnits& measured, bool walking,
                          OutputLineType lines, OutputPolygonType polygons) {
  BreakLimits limits;
  // This limit goes into `largest` alone. The per-output limits stay at DBL_MAX, which is how
  // BreakTooLargeText comes to its last line. No units are converted here.
  if (measured.kind == ImpedanceKind::kOther) {
    properties.GetDoubleProperty(L"ServiceArea_MaxBreakValue_Other", DBL_MAX, &limits.largest);
    return limits;
  }
  // Builds the end of the property name. Detailed polygons of a walking analysis measured in time
  // use ServiceArea_MaxBreakValue_DetailedPolygons_Walking_Time; simplified ones by length, not
  // walking, use ServiceArea_MaxBreakValue_Length.
  const std::wstring suffix =
      std::wstring(walking ? L"Walking_" : L"") + (measured.kind == ImpedanceKind::kLength ? L"Length" : L"Time");
  // The units of a limit are read from a property of the same name with "Units" at its end, and
  // the limit comes back in the impedance's units.
  const auto limit = [&](std::wstring_view prefix) {
    const std::wstring name = std::wstring(prefix) + suffix;
    return ServiceLimitInUnits(properties, name, name + L"Units", measured.units);
  };
  if (lines != OutputLineType::kNone) limits.lines = limit(L"ServiceArea_MaxBreakValue_ServiceAreaLines_");
  if (polygons == OutputPolygonType::kDetailed) limits.polygons = limit(L"ServiceArea_MaxBreakValue_DetailedPolygons_");
  if (polygons == OutputPolygonType::kSimplified) limits.polygons = limit(L"ServiceArea_MaxBreakValue_");
  // One solve produces both outputs from the same breaks, so the stricter limit applies: 300 for
  // lines and 100 for polygons give 100.
  limits.largest = std::min(limits.lines, limits.polygons);
  return limits;
}

/// Whether a break passes a limit; the largest double stands for none, which not even a break at infinity passes.
bool Exceeds(double value, double limit) { return limit < DBL_MAX && value > limit; }

/// The first break, of the defaults and then of each facility, above `max_value`; fails for a list of more than
/// `max_breaks` breaks on the way.
std::optional<double> FirstBreakAbove(IRZContext& context, IRZSolver& solver, double max_value, int32_t max_breaks) {
  // A list of exactly `max_breaks` items passes. The check applies to one list at a time, not to
  // the sum over all facilities.
  const auto check_count = [&](size_t count) {
    if (count > static_cast<size_t>(max_breaks)) {
      throw HrException(E_INVALIDARG, Message::TooManyBreaks(static_cast<int64_t>(count), max_breaks));
    }
  };
  const auto first_above = [&](const std::vector<double>& values) -> std::optional<double> {
    // Gives the first such value in list order, not the largest: with a maximum of 10, the breaks
    // 5, 20 and 30 give 20.
    for (const double value : values) {
      if (Exceeds(value, max_value)) return value;
    }
    return std::nullopt;
  };
  // The defaults are judged first. If one of them is too large, the facilities' rows are not read
  // and their lists are not counted.
  const std::vector<double> defaults = DefaultBreaksOf(solver);
  check_count(defaults.size());
  std::optional<double> violation = first_above(defaults);
  if (violation) return violation;
  for (const FacilityBreaks& facility : ReadFacilityBreaks(context, solver)) {
    if (facility.count == 0) continue;
    check_count(facility.count);
    // Stops at the first facility with a break above the maximum; the lists of later facilities
    // are then not counted either.
    if ((violation = first_above(facility.values))) break;
  }
  return violation;
}

/// Why the break is too large: the limit of the output that it passes.
std::wstring BreakTooLargeText(double violation, const BreakLimits& limits, bool walking, OutputPolygonType polygons) {
  // The polygons' limit is named before the lines' limit when a break passes both: 400 against 100
  // for polygons and 300 for lines reports the 100.
  const std::wstring value = TwoDecimals(violation);
  if (Exceeds(violation, limits.polygons) && polygons == OutputPolygonType::kDetailed) {
    return walking ? Message::BreakAboveDetailedPolygonsWalking(value, TwoDecimals(limits.polygons))
                   : Message::BreakAboveDetailedPolygons(value, TwoDecimals(limits.polygons));
  }
  if (Exceeds(violation, limits.polygons)) {
    return walking ? Message::BreakAboveMaximumWalking(value, TwoDecimals(limits.polygons))
                   : Message::BreakAboveMaximum(value, TwoDecimals(limits.polygons));
  }
  if (Exceeds(violation, limits.lines)) {
    return walking ? Message::BreakAboveLinesWalking(value, TwoDecimals(limits.lines))
                   : Message::BreakAboveLines(value, TwoDecimals(limits.lines));
  }
  // Reached when neither output limit is passed, as with an impedance that is neither a length nor
  // a time, where `largest` alone holds the limit.
  return Message::BreakAboveMaximum(value, TwoDecimals(limits.largest));
}

/// The break value beyond which the service forces the hierarchy, in the impedance's units; none when it sets none.
std::optional<double> HierarchyThreshold(IRZServerProperties& properties, const BreakUnits& measured) {
  // DBL_MAX is passed as the default too, so a value still equal to it after the call means that
  // the service sets no threshold.
  double threshold = DBL_MAX;
  switch (measured.kind) {
    case ImpedanceKind::kLength: {
      properties.GetDoubleProperty(L"ServiceArea_ForceHierarchyBeyondDistance", DBL_MAX, &threshold);
      if (threshold == DBL_MAX) return std::nullopt;
      int32_t units = static_cast<int32_t>(Units::kMeters);
      // Any result other than S_OK puts meters back, so a value that the failed call may have left
      // in `units` is not used.
      if (properties.GetUnitsProperty(L"ServiceArea_ForceHierarchyBeyondDistanceUnits", units, &units) != S_OK) {
        units = static_cast<int32_t>(Units::kMeters);
      }
      return ConvertUnits(threshold, static_cast<Units>(units), measured.units);
    }
    case ImpedanceKind::kTime: {
      properties.GetDoubleProperty(L"ServiceArea_ForceHierarchyBeyondTime", DBL_MAX, &threshold);
      if (threshold == DBL_MAX) return std::nullopt;
      // The time units are handled as a bare code, with 3 as the fallback wherever the property
      // does not answer S_OK.
      int32_t units = 3;
      if (properties.GetTimeUnitsProperty(L"ServiceArea_ForceHierarchyBeyondTimeUnits", units, &units) != S_OK) {
        units = 3;
      }
      return ConvertTimeUnits(threshold, units, measured.units);
    }
    case ImpedanceKind::kOther:
      // An impedance of this kind has no units property, so the threshold is taken as it stands,
      // in the impedance's own measure.
      properties.GetDoubleProperty(L"ServiceArea_ForceHierarchyBeyondOther", DBL_MAX, &threshold);
      if (threshold == DBL_MAX) return std::nullopt;
      return threshold;
  }
  return std::nullopt;
}

/// Whether a break of the defaults or of some facility goes beyond the threshold.
bool AnyBreakBeyond(IRZContext& context, IRZSolver& solver, double threshold) {
  // The second condition matters for a threshold below zero: with -1, a break of 0 does not count
  // as beyond it. A break equal to the threshold does not count either.
  const auto beyond = [&](const std::vector<double>& values) {
    return std::any_of(values.begin(), values.end(), [&](double value) { return value > threshold && value > 0; });
  };
  // The defaults are tried first, which saves reading the facilities' table when one of them
  // already decides.
  if (beyond(DefaultBreaksOf(solver))) return true;
  for (const FacilityBreaks& facility : ReadFacilityBreaks(context, solver)) {
    if (beyond(facility.values)) return true;
  }
  return false;
}

}  // namespace

// Fails the solve when a list has too many breaks or a break is larger than the requested outputs
// allow. The breaks come from the context's solver and table, the output choices from the
// parameters, so the settings must have been copied to that solver beforehand.
void ValidateServiceAreaBreaks(const RZServerSolverParams& params, IRZContext& context, IRZServerProperties& properties,
                               IRZServerHost* host) {
  int32_t max_breaks = kNoLocationLimit;
  properties.GetLongProperty(L"ServiceArea_MaxBreaks", kNoLocationLimit, &max_breaks);
  const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver);
  const std::optional<BreakUnits> measured = BreakUnitsOf(context, *solver);
  // Without known units neither the values nor the number of breaks is checked.
  if (!measured) return;
  const bool walking = params.IsWalkingAnalysis();
  const auto settings = Require<IRZServiceAreaSolver>(&params.Settings());
  const auto lines = Get(settings, &IRZServiceAreaSolver::get_OutputLines);
  const auto polygons = Get(settings, &IRZServiceAreaSolver::get_OutputPolygons);
  const BreakLimits limits = BreakLimitsOf(properties, *measured, walking, lines, polygons);
  // With no limit on size or number there is nothing to find, and reading every facility row is
  // spared.
  if (limits.largest == DBL_MAX && max_breaks == kNoLocationLimit) return;
  const std::optional<double> violation = FirstBreakAbove(context, *solver, limits.largest, max_breaks);
  if (!violation || *violation <= 0) return;
  const std::wstring text = BreakTooLargeText(*violation, limits, walking, polygons);
  // The host's log gets the same text as the caller, and gets it first, since the throw ends the
  // function.
  LogToHost(host, ServerLogLevel::kError, kSolveLogSource, kBreakValueLogCode, text);
  throw HrException(kBreakValueTooLarge, text);
}

// Adjusts UseHierarchy on the context's solver, not on the parameters. The hierarchy is switched
// off for outputs that need more detail, then switched on if a break lies beyond the service's
// threshold. Walking analyses are left as they are.
void ForceServiceAreaHierarchy(const RZServerSolverParams& params, IRZContext& context, IRZServerProperties& properties,
                               Messages* messages, IRZServerHost* host) {
  if (params.IsWalkingAnalysis()) return;
  const Ref<IRZSolver> solver = Get(&context, &IRZContext::get_Solver);
  const auto definition = Require<IRZSolverDefinition>(solver);
  const auto settings = Require<IRZServiceAreaSolver>(&params.Settings());
  const auto lines = Get(settings, &IRZServiceAreaSolver::get_OutputLines);
  // True when the request has no true-shape lines and no detailed polygons.
  const bool simple = lines != OutputLineType::kTrueShape && lines != OutputLineType::kTrueShapeWithMeasure &&
                      Get(settings, &IRZServiceAreaSolver::get_OutputPolygons) != OutputPolygonType::kDetailed;
  // Kept from before any change, because the end of the function reports a forced hierarchy just
  // when it was not in use at the start.
  const bool used = Get(definition, &IRZSolverDefinition::get_UseHierarchy);
  // Simple outputs keep a hierarchy that is on. For the others it goes off here and may come back
  // below: with detailed polygons and a threshold of 100, a largest break of 50 leaves it off,
  // while one of 150 turns it on again.
  if (used) {
    if (simple) return;
    Check(definition->put_UseHierarchy(false));
  }

  const std::optional<BreakUnits> measured = BreakUnitsOf(context, *solver);
  // Returning here or at the next test leaves the hierarchy as the step above set it.
  if (!measured) return;
  const std::optional<double> threshold = HierarchyThreshold(properties, *measured);
  if (!threshold || !AnyBreakBeyond(context, *solver, *threshold)) return;
  // Forcing needs an attribute to take the hierarchy from. Without one the request fails with a
  // logged error and does not go on to an unrestricted solve.
  if (Get(definition, &IRZSolverDefinition::get_HierarchyAttributeName).empty()) {
    LogToHost(host, ServerLogLevel::kError, kSolveLogSource, kForcedHierarchyLogCode,
              Message::ForcedHierarchyWithoutAttribute);
    throw HrException(kForcedHierarchyWithoutAttribute, Message::ForcedHierarchyWithoutAttribute);
  }
  Check(definition->put_UseHierarchy(true));
  // A hierarchy that was on at the start has merely been restored, so there is nothing to tell the
  // host or the caller.
  if (!used) {
    LogToHost(host, ServerLogLevel::kVerbose, kSolveLogSource, kHierarchyForcedLogCode, Message::HierarchyForced);
    if (messages) messages->AddMessage(Message::HierarchyForced);
  }
}

// The stream holds no names, so Load has to read exactly this sequence: base members, facilities,
// the three barrier classes, then the eight return flags.
void RZServerServiceAreaParams::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  SaveMembers(stream);
  stream.Write(facilities_.get(), barriers_.get(), polyline_barriers_.get(), polygon_barriers_.get());
  stream.Write(returns_.line_geometries, returns_.lines, returns_.polygon_geometries, returns_.polygons,
               returns_.facilities, returns_.barriers, returns_.polyline_barriers, returns_.polygon_barriers);
}

void RZServerServiceAreaParams::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  LoadMembers(stream);
  // The order follows Save, with facilities ahead of the barriers; all four reads look alike, so
  // swapping two would put the locations into the wrong members unnoticed.
  facilities_ = As<IRZServerLocations>(stream.ReadObject());
  barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polyline_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  polygon_barriers_ = As<IRZServerLocations>(stream.ReadObject());
  // Flags from an earlier use of the object are set back to their defaults before the stored ones
  // are read.
  returns_ = Returns();
  stream.Read(returns_.line_geometries, returns_.lines, returns_.polygon_geometries, returns_.polygons,
              returns_.facilities, returns_.barriers, returns_.polyline_barriers, returns_.polygon_barriers);
}

// Writes the elements in a fixed order and stops early for older document versions. What a newer
// version added therefore stands behind the version tests, even where it would belong with an
// earlier group, as the polygon and polyline barriers do.
void RZServerServiceAreaParams::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerServiceAreaParams");
  SerializeMembers(data);
  const auto area = Require<IRZServiceAreaSolver>(&Settings());
  AddLocations(data, L"Facilities", facilities_);
  AddLocations(data, L"Barriers", barriers_);
  data.Add(L"ReturnSALineGeometries", returns_.line_geometries)
      .Add(L"ReturnSALines", returns_.lines)
      .Add(L"ReturnSAPolygonGeometries", returns_.polygon_geometries)
      .Add(L"ReturnSAPolygons", returns_.polygons)
      .Add(L"ReturnFacilities", returns_.facilities)
      .Add(L"ReturnBarriers", returns_.barriers);
  AddKeyword(data, L"TravelDirection", kServerTravelDirectionNames,
             Get(area, &IRZServiceAreaSolver::get_TravelDirection));
  // A missing array writes no element. Deserialize then skips its setter and the receiving solver
  // keeps the breaks it has.
  if (const Ref<DoubleArray> breaks = Get(area, &IRZServiceAreaSolver::get_DefaultBreaks)) {
    data.Add(L"DefaultBreaks", breaks->Items());
  }
  AddSetting(data, L"SplitPolygonsAtBreaks", *area, &IRZServiceAreaSolver::get_SplitPolygonsAtBreaks);
  AddSetting(data, L"MergeSimilarPolygonRanges", *area, &IRZServiceAreaSolver::get_MergeSimilarPolygonRanges);
  if (const Ref<StringArray> sources = Get(area, &IRZServiceAreaSolver::get_ExcludeSourcesFromPolygons)) {
    data.Add(L"ExcludeSourcesFromPolygons", sources->Items());
  }
  AddSetting(data, L"SplitLinesAtBreaks", *area, &IRZServiceAreaSolver::get_SplitLinesAtBreaks);
  AddSetting(data, L"OverlapLines", *area, &IRZServiceAreaSolver::get_OverlapLines);
  AddKeyword(data, L"OutputPolygons", kServerOutputPolygonNames, Get(area, &IRZServiceAreaSolver::get_OutputPolygons));
  AddKeyword(data, L"OutputLines", kServerOutputLineNames, Get(area, &IRZServiceAreaSolver::get_OutputLines));
  AddSetting(data, L"IncludeSourceInformationOnLines", *area,
             &IRZServiceAreaSolver::get_IncludeSourceInformationOnLines);
  AddSetting(data, L"OverlapPolygons", *area, &IRZServiceAreaSolver::get_OverlapPolygons);
  AddSetting(data, L"TrimOuterPolygon", *area, &IRZServiceAreaSolver::get_TrimOuterPolygon);
  AddSetting(data, L"TrimPolygonDistance", *area, &IRZServiceAreaSolver::get_TrimPolygonDistance);
  AddKeyword(data, L"TrimPolygonDistanceUnits", kServerLinearUnitsNames,
             Get(area, &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits));
  AddSetting(data, L"CreateTraversalResult", *area, &IRZServiceAreaSolver::get_CreateTraversalResult);
  // The version tests build on one another: a return here also leaves out everything that the
  // later tests guard. Documents up to this version carry point barriers but neither polygon nor
  // polyline barriers, nor their return flags.
  if (data.Version() <= kParamsXml93) return;
  AddLocations(data, L"PolygonBarriers", polygon_barriers_);
  AddLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Add(L"ReturnPolygonBarriers", returns_.polygon_barriers)
      .Add(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  // Documents up to this version end before the time of day. The time-aware interface is required
  // after the test, so settings without it can still be written for them.
  if (data.Version() <= kParamsXml100) return;
  const auto time = Require<IRZTimeAwareSolverSettings>(&Settings());
  AddDate(data, L"TimeOfDay", Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDay));
  AddKeyword(data, L"TimeOfDayUsage", kServerTimeOfDayUsageNames,
             Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage));
  // The time of day itself is already written at this point; newer documents add whether it is
  // UTC.
  if (data.Version() <= kParamsXml104) return;
  AddSetting(data, L"TimeOfDayIsUTC", *time, &IRZTimeAwareSolverSettings::get_TimeOfDayIsUTC);
}

// Has no version tests, unlike Serialize: elements are looked up by name, so those that an older
// document lacks are simply not found.
void RZServerServiceAreaParams::Deserialize(const XMLSerializeData& data) {
  DeserializeMembers(data);
  // Clears locations and flags first, so that an object used again does not keep inputs that the
  // new document leaves out.
  facilities_.reset();
  barriers_.reset();
  polyline_barriers_.reset();
  polygon_barriers_.reset();
  returns_ = Returns();
  const auto area = Require<IRZServiceAreaSolver>(&Settings());
  ReadLocations(data, L"Facilities", facilities_);
  ReadLocations(data, L"Barriers", barriers_);
  data.Read(L"ReturnSALineGeometries", returns_.line_geometries);
  data.Read(L"ReturnSALines", returns_.lines);
  data.Read(L"ReturnSAPolygonGeometries", returns_.polygon_geometries);
  data.Read(L"ReturnSAPolygons", returns_.polygons);
  data.Read(L"ReturnFacilities", returns_.facilities);
  data.Read(L"ReturnBarriers", returns_.barriers);
  ReadKeywordSetting(data, L"TravelDirection", kServerTravelDirectionNames, *area,
                     &IRZServiceAreaSolver::get_TravelDirection, &IRZServiceAreaSolver::put_TravelDirection);
  std::vector<double> breaks;
  // The setter is called just when the element was read, so a document without it leaves the
  // solver's present breaks in place. The excluded sources below follow the same rule.
  if (data.Read(L"DefaultBreaks", breaks)) Check(area->put_DefaultBreaks(Make<DoubleArray>(std::move(breaks))));
  ReadSetting(data, L"SplitPolygonsAtBreaks", *area, &IRZServiceAreaSolver::put_SplitPolygonsAtBreaks);
  ReadSetting(data, L"MergeSimilarPolygonRanges", *area, &IRZServiceAreaSolver::put_MergeSimilarPolygonRanges);
  std::vector<std::wstring> sources;
  if (data.Read(L"ExcludeSourcesFromPolygons", sources)) {
    Check(area->put_ExcludeSourcesFromPolygons(Make<StringArray>(std::move(sources))));
  }
  ReadSetting(data, L"SplitLinesAtBreaks", *area, &IRZServiceAreaSolver::put_SplitLinesAtBreaks);
  ReadSetting(data, L"OverlapLines", *area, &IRZServiceAreaSolver::put_OverlapLines);
  ReadKeywordSetting(data, L"OutputPolygons", kServerOutputPolygonNames, *area,
                     &IRZServiceAreaSolver::get_OutputPolygons, &IRZServiceAreaSolver::put_OutputPolygons);
  ReadKeywordSetting(data, L"OutputLines", kServerOutputLineNames, *area, &IRZServiceAreaSolver::get_OutputLines,
                     &IRZServiceAreaSolver::put_OutputLines);
  ReadSetting(data, L"IncludeSourceInformationOnLines", *area,
              &IRZServiceAreaSolver::put_IncludeSourceInformationOnLines);
  ReadSetting(data, L"OverlapPolygons", *area, &IRZServiceAreaSolver::put_OverlapPolygons);
  ReadSetting(data, L"TrimOuterPolygon", *area, &IRZServiceAreaSolver::put_TrimOuterPolygon);
  ReadSetting(data, L"TrimPolygonDistance", *area, &IRZServiceAreaSolver::put_TrimPolygonDistance);
  ReadKeywordSetting(data, L"TrimPolygonDistanceUnits", kServerLinearUnitsNames, *area,
                     &IRZServiceAreaSolver::get_TrimPolygonDistanceUnits,
                     &IRZServiceAreaSolver::put_TrimPolygonDistanceUnits);
  ReadSetting(data, L"CreateTraversalResult", *area, &IRZServiceAreaSolver::put_CreateTraversalResult);
  ReadLocations(data, L"PolygonBarriers", polygon_barriers_);
  ReadLocations(data, L"PolylineBarriers", polyline_barriers_);
  data.Read(L"ReturnPolygonBarriers", returns_.polygon_barriers);
  data.Read(L"ReturnPolylineBarriers", returns_.polyline_barriers);
  ReadTimeOfDay(data, *Require<IRZTimeAwareSolverSettings>(&Settings()));
}

}  // namespace kovu
