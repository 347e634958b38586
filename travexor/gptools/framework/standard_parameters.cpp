/*
 * Builds the descriptions of parameters that tools have in common: name, label, type, usage,
 * initial value, allowed keywords and category. Each function returns a new object by value, so a
 * tool can change its own without affecting another. Choice, NameList and TimeZoneChoice hold the
 * patterns that recur. Keywords that other code must translate back into enum values are taken
 * from the shared keyword tables, which keeps the offered words and the understood words the same.
 */
#include "travexor/gptools/framework/standard_parameters.h"

#include "travexor/gptools/framework/hierarchy_settings.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/helpers/solver_keywords.h"

namespace kovu {
namespace {

using gp::kOptional;
using gp::kRequired;
using gp::StringType;

// The braces fill gp::Parameter by position, with the initial text before the domain. Nothing here
// checks that `initial` is among the keywords of `domain`, so callers must pass one that is.
gp::Parameter Choice(std::wstring_view name, std::wstring_view display_name, std::wstring_view initial,
                     gp::Domain domain, std::wstring_view category = {}) {
  return {name, display_name, StringType(), kOptional, std::wstring(initial), std::move(domain), category};
}

// The two empty braces stand for the initial value and the domain: the list starts empty, and a
// tool adds the names to choose from later.
gp::Parameter NameList(std::wstring_view name, std::wstring_view display_name, std::wstring_view category = {}) {
  return {name, display_name, gp::MultiValueType(StringType()), kOptional, {}, {}, category};
}

// "UTC" must keep this spelling, since the solver settings compare the text with it and take
// anything else as local time.
gp::Parameter TimeZoneChoice(std::wstring_view name, std::wstring_view display_name, std::wstring_view category) {
  return Choice(name, display_name, L"LOCAL_TIME_AT_LOCATIONS", gp::Keywords({L"UTC", L"LOCAL_TIME_AT_LOCATIONS"}),
                category);
}

}  // namespace

gp::Parameter MakeInNetworkDatasetParameter() {
  return {L"in_network_dataset", Message::InputAnalysisNetworkParameter, gp::NetworkDatasetLayerType()};
}

// Accepts a layer or plain text, so a network can also be given by its path.
gp::Parameter MakeNetworkDataSourceParameter() {
  return {L"network_data_source", Message::NetworkDataSourceParameter,
          gp::CompositeType({gp::NetworkDatasetLayerType(), StringType()})};
}

gp::Parameter MakeOutNetworkAnalysisLayerNameParameter() {
  return {.name = L"out_network_analysis_layer",
          .display_name = Message::OutputLayerNameParameter,
          .type = StringType(),
          .note = Message::OutputLayerNameNote};
}

// Derived, so the tool supplies the value as a result and the user does not enter it.
gp::Parameter MakeOutNetworkAnalysisLayerParameter() {
  return {L"out_network_analysis_layer", Message::NetworkAnalysisLayerParameter, Make<GPRZLayerType>(), gp::kDerived};
}

gp::Parameter MakeOutputLayerParameter() {
  return {L"output_layer", Message::OutputLayer, gp::NetworkDatasetLayerType(), gp::kRequiredOutput};
}

gp::Parameter MakeLayerNameParameter() { return {L"layer_name", Message::LayerNameParameter, StringType(), kOptional}; }

// Starts without a date. When ApplySolverParameters meets it empty, it sets the usage of the time
// but no time.
gp::Parameter MakeTimeOfDayParameter() {
  return {L"time_of_day", Message::TimeOfDayParameter, gp::DateType(), kOptional, {}, {}, Message::TimeOfDayCategory};
}

gp::Parameter MakeTimeOfDayUsageParameter() {
  return Choice(L"time_of_day_usage", Message::TimeOfDayUsageParameter, L"START_TIME",
                gp::Keywords({L"START_TIME", L"END_TIME"}), Message::TimeOfDayCategory);
}

gp::Parameter MakeTimeZoneParameter() {
  return TimeZoneChoice(L"time_zone", Message::TimeZoneParameter, Message::TimeOfDayCategory);
}

gp::Parameter MakeTimeZoneForTimeFieldsParameter(std::wstring_view category) {
  return TimeZoneChoice(L"time_zone_for_time_fields", Message::TimeZoneForTimeFieldsParameter, category);
}

gp::Parameter MakeTravelModeParameter() {
  return {L"travel_mode", Message::TravelModeParameter, StringType(), kOptional};
}

gp::Parameter MakeImpedanceAttributeParameter() {
  return {.name = L"impedance_attribute",
          .display_name = Message::ImpedanceAttributeParameter,
          .type = StringType(),
          .note = Message::ImpedanceAttributeNote};
}

gp::Parameter MakeAccumulateAttributeNameParameter() {
  return NameList(L"accumulate_attribute_name", Message::AccumulatorsParameter);
}

// The same kind of list as accumulate_attribute_name, but under another name and in a category of
// its own.
gp::Parameter MakeAccumulateAttributesParameter() {
  return NameList(L"accumulate_attributes", Message::AccumulateAttributesParameter,
                  Message::AccumulateAttributesCategory);
}

gp::Parameter MakeRestrictionAttributeNameParameter() {
  return NameList(L"restriction_attribute_name", Message::RestrictionsParameter);
}

gp::Parameter MakeUTurnPolicyParameter() {
  gp::Domain domain = gp::KeywordsOf(kUTurnKeywords);
  // The default is listed first.
  std::swap(domain.keywords[0], domain.keywords[1]);
  return Choice(L"UTurn_policy", Message::UTurnPolicyParameter, L"ALLOW_UTURNS", domain);
}

// The word for true comes first in the domain. There is no initial value, so a tool that wants one
// has to set it.
gp::Parameter MakeHierarchyParameter() {
  return {L"hierarchy",
          Message::UseHierarchyParameter,
          gp::BooleanType(),
          kOptional,
          {},
          gp::MakeBooleanDomain(L"USE_HIERARCHY", L"NO_HIERARCHY")};
}

// Left empty, it makes ApplySolverParameters take the ranges from the network.
gp::Parameter MakeHierarchySettingsParameter() {
  return {L"hierarchy_settings", Message::HierarchySettingsParameter, Make<GPRZHierarchySettingsType>(), kOptional};
}

gp::Parameter MakeIgnoreInvalidLocationsParameter(InvalidLocations initial) {
  gp::Parameter parameter = Choice(L"ignore_invalid_locations", Message::IgnoreInvalidLocationsParameter,
                                   initial == InvalidLocations::kSkip ? L"SKIP" : L"HALT",
                                   gp::MakeBooleanDomain(L"SKIP", L"HALT"), Message::LocationsCategory);
  // Choice makes a text parameter, so the type is replaced afterwards. The initial word is one of
  // the domain's two, and "SKIP" is the one for true, which matches the solver setting that is
  // read from it as a Boolean.
  parameter.type = gp::BooleanType();
  return parameter;
}

gp::Parameter MakeLineShapeParameter(LineShapes offered) {
  gp::Domain domain = gp::Keywords({L"NO_LINES", L"STRAIGHT_LINES"});
  if (offered == LineShapes::kAlongNetwork) domain.keywords.push_back(L"ALONG_NETWORK");
  // The initial value is whatever keyword stands last: "STRAIGHT_LINES" for kStraight,
  // "ALONG_NETWORK" for kAlongNetwork. A keyword appended after these would therefore also become
  // the default.
  return Choice(L"line_shape", Message::LineShapeParameter, domain.keywords.back(), domain,
                Message::OutputGeometryCategory);
}

gp::Parameter MakeCutoffParameter() {
  gp::Parameter parameter{L"cutoff", Message::CutoffParameter, gp::DoubleType(), kOptional};
  parameter.note = Message::CutoffNote;
  return parameter;
}

gp::Parameter MakeCutoffsParameter() {
  return {L"cutoffs", Message::CutoffsParameter, gp::MultiValueType(gp::DoubleType()), kOptional};
}

// The initial word comes from the same table as the domain, so the two cannot drift apart.
gp::Parameter MakeTravelFromToParameter(TravelDirection initial) {
  return Choice(L"travel_from_to", Message::TravelFromToParameter, KeywordOf(kTravelFromToKeywords, initial),
                gp::KeywordsOf(kTravelFromToKeywords));
}

// Takes the same enum as travel_from_to but words it with kFacilityDirectionKeywords, so its text
// must be read back with that table.
gp::Parameter MakeTravelDirectionParameter(TravelDirection initial) {
  return Choice(L"travel_direction", Message::TravelDirectionParameter, KeywordOf(kFacilityDirectionKeywords, initial),
                gp::KeywordsOf(kFacilityDirectionKeywords));
}

// "Minutes" is filled in whatever the usage, so even a required parameter starts with a value.
gp::Parameter MakeTimeUnitsParameter(gp::Usage usage) {
  return {L"time_units", Message::TimeUnitsParameter,
          StringType(),  usage,
          L"Minutes",    gp::Keywords({L"Minutes", L"Seconds", L"Hours", L"Days"})};
}

gp::Parameter MakeDistanceUnitsParameter(gp::Usage usage, DistanceUnitChoice offered) {
  std::vector<std::wstring> units{L"Miles", L"Kilometers", L"Feet", L"Yards", L"Meters"};
  // The small units go in before the nautical mile, which stays last in both cases: kAll offers 5
  // + 4 + 1 = 10 units, kWithoutSmallUnits 5 + 1 = 6.
  if (offered == DistanceUnitChoice::kAll)
    units.insert(units.end(), {L"Inches", L"Centimeters", L"Millimeters", L"Decimeters"});
  units.push_back(L"NauticalMiles");
  return {L"distance_units", Message::DistanceUnitsParameter, StringType(), usage, L"Miles", gp::Keywords(units)};
}

// Shares its keywords and its initial "Medium" with excess_transit_factor, so a change to
// kPenaltyFactorKeywords affects both.
gp::Parameter MakeTimeWindowFactorParameter() {
  return Choice(L"time_window_factor", Message::TimeWindowFactorParameter, L"Medium",
                gp::KeywordsOf(kPenaltyFactorKeywords));
}

gp::Parameter MakeExcessTransitFactorParameter() {
  return Choice(L"excess_transit_factor", Message::ExcessTransitFactorParameter, L"Medium",
                gp::KeywordsOf(kPenaltyFactorKeywords));
}

}  // namespace kovu
