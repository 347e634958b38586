/*
 * Builds a NetworkSchema from the XML of a network template, given as bytes or as a parsed node.
 * ReadNetwork runs the section readers in a fixed order, because later sections name what earlier
 * ones put into the schema: sources come first, attributes before time zones, travel modes and
 * directions. The live traffic sections are read before the attributes yet name one of them, so
 * their line numbers are kept and that name is checked once the attributes are in. Input that
 * breaks a rule ends the read with an error, and no partial schema is returned.
 */
#include <utility>

#include "platform/framework/json.h"
#include "platform/framework/number_text.h"
#include "platform/framework/time_zone.h"
#include "platform/network/live_feeds.h"
#include "platform/network/network_keywords.h"
#include "platform/network/template/element_reader.h"
#include "platform/network/template/vocabulary.h"

namespace kovu {
namespace network_template {
namespace {

// A slice of exactly 24 * 60 = 1440 minutes is still accepted; 1441 is not.
constexpr int32_t kLongestSliceMinutes = 24 * 60;

// A property without a value gets an empty text, and a repeated name is kept as a second entry.
void ReadProperties(Element& owner, NetworkProperties& properties) {
  owner.ForEach({L"Property"}, [&](Element& e) { properties.emplace_back(e.Text(L"name"), e.Text(L"value", {})); });
}

NetworkSource ReadSource(Element& e, const NameChecker& names) {
  NetworkSource source;
  // The result can be dereferenced unchecked because ReadSources asks ForEach only for the element
  // names in kSourceElements.
  source.type = *FindKeywordValue(kSourceElements, e.name());
  source.name = e.Text(L"name");
  // The system junction class skips the check of its table; ReadSources compares its name with the
  // one the schema expects instead.
  if (source.type != NetworkSourceType::kSystemJunction) names.Table(e, source.name);
  source.locatable = e.Word(L"locatable", kBooleans, true);
  // Captures the source by reference and uses its name as the table, so the name must be set
  // before the first call.
  const auto field = [&](std::wstring_view attribute) { return names.Field(e, source.name, e.Text(attribute, {})); };
  if (source.type == NetworkSourceType::kEdgeFeature) {
    source.edge_connectivity = e.Word(L"connectivity", kEdgeConnectivities, EdgeConnectivity::kEndpoints);
    // An edge source belongs to one connectivity group, a junction source to one or more. Both
    // fall back to group 1.
    source.groups = {e.PositiveInteger(L"group", 1)};
    source.from_elevation_field = field(L"fromElevation");
    source.to_elevation_field = field(L"toElevation");
  } else if (source.type == NetworkSourceType::kJunctionFeature) {
    source.junction_connectivity = e.Word(L"connectivity", kJunctionConnectivities, JunctionConnectivity::kHonor);
    source.groups = e.PositiveIntegers(L"groups", {1});
    // A junction has a single elevation field, which is kept in the "from" member; WriteSource
    // takes it from there again.
    source.from_elevation_field = field(L"elevation");
  }
  ReadProperties(e, source.properties);
  return source;
}

void ReadSources(Element& section, NetworkSchema& schema, const NameChecker& names) {
  section.ForEach(Element::WordsOf(kSourceElements), [&](Element& e) {
    NetworkSource source = ReadSource(e, names);
    // The new source is not in the schema yet, so a match can only be an earlier one.
    if (schema.FindSource(source.name)) e.Fail(Format(L"The source \"{}\" is listed twice.", source.name));
    // The build empties the system junction class, so no template may pass another class off as it.
    if ((source.type == NetworkSourceType::kSystemJunction) != EqualsNoCase(source.name, schema.SystemJunctionName())) {
      // Reached in both directions: a system junction source under another name, and a source of
      // another type under the reserved name.
      e.Fail(Format(L"The system junction source, and no other, is named \"{}\".", schema.SystemJunctionName()));
    }
    schema.sources.push_back(std::move(source));
  });
}

// Returns minutes after midnight, from 0 to 1439. For example 06:30 gives 6 * 60 + 30 = 390, and a
// missing attribute gives 0.
int32_t ReadTimeOfDay(Element& e, std::wstring_view attribute) {
  const std::wstring text = e.Text(attribute, L"00:00");
  const std::vector<std::wstring> parts = Split(text, L':');
  // A wrong number of parts and a part that is no integer both become -1, so the range check below
  // rejects them together with times such as 24:00.
  const int64_t hour = parts.size() == 2 ? ParseInteger(parts[0]).value_or(-1) : -1;
  const int64_t minute = parts.size() == 2 ? ParseInteger(parts[1]).value_or(-1) : -1;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) {
    e.Fail(Format(L"{}=\"{}\": expected a time such as 06:30.", attribute, text));
  }
  return static_cast<int32_t>(hour * 60 + minute);
}

LiveTrafficSource ReadLiveTraffic(Element& e, const NameChecker& names) {
  LiveTrafficSource live;
  live.join_table = names.Table(e, e.Text(L"table"));
  // The names of these columns are fixed, so they are only checked against the table and the
  // results are dropped.
  for (const wchar_t* field : {L"EdgeFCID", L"EdgeFID", L"EdgeFrmPos", L"EdgeToPos"})
    names.Field(e, live.join_table, field);
  live.tmc_field = names.Field(e, live.join_table, e.Text(L"tmcField"));
  live.folder = e.Text(L"folder");
  // Kept as plain text for now, since the attributes are read later; CheckLiveTrafficLength looks
  // it up then.
  live.length_attribute = e.Text(L"length");
  return live;
}

// Needs schema.live_traffic to be set and the attributes to be read. The line is passed in because
// the element is no longer at hand, and the error should still point to it.
void CheckLiveTrafficLength(const NetworkSchema& schema, int line) {
  const NetworkAttribute* length = schema.FindAttribute(schema.live_traffic->length_attribute);
  // The null test comes first because the other two use the attribute. A cost in minutes is
  // refused just like a missing name.
  if (!length || length->usage != AttributeUsage::kCost || !IsLengthUnit(length->units)) {
    throw TemplateError(line, Format(L"length=\"{}\": expected a cost attribute in units of length.",
                                     schema.live_traffic->length_attribute));
  }
}

/// The settings stay the text that was written, since the feeds' reader takes them as JSON. Only the attribute that
/// turns speeds into times is checked here, as the live traffic's length is.
std::wstring ReadLiveFeeds(Element& e) {
  std::wstring text = e.Content();
  // Text that is valid JSON but no object, such as a list or a number, is refused too.
  const std::optional<Json> settings = Json::TryParse(text);
  if (!settings || !settings->IsObject())
    e.Fail(L"<LiveTrafficFeeds> holds a JSON object such as {\"feedIds\": [\"city\"]}.");
  return text;
}

void CheckLiveFeedDistance(const NetworkSchema& schema, int line) {
  const std::wstring distance = LiveFeedDistanceAttribute(schema.live_feed_settings);
  // Settings that name no distance attribute leave nothing to check.
  if (distance.empty()) return;
  const NetworkAttribute* length = schema.FindAttribute(distance);
  if (!length || length->usage != AttributeUsage::kCost || !IsLengthUnit(length->units)) {
    throw TemplateError(line,
                        Format(L"\"distanceCost\": \"{}\": expected a cost attribute in units of length.", distance));
  }
}

HistoricalTraffic ReadTraffic(Element& section, const NameChecker& names) {
  HistoricalTraffic traffic;
  section.Optional(L"Profiles", [&](Element& e) {
    traffic.profile_table = names.Table(e, e.Text(L"table"));
    traffic.first_slice_field = names.Field(e, traffic.profile_table, e.Text(L"firstSlice"));
    traffic.last_slice_field = names.Field(e, traffic.profile_table, e.Text(L"lastSlice"));
    // Stored as minutes after midnight, the form that WriteTraffic turns back into hours and
    // minutes.
    traffic.first_slice_minute = ReadTimeOfDay(e, L"start");
    traffic.slice_minutes = e.PositiveInteger(L"sliceMinutes");
    if (traffic.slice_minutes > kLongestSliceMinutes) e.Fail(L"A time slice cannot be longer than a day.");
  });
  section.Optional(L"Join", [&](Element& e) {
    traffic.join_table = names.Table(e, e.Text(L"table"));
    for (const wchar_t* field : {L"EdgeFCID", L"EdgeFID", L"EdgeFrmPos", L"EdgeToPos"})
      names.Field(e, traffic.join_table, field);
    traffic.free_flow_minutes_field = names.Field(e, traffic.join_table, e.Text(L"freeFlowMinutes"));
    // The fields are added in the order of kDayNames, so index 0 is Sunday. WriteTraffic relies on
    // the same order.
    for (const std::wstring_view day : kDayNames) {
      traffic.day_profile_fields.push_back(names.Field(e, traffic.join_table, e.Text(day)));
    }
  });
  // A section that was absent leaves its table name empty, which is how a missing half is noticed
  // here.
  if (traffic.profile_table.empty() || traffic.join_table.empty())
    section.Fail(L"Expected both <Profiles> and <Join>.");
  return traffic;
}

// Zone names are looked up only if check_names is set, which ReadNetwork does when it has a
// catalog.
void ReadTimeZones(Element& section, NetworkSchema& schema, bool check_names) {
  schema.time_zone_attribute = ReadAttributeName(section, L"attribute", schema, true);
  if (schema.Attribute(schema.time_zone_attribute).data_type != AttributeDataType::kInteger) {
    section.Fail(L"The time zone attribute must be an integer descriptor.");
  }
  section.ForEach({L"Zone"}, [&](Element& e) {
    // Only the names are stored, so the position has to stand for the id. With two zones read, the
    // next one must have id 2 + 1 = 3; gaps, repeats and other orders fail.
    const size_t expected = schema.time_zones.size() + 1;
    if (static_cast<size_t>(e.PositiveInteger(L"id")) != expected) {
      e.Fail(Format(L"Zones are numbered in order from 1; expected id=\"{}\".", expected));
    }
    const std::wstring& name = schema.time_zones.emplace_back(e.Text(L"name"));
    if (check_names && !TimeZone::Find(name)) {
      e.Fail(Format(L"The time zone \"{}\" is unknown; expected a name such as \"Europe/Vaduz\".", name));
    }
  });
}

NetworkParameterValue ReadSetting(Element& e, const NetworkSchema& schema) {
  const NetworkAttribute& attribute = schema.Attribute(ReadAttributeName(e, L"attribute", schema, true));
  // Fail must not return when the parameter is missing, since the return statement below
  // dereferences the pointer.
  const AttributeParameter* parameter = attribute.FindParameter(e.Text(L"parameter"));
  if (!parameter)
    e.Fail(Format(L"The attribute \"{}\" has no parameter \"{}\".", attribute.name, e.Text(L"parameter")));
  // The names come from the attribute and parameter that were found, and the parameter itself
  // decides how the value is read.
  return {attribute.name, parameter->name, ReadParameterValue(e, *parameter, e.Find(L"value"))};
}

TravelModeSettings ReadTravelMode(Element& e, const NetworkSchema& schema) {
  TravelModeSettings mode;
  mode.name = e.Text(L"name");
  // ReadTravelModes appends the mode only after this function returns, so the lookup sees earlier
  // modes only.
  if (schema.FindTravelMode(mode.name)) e.Fail(Format(L"The travel mode \"{}\" is listed twice.", mode.name));
  mode.type = e.Text(L"type", mode.type);
  for (const auto& [attribute, member] : kTravelModeMembers) mode.*member = e.Text(attribute, {});
  mode.u_turns = e.Word(L"uTurns", kUTurnPolicyNames, mode.u_turns);
  mode.use_hierarchy = e.Word(L"useHierarchy", kBooleans, false);
  // Without the attribute the member keeps the value that a new TravelModeSettings starts with.
  if (e.Find(L"simplificationTolerance")) mode.simplification_tolerance = e.Number(L"simplificationTolerance");
  mode.simplification_units = e.Word(L"simplificationUnits", kUnitWords, mode.simplification_units);
  e.ForEach({L"Use"},
            [&](Element& use) { mode.restrictions.push_back(ReadAttributeName(use, L"restriction", schema, true)); });
  e.ForEach({L"Set"}, [&](Element& set) { mode.parameter_values.push_back(ReadSetting(set, schema)); });
  // Has to come last, because it judges the mode as a whole, with its restrictions and parameter
  // values.
  if (const std::optional<std::wstring> problem = mode.ProblemOn(schema)) e.Fail(*problem);
  return mode;
}

void ReadTravelModes(Element& section, NetworkSchema& schema) {
  section.ForEach({L"TravelMode"}, [&](Element& e) {
    const bool indexed = e.Word(L"routeIndex", kBooleans, false);
    schema.travel_modes.push_back(ReadTravelMode(e, schema));
    // The index list holds names, not positions, and WriteNetwork finds the modes by name again.
    if (indexed) schema.indexed_travel_modes.push_back(schema.travel_modes.back().name);
  });
  // Read after the modes because it must name one of them. An empty text means there is no
  // default.
  schema.default_travel_mode = section.Text(L"default", {});
  if (!schema.default_travel_mode.empty() && !schema.FindTravelMode(schema.default_travel_mode)) {
    section.Fail(Format(L"The default travel mode \"{}\" is not listed.", schema.default_travel_mode));
  }
}

// Without a catalog the reader is more lenient: the network's name may be missing and time zone
// names are not looked up.
NetworkSchema ReadNetwork(Element& root, const FieldCatalog& catalog) {
  if (root.name() != kTemplateRoot)
    root.Fail(Format(L"The element \"{}\" is unknown; expected NetworkDataset.", root.name()));
  const NameChecker names(catalog);
  NetworkSchema schema;
  schema.name = catalog ? root.Text(L"name") : root.Text(L"name", {});
  // Here and in the lines below, a missing attribute keeps the value that a new schema starts
  // with. WriteNetwork leaves some of these attributes out and counts on that.
  schema.elevation_model = root.Word(L"elevation", kElevationModels, schema.elevation_model);
  schema.schema_generation = root.PositiveInteger(L"generation", schema.schema_generation);
  schema.buildable = root.Word(L"buildable", kBooleans, schema.buildable);
  schema.network_type = root.Word(L"storage", kStorages, schema.network_type);
  schema.service_area_index = root.Word(L"serviceAreaIndex", kBooleans, schema.service_area_index);
  ReadProperties(root, schema.properties);
  root.Optional(L"Sources", [&](Element& e) { ReadSources(e, schema, names); });
  // Must follow the last source and precede the sections below, which look things up in the
  // schema.
  schema.Complete();
  root.Optional(L"HistoricalTraffic", [&](Element& e) { schema.traffic = ReadTraffic(e, names); });
  // The element is only at hand inside the callback, so its line is saved for the check that
  // follows the attributes.
  int live_traffic_line = 0;
  root.Optional(L"LiveTraffic", [&](Element& e) {
    schema.live_traffic = ReadLiveTraffic(e, names);
    live_traffic_line = e.line();
  });
  int live_feeds_line = 0;
  root.Optional(L"LiveTrafficFeeds", [&](Element& e) {
    schema.live_feed_settings = ReadLiveFeeds(e);
    live_feeds_line = e.line();
  });
  root.Optional(L"Attributes", [&](Element& e) { ReadAttributes(e, schema, names); });
  if (schema.live_traffic) CheckLiveTrafficLength(schema, live_traffic_line);
  // Empty settings mean the section was absent, as a section that was read holds at least a JSON
  // object.
  if (!schema.live_feed_settings.empty()) CheckLiveFeedDistance(schema, live_feeds_line);
  root.Optional(L"TimeZones", [&](Element& e) { ReadTimeZones(e, schema, catalog != nullptr); });
  root.Optional(L"TravelModes", [&](Element& e) { ReadTravelModes(e, schema); });
  root.Optional(L"Directions", [&](Element& e) { ReadDirections(e, schema, names); });
  return schema;
}

// Turns a parser error into a TemplateError with the same line, so malformed XML and a broken
// template rule reach the caller as one type.
XmlDocument Parse(std::string_view xml) {
  try {
    return XmlDocument::ParseBytes(xml);
  } catch (const XmlParseError& error) {
    throw TemplateError(error.line, error.reason);
  }
}

}  // namespace
}  // namespace network_template

// The line appears in the message and is also kept as a member, so a caller can use the number
// without parsing the text.
TemplateError::TemplateError(int line, std::wstring_view reason)
    : HrException(E_INVALIDARG, Format(L"Line {} of the network template: {}", line, reason)), line(line) {}

TemplateError::~TemplateError() = default;

NetworkSchema ReadNetworkTemplate(std::string_view xml, const FieldCatalog& catalog) {
  // The parsed document is a temporary that lives until the end of this full expression, so the
  // root node stays valid for the whole read.
  return ReadNetworkTemplate(network_template::Parse(xml).Root(), catalog);
}

NetworkSchema ReadNetworkTemplate(XmlNode root, const FieldCatalog& catalog) {
  using network_template::Element;
  NetworkSchema schema;
  // The schema leaves the callback through the captured variable and is assigned only if
  // ReadNetwork returns normally.
  Element::Read(root, [&](Element& e) { schema = network_template::ReadNetwork(e, catalog); });
  return schema;
}

}  // namespace kovu
