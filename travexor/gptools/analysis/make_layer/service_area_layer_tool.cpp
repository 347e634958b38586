/*
 * Declares, validates and applies the parameters of two service area layer tools, one based on
 * travel modes and one on a single impedance attribute. While parameters are edited, the
 * UpdateOwnParameters methods fit domains, defaults and enabled states to the network and to each
 * other; CheckOwnParameters then puts errors on the values. The configuring overrides translate
 * keywords into solver settings with the helpers in the unnamed namespaces. Both tools take their
 * default breaks from DefaultBreakValues, and both remember the last network's text so that a
 * change of network can be told from other edits.
 */
#include "travexor/gptools/analysis/make_layer/service_area_layer_tool.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/arrays.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/geoprocessing/tool_messages.h"
#include "travexor/gptools/analysis/make_layer/layer_settings.h"
#include "travexor/gptools/analysis/messages.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/framework/standard_parameters.h"
#include "travexor/gptools/helpers/solver_keywords.h"
#include "travexor/locating/locator.h"
#include "travexor/schema/words.h"

namespace kovu {
namespace {

// Builds an optional keyword parameter in the output geometry category. The words become its
// domain, so the initial value should be one of them.
gp::Parameter OutputChoice(std::wstring_view name, std::wstring_view display_name, std::wstring_view initial,
                           std::vector<std::wstring> words) {
  return {name,
          display_name,
          gp::StringType(),
          gp::kOptional,
          std::wstring(initial),
          gp::Keywords(std::move(words)),
          Message::OutputGeometryCategory};
}

/// The output types offered: lines only where the data source can make them.
std::vector<std::wstring> OutputTypes(bool lines_allowed) {
  if (!lines_allowed) return {L"POLYGONS"};
  return {L"POLYGONS", L"LINES", L"POLYGONS_AND_LINES"};
}

/// What becomes of the areas of several facilities where they meet: dissolving them is for polygons only.
std::vector<std::wstring> OverlapChoices(bool dissolve_allowed) {
  if (!dissolve_allowed) return {L"OVERLAP", L"SPLIT"};
  return {L"OVERLAP", L"DISSOLVE", L"SPLIT"};
}

// Replaces the list of allowed words and leaves the chosen value as it is.
void SetOutputTypeDomain(gp::Parameter& output_type, bool lines_allowed) {
  output_type.domain = gp::Keywords(OutputTypes(lines_allowed));
}

// Taking DISSOLVE off the list does not change a parameter that already holds it; the value and
// the domain are separate.
void SetGeometryAtOverlapsDomain(gp::Parameter& overlaps, bool dissolve_allowed) {
  overlaps.domain = gp::Keywords(OverlapChoices(dissolve_allowed));
}

/// The names of the network's edge sources, in its order: those that polygons may leave out.
std::vector<std::wstring> ListPolygonSourceNames(const NetworkDescription& network) {
  std::vector<std::wstring> names;
  for (const NetworkSource& source : network.schema().sources) {
    // Junctions and other kinds of sources are passed over, as the names end up as choices for
    // leaving edges out of polygons.
    if (source.type == NetworkSourceType::kEdgeFeature) names.push_back(source.name);
  }
  return names;
}

/// The cutoffs that are numbers, in their order.
std::vector<double> Cutoffs(const gp::Parameter& parameter) {
  std::vector<double> values;
  for (const std::wstring& text : parameter.List()) {
    // Items that do not parse are dropped without a message: "5", "x", "10" gives 5 and 10.
    if (const std::optional<double> value = ParseDouble(text)) values.push_back(*value);
  }
  return values;
}

/// Lines, polygons or both, and how detailed the polygons are: generalized ones are drawn along the hierarchy, and no
/// polygons need none.
void SetOutputGeometry(gp::Parameter& output_type, gp::Parameter& polygon_detail, IRZServiceAreaSolver& solver,
                       IRZSolverDefinition& definition) {
  const std::wstring output = output_type.Text();
  // The two flags are independent: POLYGONS_AND_LINES sets both, LINES only the first, and an
  // empty text only the second, as if POLYGONS had been given.
  const bool lines = EqualsNoCase(output, L"LINES") || EqualsNoCase(output, L"POLYGONS_AND_LINES");
  const bool polygons =
      output.empty() || EqualsNoCase(output, L"POLYGONS") || EqualsNoCase(output, L"POLYGONS_AND_LINES");
  CheckSetting(output_type,
               solver.put_OutputLines(lines ? OutputLineType::kTrueShapeWithMeasure : OutputLineType::kNone));
  if (polygons) {
    // An empty detail counts as STANDARD. GENERALIZED and STANDARD ask for the same simplified
    // polygon type and differ in the hierarchy alone, which is why the two settings are written
    // together.
    const std::wstring detail = polygon_detail.Text();
    const bool generalized = EqualsNoCase(detail, L"GENERALIZED");
    if (generalized || EqualsNoCase(detail, L"STANDARD") || detail.empty()) {
      CheckSetting(polygon_detail, solver.put_OutputPolygons(OutputPolygonType::kSimplified));
      CheckSetting(polygon_detail, definition.put_UseHierarchy(generalized));
    } else if (EqualsNoCase(detail, L"HIGH")) {
      CheckSetting(polygon_detail, solver.put_OutputPolygons(OutputPolygonType::kDetailed));
      CheckSetting(polygon_detail, definition.put_UseHierarchy(false));
    }
  } else {
    // The hierarchy is switched off explicitly, so that a value the solver already had does not
    // carry over to a layer of lines.
    CheckSetting(output_type, solver.put_OutputPolygons(OutputPolygonType::kNone));
    CheckSetting(output_type, definition.put_UseHierarchy(false));
  }
}

/// Overlapping, dissolved into one for all facilities, or split between them.
void SetGeometryAtOverlaps(gp::Parameter& overlaps_parameter, IRZServiceAreaSolver& solver) {
  const std::wstring overlaps = overlaps_parameter.Text();
  // Three words become two switches. DISSOLVE gives merge true and overlap false, SPLIT gives
  // false and false, and OVERLAP or an empty text gives false and true.
  const bool dissolve = EqualsNoCase(overlaps, L"DISSOLVE");
  const bool split = EqualsNoCase(overlaps, L"SPLIT");
  CheckSetting(overlaps_parameter, solver.put_MergeSimilarPolygonRanges(dissolve));
  CheckSetting(overlaps_parameter, solver.put_OverlapPolygons(!dissolve && !split));
  // Lines have no merged form, so DISSOLVE and SPLIT come to the same for them: no overlap.
  CheckSetting(overlaps_parameter, solver.put_OverlapLines(!dissolve && !split));
}

/// Outer polygons are always trimmed; without a distance the solver keeps the one it has.
void SetPolygonTrim(gp::Parameter& trim, IRZServiceAreaSolver& solver) {
  CheckSetting(trim, solver.put_TrimOuterPolygon(true));
  if (const std::optional<gp::LinearUnit> distance = trim.Distance()) {
    CheckSetting(trim, solver.put_TrimPolygonDistance(distance->distance));
    // A distance without a known unit is read as meters, so a bare 100 trims at 100 meters.
    CheckSetting(trim, solver.put_TrimPolygonDistanceUnits(distance->units == Units::kUnknown ? Units::kMeters
                                                                                              : distance->units));
  }
}

}  // namespace

gp::Parameters GPRZMakeServiceAreaAnalysisLayer::ParameterInfo() const {
  // Built ahead of the list to keep that readable. Its initial value means that a tool run with
  // its defaults has a distance to trim by.
  const gp::Parameter trim{kTrimDistance,
                           Message::PolygonTrimDistanceParameter,
                           gp::LinearUnitType(),
                           gp::kOptional,
                           L"100 Meters",
                           {},
                           Message::OutputGeometryCategory};
  // The widest choices are declared here, since neither the network nor the output type is known
  // yet. UpdateOwnParameters narrows the overlap choices later.
  return {
      MakeNetworkDataSourceParameter(),
      MakeLayerNameParameter(),
      MakeTravelModeParameter(),
      MakeTravelDirectionParameter(TravelDirection::kFromFacility),
      MakeCutoffsParameter(),
      MakeTimeOfDayParameter(),
      MakeTimeZoneParameter(),
      OutputChoice(kOutputType, Message::OutputTypeParameter, L"POLYGONS", OutputTypes(true)),
      OutputChoice(kPolygonDetail, Message::PolygonDetailParameter, L"STANDARD",
                   {L"GENERALIZED", L"STANDARD", L"HIGH"}),
      OutputChoice(kGeometryAtOverlaps, Message::GeometryAtOverlapsParameter, L"OVERLAP", OverlapChoices(true)),
      OutputChoice(kGeometryAtCutoffs, Message::GeometryAtCutoffsParameter, L"RINGS", {L"RINGS", L"DISKS"}),
      trim,
      {kExcludedSources,
       Message::ExcludeSourcesParameter,
       gp::MultiValueType(gp::StringType()),
       gp::kOptional,
       {},
       {},
       Message::OutputGeometryCategory},
      MakeAccumulateAttributesParameter(),
      MakeOutNetworkAnalysisLayerParameter(),
      MakeIgnoreInvalidLocationsParameter(InvalidLocations::kSkip),
  };
}

std::optional<TimeOfDayUsage> GPRZMakeServiceAreaAnalysisLayer::UsageOfTimeOfDay(
    const gp::Parameters& parameters) const {
  // Travel away from a facility begins at the time of day, and travel towards it ends then. The
  // comparison is with an optional value, so a direction that matches no keyword is not equal and
  // falls on the end time side.
  const bool from = parameters[kDirection].Choice(kFacilityDirectionKeywords) == TravelDirection::kFromFacility;
  return from ? TimeOfDayUsage::kStartTime : TimeOfDayUsage::kEndTime;
}

void GPRZMakeServiceAreaAnalysisLayer::LayerConfigurationHook(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZServiceAreaSolver>();
  // A second interface of the same solver: the hierarchy is set there, while the shapes are set on
  // the service area interface.
  const auto definition = SolverAs<IRZSolverDefinition>();
  gp::Parameter& direction = parameters[kDirection];
  // A layer made without a direction has all the settings of a new solver.
  if (direction.IsEmpty()) return;
  CheckSetting(direction, solver->put_TravelDirection(RequireChoice(direction, kFacilityDirectionKeywords)));
  // Without cutoffs the layer keeps the breaks that its context was made with, those of the impedance's unit.
  gp::Parameter& cutoffs = parameters[kCutoffs];
  // The test is on the parsed numbers, not on the parameter, so a list without one readable number
  // also leaves the breaks alone.
  if (const std::vector<double> values = Cutoffs(cutoffs); !values.empty()) {
    CheckSetting(cutoffs, solver->put_DefaultBreaks(Make<DoubleArray>(values).get()));
  }
  SetOutputGeometry(parameters[kOutputType], parameters[kPolygonDetail], *solver, *definition);
  SetGeometryAtOverlaps(parameters[kGeometryAtOverlaps], *solver);
  // Disks and rings are of polygons: lines are always cut where they cross a cutoff.
  const bool rings = !EqualsNoCase(parameters[kGeometryAtCutoffs].Text(), L"DISKS");
  // With cutoffs 5 and 10, rings give the areas 0 to 5 and 5 to 10, while disks give 0 to 5 and 0
  // to 10. A text other than DISKS, an empty one included, means rings.
  CheckSetting(parameters[kGeometryAtCutoffs], solver->put_SplitPolygonsAtBreaks(rings));
  CheckSetting(parameters[kGeometryAtCutoffs], solver->put_SplitLinesAtBreaks(true));
  // The sources excluded below are taken whether or not there is a distance to trim by.
  SetPolygonTrim(parameters[kTrimDistance], *solver);
  gp::Parameter& excluded = parameters[kExcludedSources];
  // Written even when the list is empty, so that it replaces whatever exclusions the solver held
  // before.
  CheckSetting(excluded, solver->put_ExcludeSourcesFromPolygons(Make<StringArray>(excluded.List()).get()));
  // Set whatever the output type is; the setting concerns lines, and no parameter of this tool
  // controls it.
  CheckSetting(parameters[kOutputType], solver->put_IncludeSourceInformationOnLines(true));
}

void GPRZMakeServiceAreaAnalysisLayer::UpdateOwnParameters(gp::Parameters& parameters,
                                                           const NetworkDescription* network) {
  // Returning before the remembered texts are updated matters: the first call that does have a
  // network then still sees it as new and fills in the defaults.
  if (!network) return;
  const std::wstring source = parameters[kNetwork].Text();
  const std::wstring mode = parameters[kTravelMode].Text();
  // Compared with the texts of the last call that had a network. Both flags must be taken before
  // the members are overwritten, and a change is therefore acted on in a single call.
  const bool new_network = source != network_seen_;
  const bool new_mode = mode != travel_mode_seen_;
  network_seen_ = source;
  travel_mode_seen_ = mode;

  gp::Parameter& cutoffs = parameters[kCutoffs];
  // Defaults follow the impedance until the user edits the list. If a mode measured in minutes
  // gives way to one in meters, 5 10 15 becomes 1000 2000 5000; an altered list stays as typed.
  if (!cutoffs.altered && (cutoffs.IsEmpty() || new_network || new_mode)) SetDefaultCutoffs(cutoffs, *network);

  // Every data source here makes lines; a routing service is not asked which outputs its task takes.
  SetOutputTypeDomain(parameters[kOutputType], true);
  // Detail, rings or disks, trimming and excluded sources are properties of polygons, so this one
  // flag switches all of them. The choice at overlaps stays enabled, because it governs lines too,
  // but loses DISSOLVE.
  const bool lines_only = EqualsNoCase(parameters[kOutputType].Text(), L"LINES");
  parameters[kPolygonDetail].enabled = !lines_only;
  parameters[kGeometryAtOverlaps].enabled = true;
  parameters[kGeometryAtCutoffs].enabled = !lines_only;
  parameters[kTrimDistance].enabled = !lines_only;
  SetGeometryAtOverlapsDomain(parameters[kGeometryAtOverlaps], !lines_only);
  // Accumulated costs are of use on lines, so the choice is closed while the output is polygons
  // alone.
  parameters[kAccumulate].enabled = !EqualsNoCase(parameters[kOutputType].Text(), L"POLYGONS");

  // A new network offers its own edge sources, and proposes to leave out those that are entered only at their stops.
  gp::Parameter& excluded = parameters[kExcludedSources];
  if (new_network) {
    // The domain is rebuilt only for a new network. Later calls rely on its keywords still being
    // there when the excluded sources are enabled below.
    excluded.domain.keywords = ListPolygonSourceNames(*network);
    // The proposal replaces the list as a whole. When there is nothing to propose, the list keeps
    // what it had.
    if (const std::vector<std::wstring> proposed = CollectLocatorSourceNames(network->schema()); !proposed.empty()) {
      excluded.List() = proposed;
    }
  }
  // With a single edge source, leaving it out would leave nothing to draw polygons from, so at
  // least two are needed before the choice opens.
  excluded.enabled = !lines_only && excluded.domain.keywords.size() >= 2;
}

// Refills the list from the impedance that the solver holds at this moment. It must therefore run
// after the travel mode has been applied to the solver; otherwise the breaks would be in the
// previous mode's unit.
void GPRZMakeServiceAreaAnalysisLayer::SetDefaultCutoffs(gp::Parameter& cutoffs, const NetworkDescription& network) {
  // The solver has taken the travel mode's impedance, or kept its own where the network has no such mode.
  const std::wstring impedance = Get(SolverAs<IRZSolverDefinition>(), &IRZSolverDefinition::get_ImpedanceAttributeName);
  // A reference to the parameter's own list, so clearing and filling it changes the parameter
  // directly. If no default is found, the list ends up empty.
  std::vector<std::wstring>& values = cutoffs.List();
  values.clear();
  // DefaultBreakValues answers a single blank when there is no impedance. Trimming and the test
  // for empty items turn that into no values.
  for (const std::wstring& item : Split(Trim(DefaultBreakValues(network, impedance)), L' ')) {
    if (!item.empty()) values.push_back(item);
  }
}

void GPRZMakeServiceAreaAnalysisLayer::CheckOwnParameters(gp::Parameters& parameters) {
  gp::Parameter& cutoffs = parameters[kCutoffs];
  // One message is enough, so the loop stops at the first value that is zero or less. Texts that
  // are not numbers do not reach it, since Cutoffs drops them.
  for (const double value : Cutoffs(cutoffs)) {
    if (value <= 0) {
      cutoffs.SetError(gp::msg::kBreakValueNotPositive);
      break;
    }
  }
  gp::Parameter& trim = parameters[kTrimDistance];
  const std::optional<gp::LinearUnit> distance = trim.Distance();
  // Nothing below applies without a distance. The cutoffs have been checked by now, so the early
  // return does not skip them.
  if (!distance) return;
  // A routing service takes the trim distance in four units only.
  constexpr Units kServiceTrimUnits[] = {Units::kFeet, Units::kMeters, Units::kMiles, Units::kKilometers};
  // The unit is restricted only when the network is given as an address; a network dataset may be
  // combined with other units such as yards.
  if (IsUrlValue(parameters[kNetwork]) &&
      std::ranges::find(kServiceTrimUnits, distance->units) == std::end(kServiceTrimUnits)) {
    std::vector<std::wstring> names;
    for (const Units units : kServiceTrimUnits) names.emplace_back(KeywordOf(UnitNames, units));
    // The message lists the accepted unit names, taken from the same array as the test, so the two
    // agree if the array changes.
    trim.SetError(gp::msg::kNotInDomain, Join(names, L" | "));
  }
  // Applies to datasets and services alike; zero is refused together with negative distances.
  if (distance->distance <= 0) trim.SetError(gp::msg::kSearchLimitNotPositive);
}

namespace {

// Used for reading the value. What is offered comes from PolygonTypes instead, because that list
// depends on the hierarchy.
constexpr Keyword<OutputPolygonType> kPolygonTypeKeywords[] = {
    {L"NO_POLYS", OutputPolygonType::kNone},
    {L"SIMPLE_POLYS", OutputPolygonType::kSimplified},
    {L"DETAILED_POLYS", OutputPolygonType::kDetailed},
};
// This table also supplies the parameter's domain, so a new row is both offered and understood.
constexpr Keyword<OutputLineType> kLineTypeKeywords[] = {
    {L"NO_LINES", OutputLineType::kNone},
    {L"TRUE_LINES", OutputLineType::kTrueShape},
    {L"TRUE_LINES_WITH_MEASURES", OutputLineType::kTrueShapeWithMeasure},
};

// Switches made here start as true. UpdateOwnParameters later turns the trimming switch off where
// the hierarchy rules it out.
gp::Parameter Switch(std::wstring_view name, std::wstring_view display_name, std::wstring on, std::wstring off,
                     std::wstring_view category) {
  return {name, display_name, gp::BooleanType(), gp::kOptional, L"true", gp::MakeBooleanDomain(on, off), category};
}

/// The blank-separated items of a text, without empty ones.
std::vector<std::wstring> BreakItems(std::wstring_view text) {
  std::vector<std::wstring> items;
  // Two blanks in a row produce an empty item, which the test drops: "5  10" gives "5" and "10".
  // The items are copies and do not depend on the text passed in.
  for (const std::wstring& item : Split(text, L' ')) {
    if (const std::wstring_view trimmed = Trim(item); !trimmed.empty()) items.emplace_back(trimmed);
  }
  return items;
}

/// A break is a finite number, as the value of a Double parameter is: "nan" and "inf" are no breaks.
std::optional<double> ParseBreak(std::wstring_view item) {
  const std::optional<double> value = ParseDouble(item);
  // The parser may accept words such as "nan", and those would slip through a test for zero or
  // less, since comparisons with them are false. Hence the check for a finite number at the
  // source.
  return value && std::isfinite(*value) ? value : std::nullopt;
}

/// The polygon types offered: detailed ones only without the hierarchy.
gp::Domain PolygonTypes(bool detailed) {
  // NO_POLYS stays on both lists, so polygons can be turned off with or without the hierarchy.
  return detailed ? gp::Keywords({L"SIMPLE_POLYS", L"DETAILED_POLYS", L"NO_POLYS"})
                  : gp::Keywords({L"SIMPLE_POLYS", L"NO_POLYS"});
}

/// Breaks in the order typed; validation sorts them. Without any the layer keeps those of its impedance's unit.
void SetDefaultBreaks(gp::Parameter& breaks, IRZServiceAreaSolver& solver) {
  std::vector<double> values;
  for (const std::wstring& item : BreakItems(breaks.Text())) {
    const std::optional<double> value = ParseBreak(item);
    // The failure code has to end the configuration here, because the next line reads the value
    // without another test. One bad item thus keeps the whole list from the solver.
    if (!value || *value <= 0) CheckSetting(breaks, E_FAIL);
    values.push_back(*value);
  }
  if (!values.empty()) CheckSetting(breaks, solver.put_DefaultBreaks(Make<DoubleArray>(values).get()));
}

/// Simple or detailed polygons, merged or overlapping, as rings or disks.
void SetPolygonKind(gp::Parameter& polygons, gp::Parameter& merge, gp::Parameter& nesting,
                    IRZServiceAreaSolver& solver) {
  // The default is written into the parameter itself, so that the lookup below finds a keyword and
  // messages refer to a filled value.
  if (polygons.IsEmpty()) polygons.SetText(L"SIMPLE_POLYS");
  const std::optional<OutputPolygonType> polygon_type = polygons.Choice(kPolygonTypeKeywords);
  // Reached with a word that is not in the table. CheckSetting must not come back from this, as
  // the type is dereferenced next.
  if (!polygon_type) CheckSetting(polygons, E_UNEXPECTED);
  CheckSetting(polygons, solver.put_OutputPolygons(*polygon_type));
  const std::wstring merging = merge.IsEmpty() ? L"MERGE" : merge.Text();
  // Three words become two switches: MERGE gives merge true and overlap false, NO_MERGE gives
  // false and true, and NO_OVERLAP gives false and false, so areas are neither joined nor laid
  // over each other.
  CheckSetting(merge, solver.put_MergeSimilarPolygonRanges(EqualsNoCase(merging, L"MERGE")));
  CheckSetting(merge, solver.put_OverlapPolygons(EqualsNoCase(merging, L"NO_MERGE")));
  const std::wstring nest = nesting.IsEmpty() ? L"RINGS" : nesting.Text();
  // Checked before the setter because the comparison there would quietly take an unknown word for
  // DISKS.
  if (!EqualsNoCase(nest, L"RINGS") && !EqualsNoCase(nest, L"DISKS")) CheckSetting(nesting, E_FAIL);
  CheckSetting(nesting, solver.put_SplitPolygonsAtBreaks(EqualsNoCase(nest, L"RINGS")));
}

/// The sources that polygons leave out, by the names given, quotes and blanks around them dropped.
void SetExcludedSources(gp::Parameter& excluded, IRZServiceAreaSolver& solver) {
  std::vector<std::wstring> sources;
  // Taken by value: the quotes are removed from a copy, and the parameter keeps the names as they
  // were given.
  for (std::wstring item : excluded.List()) {
    // Quotes become blanks so that one trim removes both: 'Main Roads' in quotes turns into the
    // bare name, and the blank inside it stays.
    std::ranges::replace(item, L'\'', L' ');
    if (const std::wstring_view name = Trim(item); !name.empty()) sources.emplace_back(name);
  }
  CheckSetting(excluded, solver.put_ExcludeSourcesFromPolygons(Make<StringArray>(sources).get()));
}

/// Whether outer polygons are trimmed, and then by how far.
void SetTrimByValue(bool trim, gp::Parameter& value, IRZServiceAreaSolver& solver) {
  solver.put_TrimOuterPolygon(trim);
  // The distance is read only while trimming is on, so an empty or unreadable one does no harm
  // when it is off.
  if (trim) {
    const std::optional<gp::LinearUnit> distance = value.Distance();
    // Trimming without a distance is a failure here, not a reason to fall back on the solver's
    // own, and the lines below depend on the distance being present.
    if (value.Text().empty() || !distance) CheckSetting(value, E_FAIL);
    CheckSetting(value, solver.put_TrimPolygonDistance(distance->distance));
    CheckSetting(value, solver.put_TrimPolygonDistanceUnits(distance->units));
  }
}

}  // namespace

std::optional<std::wstring> NormalizeBreakValues(gp::Parameter& breaks) {
  const std::wstring text = breaks.Text();
  // Must stay alive and unchanged until the end, because the pairs below hold views into these
  // strings.
  const std::vector<std::wstring> items = BreakItems(text);
  std::vector<std::pair<double, std::wstring_view>> values;
  for (const std::wstring& item : items) {
    const std::optional<double> value = ParseBreak(item);
    if (!value) {
      // The first bad item ends the work, so the message names that item and later ones are not
      // looked at.
      breaks.SetError(gp::msg::kBreakValueNotNumber, item);
      return std::nullopt;
    }
    if (*value <= 0) {
      breaks.SetError(gp::msg::kBreakValueNotPositive);
      return std::nullopt;
    }
    values.emplace_back(*value, item);
  }
  // One value or none needs no sorting, and the text comes back exactly as typed, with its blanks.
  if (values.size() < 2) return text;
  // Sorted by number and not by text, which would put 10 before 5. The sort is stable, so of equal
  // values the one typed first comes first, and its spelling survives.
  std::ranges::stable_sort(values, {}, &std::pair<double, std::wstring_view>::first);
  std::wstring normalized;
  for (size_t k = 0; k < values.size(); ++k) {
    // The neighbour in the sorted list is compared, whether or not it was itself skipped, so a run
    // of three equal values also shrinks to one.
    if (k > 0 && values[k].first == values[k - 1].first) continue;
    if (!normalized.empty()) normalized += L' ';
    // The item's own text is appended, not a number formatted anew, so 0.50 stays 0.50.
    normalized += values[k].second;
  }
  return normalized;
}

// Gives three blank-separated breaks in the impedance's unit, a single blank when no impedance is
// named, and an empty text when the network has no cost attribute of that name.
std::wstring DefaultBreakValues(const NetworkDescription& network, std::wstring_view impedance) {
  if (impedance.empty()) return L" ";
  const auto attribute = std::ranges::find_if(network.schema().attributes, [&](const NetworkAttribute& attribute) {
    // The usage is tested as well as the name, so a restriction or other attribute with the same
    // name does not count.
    return attribute.usage == AttributeUsage::kCost && EqualsNoCase(attribute.name, impedance);
  });
  if (attribute == network.schema().attributes.end()) return {};
  // The breaks are alike across units. Inches, feet and yards give 1, 2 and 5 miles (5280, 10560,
  // 26400 feet), metric units 1, 2 and 5 kilometers, and time units 5, 10 and 15 minutes (300,
  // 600, 900 seconds). A new unit should keep to its group.
  switch (attribute->units) {
    case Units::kInches:
      return L"63360 126720 316800";
    case Units::kFeet:
      return L"5280 10560 26400";
    case Units::kYards:
      return L"1760 3520 8800";
    case Units::kMillimeters:
      return L"1000000 2000000 5000000";
    case Units::kCentimeters:
      return L"100000 200000 500000";
    case Units::kMeters:
      return L"1000 2000 5000";
    case Units::kDecimalDegrees:
      return L"0.01 0.02 0.05";
    case Units::kDecimeters:
      return L"10000 20000 50000";
    case Units::kSeconds:
      return L"300 600 900";
    case Units::kMinutes:
      return L"5 10 15";
    case Units::kHours:
      return L"0.083333 0.166666 0.25";
    case Units::kDays:
      return L"0.003472222 0.006944444 0.0104167";
    // Miles and kilometers land here, where 1 2 5 fits the pattern above, and so do units without
    // a case of their own.
    default:
      return L"1 2 5";
  }
}

// Detailed polygons are offered at first, as the hierarchy is not yet known. UpdateOwnParameters
// replaces that domain once a network has been described.
gp::Parameters GPRZCreateServiceAreaLayer::ParameterInfo() const {
  return {
      MakeInNetworkDatasetParameter(),
      MakeOutNetworkAnalysisLayerNameParameter(),
      MakeImpedanceAttributeParameter(),
      MakeTravelFromToParameter(TravelDirection::kFromFacility),
      {kBreaks, Message::DefaultBreakValuesParameter, gp::StringType(), gp::kOptional},
      {kPolygonType, Message::PolygonTypeParameter, gp::StringType(), gp::kOptional, L"SIMPLE_POLYS",
       PolygonTypes(true), Message::PolygonOptionsCategory},
      {kMerge, Message::MergeSimilarRangesParameter, gp::StringType(), gp::kOptional, L"NO_MERGE",
       gp::Keywords({L"NO_MERGE", L"NO_OVERLAP", L"MERGE"}), Message::PolygonOptionsCategory},
      {kNesting, Message::PolygonNestParameter, gp::StringType(), gp::kOptional, L"RINGS",
       gp::Keywords({L"RINGS", L"DISKS"}), Message::PolygonOptionsCategory},
      {kLineType, Message::LineTypeParameter, gp::StringType(), gp::kOptional, L"NO_LINES",
       gp::KeywordsOf(kLineTypeKeywords), Message::LineOptionsCategory},
      Switch(kOverlap, Message::OverlapLinesParameter, L"OVERLAP", L"NON_OVERLAP", Message::LineOptionsCategory),
      Switch(kSplit, Message::SplitLinesParameter, L"SPLIT", L"NO_SPLIT", Message::LineOptionsCategory),
      {kExcludedSources,
       Message::ExcludedSourceNameParameter,
       gp::MultiValueType(gp::StringType()),
       gp::kOptional,
       {},
       {},
       Message::PolygonOptionsCategory},
      Accumulators(),
      UTurns(),
      Restrictions(),
      Switch(kPolygonTrim, Message::TrimPolygonsParameter, L"TRIM_POLYS", L"NO_TRIM_POLYS",
             Message::PolygonOptionsCategory),
      {kTrimValue,
       Message::PolygonTrimParameter,
       gp::LinearUnitType(),
       gp::kOptional,
       L"100 Meters",
       {},
       Message::PolygonOptionsCategory},
      Switch(kSourceFields, Message::LinesSourceFieldsParameter, L"LINES_SOURCE_FIELDS", L"NO_LINES_SOURCE_FIELDS",
             Message::LineOptionsCategory),
      Hierarchy(),
      {kTimeOfDay, Message::TimeOfDayParameter, gp::DateType(), gp::kOptional},
      OutputLayer(),
  };
}

void GPRZCreateServiceAreaLayer::ConfigureLayer(gp::Parameters& parameters) {
  const auto solver = SolverAs<IRZServiceAreaSolver>();
  gp::Parameter& direction = parameters[kDirection];
  // Kept in a variable because it is needed twice: for the direction itself and, at the end, to
  // decide whether the time of day starts or ends the travel.
  const TravelDirection travel = RequireChoice(direction, kTravelFromToKeywords);
  CheckSetting(direction, solver->put_TravelDirection(travel));
  SetDefaultBreaks(parameters[kBreaks], *solver);

  SetPolygonKind(parameters[kPolygonType], parameters[kMerge], parameters[kNesting], *solver);
  gp::Parameter& lines = parameters[kLineType];
  // An empty choice is filled in first, since RequireChoice needs a keyword to find.
  if (lines.IsEmpty()) lines.SetText(L"NO_LINES");
  CheckSetting(lines, solver->put_OutputLines(RequireChoice(lines, kLineTypeKeywords)));
  solver->put_OverlapLines(parameters[kOverlap].Bool());
  solver->put_SplitLinesAtBreaks(parameters[kSplit].Bool());

  SetExcludedSources(parameters[kExcludedSources], *solver);
  SetTrimByValue(parameters[kPolygonTrim].Bool(), parameters[kTrimValue], *solver);
  solver->put_IncludeSourceInformationOnLines(parameters[kSourceFields].Bool());
  // With travel from the facilities the time is when it starts; in the other direction it is when
  // it ends. Passing the wrong usage would shift the hours that the analysis covers.
  ApplyTimeOfDay(parameters[kTimeOfDay],
                 travel == TravelDirection::kFromFacility ? TimeOfDayUsage::kStartTime : TimeOfDayUsage::kEndTime,
                 *SolverAs<IRZTimeAwareSolverSettings>());
}

void GPRZCreateServiceAreaLayer::UpdateOwnParameters(gp::Parameters& parameters, const NetworkDescription* network) {
  gp::Parameter& trim = parameters[kPolygonTrim];
  // Done before the test for a network, so that the distance follows its switch even while no
  // network is given.
  parameters[kTrimValue].enabled = trim.Bool();
  if (!network) return;

  // A new network offers its own edge sources.
  const std::wstring name = parameters[kNetwork].Text();
  // Remembered between calls, so that the steps for a new network do not undo the user's choices
  // at each later edit.
  const bool changed = name != sources_of_;
  if (changed) {
    sources_of_ = name;
    gp::Parameter& excluded = parameters[kExcludedSources];
    // The old choices name sources of another network, but they are cleared only if this call may
    // change values. The domain is rebuilt in either case.
    if (UpdatesValues()) excluded.Clear();
    excluded.domain.keywords.clear();
    for (const NetworkSource& source : network->schema().sources) {
      if (source.type == NetworkSourceType::kEdgeFeature) excluded.domain.keywords.push_back(source.name);
    }
  }

  gp::Parameter& breaks = parameters[kBreaks];
  // Only an empty text is given defaults. Once filled, the breaks are no longer replaced when the
  // impedance changes, just put in order.
  if (breaks.Text().empty()) {
    breaks.SetText(DefaultBreakValues(*network, parameters[kImpedance].Text()));
  } else {
    // Errors go to a copy. While the user is typing, a text such as "5 x" is left as it stands,
    // and CheckOwnParameters reports it later on the real parameter.
    gp::Parameter scratch = breaks;
    if (const std::optional<std::wstring> normalized = NormalizeBreakValues(scratch)) breaks.SetText(*normalized);
  }

  // Here an empty choice counts as using the hierarchy, so the options that exclude it start
  // closed.
  const bool hierarchy = parameters[kHierarchy].IsEmpty() || parameters[kHierarchy].Bool();
  gp::Parameter& polygon_type = parameters[kPolygonType];
  polygon_type.domain = PolygonTypes(!hierarchy);
  if (polygon_type.IsEmpty()) polygon_type.SetText(L"SIMPLE_POLYS");
  const bool polygons = !EqualsNoCase(polygon_type.Text(), L"NO_POLYS");
  const bool trimming = !hierarchy && polygons;
  // The trimming switch is declared as true, which would clash with the hierarchy at once. It is
  // turned off only when the network is new; a true set afterwards is the user's and is kept for
  // validation to report.
  if (!trimming && changed) trim.Set(Variant(false));
  trim.enabled = trimming;
  // Comes after the reset above, so that the distance closes together with a switch that has just
  // been turned off.
  parameters[kTrimValue].enabled = trimming && trim.Bool();
  parameters[kMerge].enabled = parameters[kNesting].enabled = polygons;

  gp::Parameter& lines = parameters[kLineType];
  if (lines.IsEmpty()) lines.SetText(L"NO_LINES");
  lines.enabled = !hierarchy;
  const bool with_lines = !EqualsNoCase(lines.Text(), L"NO_LINES");
  // Overlap, splitting and source fields describe lines, so they open with a line type other than
  // NO_LINES.
  for (const std::wstring_view option : {kOverlap, kSplit, kSourceFields}) parameters[option].enabled = with_lines;
  // What the hierarchy rules out stays open while it is chosen, so that the message shows where.
  if (hierarchy) {
    if (trim.Bool()) trim.enabled = true;
    // For instance, TRUE_LINES chosen together with the hierarchy: the parameter was disabled
    // above, is opened again here, and CheckOwnParameters puts its error there.
    if (with_lines) lines.enabled = true;
  }
}

void GPRZCreateServiceAreaLayer::CheckOwnParameters(gp::Parameters& parameters) {
  // Called for the errors it sets on the real parameter; the returned text is not needed. Empty
  // breaks are passed over, since the layer then keeps its own.
  if (!parameters[kBreaks].Text().empty()) NormalizeBreakValues(parameters[kBreaks]);
  gp::Parameter& time = parameters[kTimeOfDay];
  if (!time.IsEmpty() && IsTimeOfDayOutOfRange(time)) time.SetError(gp::msg::kDateOutOfRange, kTimesOfDayInRange);
  // Left empty, the hierarchy is the network's: none while no network is given, which disables the choice.
  const gp::Parameter& use_hierarchy = parameters[kHierarchy];
  const bool hierarchy = use_hierarchy.IsEmpty() ? use_hierarchy.enabled : use_hierarchy.Bool();
  if (hierarchy) {
    // The value may still be DETAILED_POLYS although the domain no longer offers it, because
    // changing the domain does not change the value.
    if (EqualsNoCase(parameters[kPolygonType].Text(), L"DETAILED_POLYS")) {
      parameters[kPolygonType].SetError(gp::msg::kNotWithHierarchy, std::wstring(L"DETAILED_POLYS"));
    }
    if (parameters[kPolygonTrim].Bool())
      parameters[kPolygonTrim].SetError(gp::msg::kNotWithHierarchy, std::wstring(L"TRIM_POLYS"));
    if (const std::wstring lines = parameters[kLineType].Text(); !lines.empty() && !EqualsNoCase(lines, L"NO_LINES")) {
      // The word given is put into the message, as two different line types can lead here.
      parameters[kLineType].SetError(gp::msg::kNotWithHierarchy, lines);
    }
  }
  // Stands outside the hierarchy block, so the distance is checked whenever trimming is on. A
  // missing distance gets no message here; SetTrimByValue fails on it when the layer is
  // configured.
  if (parameters[kPolygonTrim].Bool()) {
    const std::optional<gp::LinearUnit> distance = parameters[kTrimValue].Distance();
    if (distance && distance->distance <= 0) {
      parameters[kTrimValue].SetError(gp::msg::kTrimDistanceNotPositive, std::wstring(L"TRIM_POLYS"));
    }
  }
}

}  // namespace kovu
