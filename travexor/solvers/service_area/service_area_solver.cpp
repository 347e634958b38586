/*
 * Keeps the service-area solver's settings and carries them between its properties, saved
 * documents, streams and the solve. `settings_` is the state they share: setters check a value
 * before storing it, the lists of settings bind its members by reference, and the solve receives
 * it to read and to change. Binding a network fills in default breaks where there are none, and
 * applying a travel mode adjusts the hierarchy and the polygons through the same setters that
 * callers use. The expected number of outputs is worked out from the settings and the Facilities
 * table, without a solve.
 */
#include "travexor/solvers/service_area/service_area_solver.h"

#include <algorithm>
#include <limits>

#include "platform/framework/number_text.h"
#include "platform/framework/unit_names.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/network/network_description.h"
#include "travexor/base/enum_names.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/context.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/solver_schema.h"
#include "travexor/solvers/framework/solver_output.h"
#include "travexor/solvers/service_area/break_values.h"
#include "travexor/solvers/service_area/classic/service_area_output.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/service_area_solve.h"

namespace kovu {
namespace {

// The last trait agrees with SolveContext, which takes the traversal result out of the context
// again after a search by the engine.
const SolverTraits kTraits{.kind = SolverKind::kServiceArea,
                           .name = L"Service Area Solver",
                           .display_name = Message::ServiceAreaSolverName,
                           .schema = ServiceAreaSchema,
                           .output_class = kSALinesClass,
                           .stream_versions = {{.common = 0, .written_from = 1},
                                               {.common = 1},
                                               {.common = 2, .written_from = 2},
                                               {.common = 3, .written_from = 4},
                                               {.common = 3, .written_from = 5},
                                               {.common = 5, .written_from = 100}},
                           .traversal_only_on_classic_search = true};

// The keyword tables serve both ways: writing looks up the word for a value, reading the value for
// a word. StrictProperty refuses words that are not in its table, so renaming one makes streams
// that hold it unreadable.
constexpr Keyword<TravelDirection> kStreamedDirections[] = {
    {L"TRAVEL_FROM", TravelDirection::kFromFacility},
    {L"TRAVEL_TO", TravelDirection::kToFacility},
};
constexpr Keyword<bool> kStreamedLineTypes[] = {{L"Overlapping", true}, {L"NonOverlapping", false}};
constexpr Keyword<OutputPolygonType> kStreamedPolygons[] = {
    {L"NO_POLYS", OutputPolygonType::kNone},
    {L"SIMPLE_POLYS", OutputPolygonType::kSimplified},
    {L"DETAILED_POLYS", OutputPolygonType::kDetailed},
};
constexpr Keyword<bool> kStreamedPolygonTypes[] = {{L"RINGS", true}, {L"DISKS", false}};

/// A keyword property that must be one of its words.
template <class T, size_t N>
Setting StrictProperty(std::wstring_view name, T& member, const Keyword<T> (&words)[N]) {
  // Both closures refer to the member and the table without copying them, so these must outlive
  // the setting.
  return {name, VT_BSTR, [&member, &words] { return Variant(KeywordOf(words, member)); },
          [&member, &words](const Variant& text) {
            const std::optional<T> value = FindKeywordValue(words, text.Text());
            // Empty text is refused on its own, whatever the lookup gives for it, and the member
            // changes only after this check.
            if (!value || text.Text().empty()) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
            member = *value;
          }};
}

template <class Array>
Setting ListSetting(std::wstring_view name, std::vector<typename Array::value_type>& list,
                    std::wstring_view type_name) {
  return Setting(
             name, VT_UNKNOWN, [&list] { return Variant(Make<Array>(list)); },
             [&list](const Variant& array) { list = Require<Array>(array.GetObject())->Items(); })
      .OfType(type_name)
      .UnlessEmpty();
}

// Empty pieces are dropped: two separators in a row, or one at either end, add no part, and an
// empty text gives an empty list.
std::vector<std::wstring> SplitText(std::wstring_view text, wchar_t separator) {
  std::vector<std::wstring> parts;
  size_t start = 0;
  while (start <= text.size()) {
    // The last piece has no separator after it. Without the min, npos + 1 would wrap to 0 and the
    // loop would start over without end.
    const size_t end = std::min(text.find(separator, start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// Undoes SplitText as long as no part is empty or holds the separator.
std::wstring JoinText(const std::vector<std::wstring>& parts, std::wstring_view separator) {
  std::wstring joined;
  for (const std::wstring& part : parts) joined += (joined.empty() ? L"" : std::wstring(separator)) + part;
  return joined;
}

}  // namespace

RZServiceAreaSolver::RZServiceAreaSolver() : Implements(kTraits) {}

void RZServiceAreaSolver::ResetProperties() {
  RZSolver::ResetProperties();
  // This empties the default breaks too, so that the next network bound can fill them in for the
  // units of its impedance.
  settings_ = {};
}

/// The traversal result's rows carry the facility that reached them.
HRESULT RZServiceAreaSolver::GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) {
  if (!context) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Guard([&] {
    Out(fields) = {};
    RZSolverOutput output;
    output.PrepareOutput(context, nullptr, {});
    *fields = output.BuildTraversalResultSchema(sa::RZServiceAreaOutput::CreateFacilityFieldSet());
  });
}

HRESULT RZServiceAreaSolver::get_NoTraversalReason(int32_t* message) {
  // The first reason that applies wins: with the hierarchy in use and the traversal result
  // switched off, the caller is told of the hierarchy. A message of 0 means that none of the three
  // reasons applies.
  if (definition_.hierarchy.use) return Give(message, gp::msg::kHierarchyHasNoTraversal);
  if (!settings_.create_traversal_result) return Give(message, gp::msg::kSolverHasNoTraversal);
  return Give(message, settings_.WantsLines() ? 0 : gp::msg::kServiceAreaHasNoLines);
}

HRESULT RZServiceAreaSolver::ApplyTravelMode(IRZContext* context, const TravelMode* mode) {
  // Read before the base class applies the mode, which may change the flag. A hierarchy stays in
  // use only if it was in use before and the network has an attribute for it; the mode alone does
  // not switch it on.
  const bool used_hierarchy = definition_.hierarchy.use;
  const HRESULT applied = RZSolver::ApplyTravelMode(context, mode);
  if (Failed(applied)) return applied;
  return Guard([&] {
    bool use_hierarchy = false;
    if (context) {
      const Ref<NetworkDescription> network =
          Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_NetworkElement);
      use_hierarchy = used_hierarchy && network && network->HierarchyAttribute();
    }
    Check(put_UseHierarchy(use_hierarchy));
    // With a hierarchy the solve refuses detailed polygons on the classic search, so polygons that
    // are wanted become simplified ones. A solver set to make none still makes none.
    if (use_hierarchy && settings_.output_polygons != OutputPolygonType::kNone) {
      Check(put_OutputPolygons(OutputPolygonType::kSimplified));
    }
  });
}

HRESULT RZServiceAreaSolver::EstimateOutputCount(IRZContext* context, int32_t* count) {
  return Guard([&] {
    // Set first, so that a failure further on leaves -1 and not a number that looks like a count.
    Out(count) = -1;
    const int64_t expected = GetExpectedOutputCount(*RequireContextClass(context, kFacilitiesClass));
    *count = static_cast<int32_t>(std::min<int64_t>(expected, std::numeric_limits<int32_t>::max()));
  });
}

// Counts one output for each break of each facility, and does not count lines and polygons apart.
// With two default breaks and three facilities, one of which has three breaks of its own, the
// result is 2 + 2 + 3 = 7.
int64_t RZServiceAreaSolver::GetExpectedOutputCount(Table& facilities) const {
  if (!settings_.WantsPolygons() && !settings_.WantsLines()) return 0;
  const int64_t default_count = std::ssize(sa::SortedBreaks(settings_.default_breaks).values);
  // When the solve merges polygons it does not read the facilities' own breaks, so the default
  // ones are counted for each row.
  if (settings_.WantsPolygons() && settings_.merge_similar_ranges) return facilities.RowCount() * default_count;
  const int field = facilities.FindField(L"Breaks_" + definition_.impedance);
  int64_t total = 0;
  for (const Row& facility : facilities.Search()) {
    const std::wstring text = field < 0 ? std::wstring() : facility.Text(field);
    if (text.empty()) {
      total += default_count;
    } else if (const std::optional<sa::BreakValues> own = sa::ParseBreakValues(text)) {
      total += std::ssize(own->values);
    }
  }
  return total;
}

HRESULT RZServiceAreaSolver::put_TravelDirection(TravelDirection direction) {
  // The unsigned cast lets one comparison refuse values at both ends, as -1 becomes 4294967295.
  if (static_cast<uint32_t>(direction) >= 2) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Change(settings_.direction, direction);
}

HRESULT RZServiceAreaSolver::get_DefaultBreaks(Ref<DoubleArray>* breaks) {
  return Give(breaks, Make<DoubleArray>(settings_.default_breaks));
}

HRESULT RZServiceAreaSolver::put_DefaultBreaks(DoubleArray* breaks) {
  if (!breaks) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Change(settings_.default_breaks, breaks->Items());
}

HRESULT RZServiceAreaSolver::put_OutputPolygons(OutputPolygonType polygons) {
  if (static_cast<uint32_t>(polygons) > 2) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Change(settings_.output_polygons, polygons);
}

HRESULT RZServiceAreaSolver::get_ExcludeSourcesFromPolygons(Ref<StringArray>* sources) {
  return Give(sources, Make<StringArray>(settings_.excluded_sources));
}

HRESULT RZServiceAreaSolver::put_ExcludeSourcesFromPolygons(StringArray* sources) {
  if (!sources) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Change(settings_.excluded_sources, sources->Items());
}

HRESULT RZServiceAreaSolver::put_TrimPolygonDistance(double distance) {
  // Written as a negation so that NaN, for which every ordered comparison is false, is refused
  // along with zero and negative distances.
  if (!(distance > 0)) return Fail(E_INVALIDARG, Message::InvalidArgument);
  return Change(settings_.trim_distance, distance);
}

HRESULT RZServiceAreaSolver::put_OutputLines(OutputLineType lines) {
  const auto value = static_cast<uint32_t>(lines);
  // Straight lines are a value of the type that this solver does not offer; they get the same
  // error as a number beyond the enumeration.
  if (value > 3 || lines == OutputLineType::kStraight) {
    return ReportSolverError(solver_error::kLineShapeNotSupported, Message::ServiceAreaLineShapeNotSupported,
                             IRZServiceAreaSolver::kIid);
  }
  return Change(settings_.output_lines, lines);
}

// The solve works on these settings themselves, not on a copy: after one that merges polygons,
// `overlap_polygons` stays off.
void RZServiceAreaSolver::InternalSolve(SolveSession& session) { sa::SolveContext(session, settings_); }

void RZServiceAreaSolver::OnContextBound(IRZContext& /*context*/, const NetworkDescription* network) {
  has_network_ = network != nullptr;
  if (!settings_.default_breaks.empty() || !network) return;
  // Reached only while there are no default breaks, so breaks already set are kept. An impedance
  // that the network does not have gives the defaults for unknown units.
  const NetworkAttribute* impedance = network->FindAttribute(definition_.impedance);
  settings_.default_breaks =
      sa::GetDefaultBreaksForUnits(static_cast<int32_t>(impedance ? impedance->units : Units::kUnknown));
}

Settings RZServiceAreaSolver::DocumentSettings() {
  auto& s = settings_;
  // Reading goes through the setter, so a document with a distance of zero or less is refused.
  const Setting trim{L"TrimPolygonDistance", VT_R8, [&s] { return Variant(s.trim_distance); },
                     [this](const Variant& value) { Check(put_TrimPolygonDistance(value.ToDouble())); }};
  return WithTimeOfDay({{L"TravelDirection", s.direction, kTravelDirectionEnumNames},
                        ListSetting<DoubleArray>(L"DefaultBreaks", s.default_breaks, L"ArrayOfDouble"),
                        {L"SplitPolygonsAtBreaks", s.split_polygons_at_breaks},
                        {L"MergeSimilarPolygonRanges", s.merge_similar_ranges},
                        ListSetting<StringArray>(L"ExcludeSourcesFromPolygons", s.excluded_sources, L"ArrayOfString"),
                        {L"SplitLinesAtBreaks", s.split_lines_at_breaks},
                        {L"OverlapLines", s.overlap_lines},
                        {L"OutputPolygons", s.output_polygons, kOutputPolygonEnumNames},
                        {L"OutputLines", s.output_lines, kOutputLineEnumNames},
                        {L"IncludeSourceInformationOnLines", s.include_source_information},
                        {L"OverlapPolygons", s.overlap_polygons},
                        {L"TrimOuterPolygon", s.trim_outer_polygon},
                        trim,
                        {L"TrimPolygonDistanceUnits", s.trim_units, kUnitsEnumNames},
                        {L"CreateTraversalResult", s.create_traversal_result}});
}

RZServiceAreaSolver::StreamLayout RZServiceAreaSolver::StreamSettings(StreamVersions versions) {
  // Names and forms differ from those in DocumentSettings even for the same member:
  // `overlap_lines` is a flag called OverlapLines there, and here a word, Overlapping or
  // NonOverlapping, under ServiceAreaLinesType. A change to one list does not carry over to the
  // other.
  auto& s = settings_;
  const Setting breaks{L"DefaultBreaks", VT_BSTR,
                       [&s] {
                         std::vector<std::wstring> texts;
                         for (const double value : s.default_breaks) texts.push_back(FormatDouble(value));
                         return Variant(JoinText(texts, L" "));
                       },
                       [&s](const Variant& text) {
                         s.default_breaks.clear();
                         // Repeated spaces give no empty words to parse. An empty text leaves no
                         // breaks, and OnContextBound then supplies them once a network is bound.
                         for (const std::wstring& word : SplitText(text.Text(), L' ')) {
                           const std::optional<double> value = ParseDouble(word);
                           if (!value) throw HrException(E_FAIL, Message::GeneralFailure);
                           s.default_breaks.push_back(*value);
                         }
                       }};
  // The separator is a semicolon, so a source name with spaces in it stays whole.
  const Setting sources{L"ExclusionSources", VT_BSTR, [&s] { return Variant(JoinText(s.excluded_sources, L";")); },
                        [&s](const Variant& text) { s.excluded_sources = SplitText(text.Text(), L';'); }};
  // The units are written as the enumerator's number, not by name as in DocumentSettings, so
  // renumbering Units would change what saved streams mean.
  const Setting trim_units{L"TrimPolygonDistanceUnits", VT_I4,
                           [&s] { return Variant(static_cast<int32_t>(s.trim_units)); },
                           [&s](const Variant& code) { s.trim_units = static_cast<Units>(code.ToInt32()); }};
  return {{StrictProperty(L"TravelDirection", s.direction, kStreamedDirections), breaks,
           LineShapeProperty(L"ServiceAreaLines", s.output_lines, versions),
           StrictProperty(L"ServiceAreaLinesType", s.overlap_lines, kStreamedLineTypes),
           Setting(L"SplitLinesAtBreaks", s.split_lines_at_breaks),
           StrictProperty(L"ServiceAreaPolygons", s.output_polygons, kStreamedPolygons),
           StrictProperty(L"ServiceAreaPolygonType", s.split_polygons_at_breaks, kStreamedPolygonTypes),
           Setting(L"MergeSimilarRanges", s.merge_similar_ranges), sources,
           Setting(L"TimeOfDayIsUTC", time_.is_utc).Optional()},
          WithTimeOfDayFields({Setting(L"OverlapPolygons", s.overlap_polygons).Since(1),
                               Setting(L"IncludeSourceInformationOnLines", s.include_source_information).Since(1),
                               Setting(L"TrimOuterPolygon", s.trim_outer_polygon).Since(1),
                               Setting(L"TrimPolygonDistance", s.trim_distance).Since(1), trim_units.Since(1),
                               Setting(L"CreateTraversalResult", s.create_traversal_result).Since(2)},
                              4)};
}

}  // namespace kovu
