/*
 * Holds the named settings that differ by solver kind and tells which time settings a kind hides.
 * Small builders make the rows from a getter, a setter and a rule for the values they accept; one
 * function per kind lists its rows, and RowOf gathers the lists in a map built once. Reading and
 * writing go straight to the solver in the Target, so no row stores a value. Some writers skip a
 * value of the wrong type and others refuse it, so the builder chosen for a row is part of its
 * behaviour.
 */
#include <algorithm>
#include <map>
#include <vector>

#include "platform/geoprocessing/simple_values.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/helpers/properties/named_setting.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/words.h"

namespace kovu::named_settings {
namespace {

using FlagPair = std::pair<bool, bool>;
using Words = std::vector<std::wstring>;

/// Whether polygons are merged, and whether they overlap.
constexpr Keyword<FlagPair> kMergeKeywords[] = {
    {L"NO_MERGE", {false, true}}, {L"NO_OVERLAP", {false, false}}, {L"MERGE", {true, false}}};

constexpr Keyword<OutputPolygonType> kPolygonKeywords[] = {
    {L"NO_POLYS", OutputPolygonType::kNone},
    {L"SIMPLE_POLYS", OutputPolygonType::kSimplified},
    {L"DETAILED_POLYS", OutputPolygonType::kDetailed},
};

// Filters the shared list of unit names by the unit's value and keeps its order and spelling.
std::vector<Keyword<Units>> UnitKeywords(bool (*test)(Units)) {
  std::vector<Keyword<Units>> keywords;
  std::ranges::copy_if(UnitNames, std::back_inserter(keywords), test, &Keyword<Units>::value);
  return keywords;
}

/// The same row, but for the values that read as `word`, which read as `other`.
Setting Respelt(Setting setting, std::wstring_view word, std::wstring_view other) {
  // The old reader is copied into the new one before it is replaced; a call through `setting`
  // itself would never end. The writer and the keywords stay as they were, so `other` is a matter
  // of reading only.
  setting.read = [=, read = setting.read](const Target& target) {
    const Variant value = read(target);
    return value.Text() == word ? other : value;
  };
  return setting;
}

Words AllLines() {
  return {L"TRUE_LINES_WITHOUT_MEASURES", L"TRUE_LINES_WITH_MEASURES", L"STRAIGHT_LINES", L"NO_LINES"};
}
Words StraightLines() { return {L"STRAIGHT_LINES", L"NO_LINES"}; }

template <class I>
Setting Lines(std::wstring_view name, Words choices) {
  // The words are shared by all kinds of solver; `choices` names those that belong to this one.
  return Choice(name, &I::get_OutputLines, &I::put_OutputLines, kOutputLineKeywords, std::move(choices));
}

// Under kNumbers the text "12" is refused. Under kAnythingThatConverts it becomes the number 12.
enum class Takes { kNumbers, kAnythingThatConverts };

template <class I, class T>
Setting Number(std::wstring_view name, Getter<I, T> get, Setter<I, T> put, Takes takes) {
  return {name, Reader(get), [=](const Target& target, Variant value) {
            // `value` is a copy of the caller's, because the conversion below changes it in place.
            if (takes == Takes::kNumbers && !value.IsNumber()) Refuse(name);
            // Converts to the variant type of T first, so that a value T cannot hold is refused
            // here and not cut off by the cast in the next step.
            if (Failed(value.TryChangeType(Variant(T()).Type()))) Refuse(name);
            Check(std::invoke(put, target.as<I>(), static_cast<T>(value.ToDouble())));
          }};
}

/// A number of `type`, or null for none.
template <class I>
Setting Limit(std::wstring_view name, Getter<I, Variant> get, Setter<I, const Variant&> put, VarType type) {
  return {name, Reader(get), [=](const Target& target, const Variant& value) {
            // Null means no limit and is handed on as it is. Text is refused even when it spells a
            // number; a number is converted, so 5.0 with VT_I4 is stored as the integer 5.
            if (!value.IsNull() && !value.IsNumber()) Refuse(name);
            Check(std::invoke(put, target.as<I>(), value.IsNull() ? value : value.ChangeType(type)));
          }};
}

template <class I>
Setting Cutoff() {
  return Limit(L"DefaultCutoff", &I::get_DefaultCutoff, &I::put_DefaultCutoff, VT_R8);
}

/// One word for two flags.
template <class I, class Table>
Setting FlagsChoice(std::wstring_view name, FlagPair (*read)(I&), Setter<I, bool> put_first, Setter<I, bool> put_second,
                    const Table& table) {
  // The lambdas keep a reference to `table`, so it has to live as long as the setting. Pass only
  // tables with static lifetime, never a local one.
  return {name, [=, &table](const Target& target) -> Variant { return KeywordOf(table, read(*target.as<I>())); },
          [=, &table](const Target& target, const Variant& value) {
            if (!value.IsText()) return;
            // The word is looked up before either flag is written, so an unknown word changes
            // neither of them.
            const auto [first, second] = RequireKeyword(name, table, value);
            Check(std::invoke(put_first, target.as<I>(), first));
            Check(std::invoke(put_second, target.as<I>(), second));
          },
          gp::KeywordsOf(table).keywords};
}

/// Nothing for empty and null.
std::optional<double> DateOf(std::wstring_view name, const Variant& value) {
  // Lets a writer tell "no date" from a date. Any other type is refused, also a number that could
  // be read as a date.
  if (!value.HasValue()) return std::nullopt;
  if (value.Type() != VT_DATE) Refuse(name);
  return value.ToDate().days;
}

using Route = IRZRouteSolver;

FlagPair PreservedEnds(Route& route) {
  return {Get(route, &Route::get_PreserveFirstStop), Get(route, &Route::get_PreserveLastStop)};
}

Variant ReadStartTime(const Target& target) {
  const Ref<Route> route = target.as<Route>();
  // A stored start time that is not in use reads as null.
  return Get(route, &Route::get_UseStartTime) ? OleDate{Get(route, &Route::get_StartTime)} : Variant::Null();
}

void WriteStartTime(const Target& target, const Variant& value) {
  // The type is checked before anything is written. With a date, the time is set and then switched
  // on; with null, only the flag is cleared and the old time stays stored.
  const std::optional<double> time = DateOf(L"StartTime", value);
  if (time) Check(target.as<Route>()->put_StartTime(*time));
  Check(target.as<Route>()->put_UseStartTime(time.has_value()));
}

Settings RouteSettings() {
  return {
      Flag(L"FindBestSequence", &Route::get_FindBestSequence, &Route::put_FindBestSequence,
           TrueFalse(L"FIND_BEST_ORDER", L"USE_INPUT_ORDER")),
      FlagsChoice(L"OrderingType", PreservedEnds, &Route::put_PreserveFirstStop, &Route::put_PreserveLastStop,
                  kOrderingKeywords),
      Flag(L"UseTimeWindows", &Route::get_UseTimeWindows, &Route::put_UseTimeWindows,
           TrueFalse(L"USE_TIMEWINDOWS", L"NO_TIMEWINDOWS")),
      {L"StartTime", ReadStartTime, WriteStartTime},
      Lines<Route>(L"RoutesShape", AllLines()),
  };
}

Settings ClosestFacilitySettings() {
  using I = IRZClosestFacilitySolver;
  return {
      Choice(L"TravelDirection", &I::get_TravelDirection, &I::put_TravelDirection, kTravelFromToKeywords),
      Number(L"DefaultTargetFacilityCount", &I::get_DefaultTargetFacilityCount, &I::put_DefaultTargetFacilityCount,
             Takes::kAnythingThatConverts),
      Cutoff<I>(),
      Lines<I>(L"CFRoutesShape", AllLines()),
  };
}

using Area = IRZServiceAreaSolver;

/// A time of day that is in use stays the time at the facility.
Setting AreaDirection() {
  Setting setting =
      Choice(L"TravelDirection", &Area::get_TravelDirection, &Area::put_TravelDirection, kTravelFromToKeywords);
  // Wraps the writer that Choice made. The wrapper holds its own copy of it, since `setting.write`
  // is being replaced.
  setting.write = [write = setting.write](const Target& target, const Variant& value) {
    // The direction goes first, because the usage below is worked out from what the solver then
    // reports.
    write(target, value);
    const auto time = As<IRZTimeAwareSolverSettings>(&target.solver);
    // Without a time in use there is nothing to adjust, and setting a usage here would switch the
    // time on.
    if (!value.IsText() || !time ||
        Get(time, &IRZTimeAwareSolverSettings::get_TimeOfDayUsage) == TimeOfDayUsage::kNotUsed)
      return;
    // With 8:00 in use as a start time, a change to travel towards the facility makes 8:00 the end
    // time. WriteTimeOfDay in the common settings follows the same rule, so the two have to change
    // together.
    const bool arrives = Get(target.as<Area>(), &Area::get_TravelDirection) == TravelDirection::kToFacility;
    Check(time->put_TimeOfDayUsage(arrives ? TimeOfDayUsage::kEndTime : TimeOfDayUsage::kStartTime));
  };
  return setting;
}

void WriteBreaks(const Target& target, const Variant& value) {
  // Null gives an empty list, the double 5.0 a list with just 5.0, and anything else has to be a
  // DoubleArray already. A single integer is not taken as a break.
  const auto breaks =
      value.IsNull() || value.Type() == VT_R8 ? Make<DoubleArray>() : As<DoubleArray>(value.GetObject());
  if (!breaks) Refuse(L"DefaultBreaks");
  // Adds only to the list made above, never to an array that the caller passed in.
  if (value.Type() == VT_R8) breaks->push_back(value.ToDouble());
  Check(target.as<Area>()->put_DefaultBreaks(breaks));
}

FlagPair MergesOrOverlaps(Area& area) {
  const bool merges = Get(area, &Area::get_MergeSimilarPolygonRanges);
  // Two flags have four states, but the table has only three words. A solver that merges and
  // overlaps at once is therefore read as merging without overlap, which gives MERGE.
  return {merges, !merges && Get(area, &Area::get_OverlapPolygons)};
}

Variant ReadTrimDistance(const Target& target) {
  const Ref<Area> area = target.as<Area>();
  // Distance and units are two properties of the solver but one setting, read and written as a
  // single text.
  const gp::LinearUnit trim{Get(area, &Area::get_TrimPolygonDistance), Get(area, &Area::get_TrimPolygonDistanceUnits)};
  return Make<gp::LinearUnitValue>(trim)->GetAsText();
}

void WriteTrimDistance(const Target& target, const Variant& value) {
  const auto trim = Make<gp::LinearUnitValue>();
  // The whole text is parsed before the solver is touched, so a malformed one changes nothing.
  if (!value.IsText() || gp::IsError(trim->SetAsText(value.Text()))) Refuse(L"TrimDistance");
  // The distance first: the solver refuses one that is not positive, and the units take any code, so a refusal leaves
  // the trim as it was.
  Check(target.as<Area>()->put_TrimPolygonDistance(trim->Get().distance));
  Check(target.as<Area>()->put_TrimPolygonDistanceUnits(trim->Get().units));
}

Settings ServiceAreaSettings() {
  // Two rows read differently from their keyword tables: lines without measures read as
  // TRUE_LINES, and a polygon type that reads as an empty text is given as DETAILED_POLYS.
  return {
      AreaDirection(),
      {L"DefaultBreaks", Reader(&Area::get_DefaultBreaks), WriteBreaks},
      Respelt(Lines<Area>(L"ServiceAreaLines", {L"TRUE_LINES", L"TRUE_LINES_WITH_MEASURES", L"NO_LINES"}),
              L"TRUE_LINES_WITHOUT_MEASURES", L"TRUE_LINES"),
      Flag(L"ServiceAreaLinesType", &Area::get_OverlapLines, &Area::put_OverlapLines,
           TrueFalse(L"OVERLAP", L"NON_OVERLAP")),
      Flag(L"SplitLinesAtBreaks", &Area::get_SplitLinesAtBreaks, &Area::put_SplitLinesAtBreaks,
           TrueFalse(L"SPLIT", L"NO_SPLIT")),
      Respelt(Choice(L"ServiceAreaPolygons", &Area::get_OutputPolygons, &Area::put_OutputPolygons, kPolygonKeywords),
              L"", L"DETAILED_POLYS"),
      Flag(L"ServiceAreaPolygonType", &Area::get_SplitPolygonsAtBreaks, &Area::put_SplitPolygonsAtBreaks,
           TrueFalse(L"RINGS", L"DISKS")),
      FlagsChoice(L"MergeSimilarRanges", MergesOrOverlaps, &Area::put_MergeSimilarPolygonRanges,
                  &Area::put_OverlapPolygons, kMergeKeywords),
      Names(L"ExclusionSources", &Area::get_ExcludeSourcesFromPolygons, &Area::put_ExcludeSourcesFromPolygons),
      Flag(L"TrimPolygons", &Area::get_TrimOuterPolygon, &Area::put_TrimOuterPolygon,
           TrueFalse(L"TRIM_POLYS", L"NO_TRIM_POLYS")),
      {L"TrimDistance", ReadTrimDistance, WriteTrimDistance},
      Flag(L"IncludeNetworkSourceFields", &Area::get_IncludeSourceInformationOnLines,
           &Area::put_IncludeSourceInformationOnLines, TrueFalse(L"LINES_SOURCE_FIELDS", L"NO_LINES_SOURCE_FIELDS")),
  };
}

Settings CostMatrixSettings() {
  using I = IRZODCostMatrixSolver;
  // The destination count is a Limit, so null is accepted for it, while the facility count of the
  // closest facility solver has to be a number.
  return {
      Limit(L"DefaultTargetDestinationCount", &I::get_DefaultTargetDestinationCount,
            &I::put_DefaultTargetDestinationCount, VT_I4),
      Cutoff<I>(),
      Lines<I>(L"ODLinesShape", StraightLines()),
  };
}

using Fleet = IRZVRPSolver;

Variant ReadDefaultDate(const Target& target) { return OleDate{Get(target.as<Fleet>(), &Fleet::get_DefaultDate)}; }

void WriteDefaultDate(const Target& target, const Variant& value) {
  // Null and empty write day 0, which as an OLE date is 30 December 1899. The setter always gets a
  // number, and so reading gives that date back and not null.
  Check(target.as<Fleet>()->put_DefaultDate(DateOf(L"DefaultDate", value).value_or(0)));
}

Setting Penalty(std::wstring_view name, Getter<Fleet, double> get, Setter<Fleet, double> put) {
  // A factor that matches no keyword reads as "Custom". The row of the same name with "Value" at
  // its end reads the same property and gives the number itself.
  return Respelt(Choice(name, get, put, kPenaltyFactorKeywords), L"", L"Custom");
}

Settings FleetSettings() {
  // Static, so that the filtered tables outlive this call, as the rows made from them do.
  static const auto kTimeUnitKeywords = UnitKeywords(IsTimeUnit);
  // Decimal degrees are left out on purpose, since they give no fixed distance on the ground.
  static const auto kDistanceUnitKeywords =
      UnitKeywords([](Units units) { return IsLengthUnit(units) && units != Units::kDecimalDegrees; });
  return {
      Choice(L"TimeFieldUnits", &Fleet::get_TimeFieldUnits, &Fleet::put_TimeFieldUnits, kTimeUnitKeywords),
      Choice(L"DistanceFieldUnits", &Fleet::get_DistanceFieldUnits, &Fleet::put_DistanceFieldUnits,
             kDistanceUnitKeywords),
      {L"DefaultDate", ReadDefaultDate, WriteDefaultDate},
      Penalty(L"TimeWindowViolationPenaltyFactor", &Fleet::get_TimeWindowViolationPenaltyFactor,
              &Fleet::put_TimeWindowViolationPenaltyFactor),
      Number(L"TimeWindowViolationPenaltyFactorValue", &Fleet::get_TimeWindowViolationPenaltyFactor,
             &Fleet::put_TimeWindowViolationPenaltyFactor, Takes::kAnythingThatConverts),
      Penalty(L"ExcessTransitTimePenaltyFactor", &Fleet::get_ExcessTransitTimePenaltyFactor,
              &Fleet::put_ExcessTransitTimePenaltyFactor),
      Number(L"ExcessTransitTimePenaltyFactorValue", &Fleet::get_ExcessTransitTimePenaltyFactor,
             &Fleet::put_ExcessTransitTimePenaltyFactor, Takes::kAnythingThatConverts),
      Lines<Fleet>(L"VRPRoutesShape", AllLines()),
      Flag(L"SpatialClustering", &Fleet::get_SpatiallyClusterOrders, &Fleet::put_SpatiallyClusterOrders,
           TrueFalse(L"CLUSTER", L"NO_CLUSTER")),
  };
}

Settings LocationAllocationSettings() {
  using I = IRZLocationAllocationSolver;
  // Some names mean something else here than for other kinds: TravelDirection takes the demand
  // keywords, and DefaultTargetFacilityCount sets the number of facilities to locate. The
  // parameter, the market share and the capacity refuse numeric text, but the facility count takes
  // it.
  return {
      Choice(L"TravelDirection", &I::get_TravelDirection, &I::put_TravelDirection, kDemandDirectionKeywords),
      Choice(L"ProblemType", &I::get_ProblemType, &I::put_ProblemType, kProblemTypeKeywords),
      Number(L"DefaultTargetFacilityCount", &I::get_NumberFacilitiesToLocate, &I::put_NumberFacilitiesToLocate,
             Takes::kAnythingThatConverts),
      Cutoff<I>(),
      Choice(L"ImpedanceTransformation", &I::get_ImpedanceTransformation, &I::put_ImpedanceTransformation,
             kTransformationKeywords),
      Number(L"ImpedanceParameter", &I::get_TransformationParameter, &I::put_TransformationParameter, Takes::kNumbers),
      Number(L"TargetMarketShare", &I::get_TargetMarketSharePercentage, &I::put_TargetMarketSharePercentage,
             Takes::kNumbers),
      Number(L"DefaultCapacity", &I::get_DefaultCapacity, &I::put_DefaultCapacity, Takes::kNumbers),
      Lines<I>(L"LALinesShape", StraightLines()),
  };
}

/// The named settings of one kind of solver, and those of the time settings that its layer values leave out.
struct KindRow {
  // Empty for a kind that has no row of its own.
  Settings settings;
  std::vector<std::wstring_view> hidden_time_settings;
};

// These have to match the names in TimeSettings letter by letter, as the comparison is exact. A
// misspelt one would hide nothing and raise no error.
constexpr std::wstring_view kTimeOfDay = L"TimeOfDay";
constexpr std::wstring_view kTimeOfDayUsage = L"TimeOfDayUsage";
constexpr std::wstring_view kTimeZoneUsage = L"TimeZoneUsage";

const KindRow& RowOf(SolverKind kind) {
  // Stands in for a kind that is not in the map: it has no settings and hides no time settings.
  static const KindRow kNone;
  // Filled on the first call and never changed afterwards, so the references given out stay valid
  // until the program ends.
  static const std::map<SolverKind, KindRow> kRows = {
      {SolverKind::kRoute, {RouteSettings(), {kTimeOfDay, kTimeOfDayUsage}}},
      {SolverKind::kClosestFacility, {ClosestFacilitySettings(), {}}},
      {SolverKind::kServiceArea, {ServiceAreaSettings(), {kTimeOfDayUsage}}},
      {SolverKind::kODCostMatrix, {CostMatrixSettings(), {kTimeOfDayUsage}}},
      {SolverKind::kVRP, {FleetSettings(), {kTimeOfDay, kTimeZoneUsage, kTimeOfDayUsage}}},
      {SolverKind::kLocationAllocation, {LocationAllocationSettings(), {kTimeOfDayUsage}}},
  };
  const auto found = kRows.find(kind);
  return found == kRows.end() ? kNone : found->second;
}

}  // namespace

const Settings& KindSettings(SolverKind kind) { return RowOf(kind).settings; }

bool ShowsTimeSetting(SolverKind kind, std::wstring_view name) {
  // Only a listed name is hidden: for a route, TimeOfDay gives false and TimeZoneUsage true. A
  // name that is no time setting at all also gives true.
  return std::ranges::count(RowOf(kind).hidden_time_settings, name) == 0;
}

}  // namespace kovu::named_settings
