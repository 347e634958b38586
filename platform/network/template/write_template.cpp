/*
 * Writes a NetworkSchema as the XML of a network template, with the same word tables that the
 * reader uses. WriteNetwork adds the sections under the root and gives each section writer an Out,
 * a thin handle on one XML node whose calls can be chained. Several values are left out when they
 * equal what the reader assumes for a missing attribute, so those defaults must agree on both
 * sides. Evaluators are written by a visitor with one overload for each kind.
 */
#include <algorithm>

#include "platform/framework/number_text.h"
#include "platform/framework/xml_document.h"
#include "platform/network/network_keywords.h"
#include "platform/network/template/network_template.h"
#include "platform/network/template/vocabulary.h"

namespace kovu {
namespace network_template {
namespace {

/// An element being written. Empty texts, and values that equal the usual one, are left out.
class Out {
 public:
  // The node is a handle, so copies of an Out write to the same element. The writers below rely on
  // this when they take one by value.
  explicit Out(XmlNode node) : node_(node) {}

  Out Child(std::wstring_view name, std::wstring_view content = {}) { return Out(node_.AddChild(name, content)); }

  // The other methods that skip empty values mostly end here, so a missing attribute and an empty
  // text cannot be told apart in the template.
  Out& Text(std::wstring_view attribute, std::wstring_view text) {
    if (!text.empty()) node_.SetAttribute(attribute, text);
    return *this;
  }

  Out& Number(std::wstring_view attribute, std::optional<double> number, std::optional<double> usual = {}) {
    // Without a usual value the second test compares with an empty optional and is true for any
    // number, so only a missing number is skipped.
    return number && number != usual ? Text(attribute, FormatDouble(*number)) : *this;
  }

  // Sets the attribute even for an empty list, unlike Text. The numbers 1 and 2 become "1 2".
  Out& Integers(std::wstring_view attribute, const std::vector<int32_t>& numbers) {
    std::vector<std::wstring> words;
    for (const int32_t number : numbers) words.push_back(std::to_wstring(number));
    node_.SetAttribute(attribute, Join(words, L" "));
    return *this;
  }

  Out& Value(std::wstring_view attribute, const Variant& value) {
    // A boolean takes the template's own words instead of the text a Variant would give.
    if (value.Type() == VT_BOOL) return Word(attribute, kBooleans, value.ToBool());
    // Goes past Text, so a value that is present but has an empty text still gets its attribute.
    if (value.HasValue()) node_.SetAttribute(attribute, value.ToString());
    return *this;
  }

  // The type_identity_t keeps the last parameter out of template deduction, so T comes from the
  // table and the value, and a caller may pass a plain enum value or nothing. Without a usual
  // value the word is written whatever the value is, unless the table has no word for it.
  template <typename T, size_t N>
  Out& Word(std::wstring_view attribute, const Keyword<T> (&words)[N], T value,
            std::type_identity_t<std::optional<T>> usual = {}) {
    return value == usual ? *this : Text(attribute, KeywordOf(words, value));
  }

  template <typename Owner, size_t N>
  Out& Members(const TextMember<Owner> (&members)[N], const Owner& owner) {
    for (const auto& [attribute, member] : members) Text(attribute, owner.*member);
    return *this;
  }

 private:
  XmlNode node_;
};

void WriteProperties(Out owner, const NetworkProperties& properties) {
  // An empty value leaves only the name, which the reader turns into an empty value again.
  for (const auto& [name, value] : properties) owner.Child(L"Property").Text(L"name", name).Text(L"value", value);
}

void WriteSource(Out section, const NetworkSource& source) {
  Out e = section.Child(KeywordOf(kSourceElements, source.type)).Text(L"name", source.name);
  if (source.type == NetworkSourceType::kEdgeFeature) {
    // The reader takes a single number from "group", so an edge source should hold exactly one
    // group here.
    e.Word(L"connectivity", kEdgeConnectivities, source.edge_connectivity).Integers(L"group", source.groups);
    e.Text(L"fromElevation", source.from_elevation_field).Text(L"toElevation", source.to_elevation_field);
  } else if (source.type == NetworkSourceType::kJunctionFeature) {
    e.Word(L"connectivity", kJunctionConnectivities, source.junction_connectivity).Integers(L"groups", source.groups);
    // The one elevation field of a junction sits in the "from" member, where ReadSource put it.
    e.Text(L"elevation", source.from_elevation_field);
  }
  WriteProperties(e.Word(L"locatable", kBooleans, source.locatable, true), source.properties);
}

/// Adds the element of one evaluator to that of its attribute.
struct EvaluatorWriter {
  // The visitor holds two references next to this handle, so it must not outlive them.
  // WriteAttribute creates one for a single std::visit call.
  Out parent;
  const NetworkAttribute& attribute;
  const EvaluatorAssignment& assignment;

  // Starts the element that each overload then fills. An empty source marks a default evaluator,
  // written as default="edge" for example; otherwise the source and the direction are written.
  Out Begin(std::wstring_view name, std::wstring_view content = {}) {
    Out e = parent.Child(name, content);
    if (assignment.source.empty()) return e.Word(L"default", kElementKinds, assignment.default_for);
    return e.Text(L"source", assignment.source).Word(L"direction", kDirections, assignment.direction);
  }

  void operator()(const ConstantEvaluator& constant) {
    // The value is stored as a number even for a boolean attribute, so 0 becomes "false" and
    // anything else "true". Other types get the number itself.
    const bool is_boolean = attribute.data_type == AttributeDataType::kBoolean;
    Begin(L"Constant",
          is_boolean ? std::wstring(KeywordOf(kBooleans, constant.value != 0)) : FormatDouble(constant.value));
  }

  void operator()(const FieldEvaluator& field) { Begin(L"Field", field.expression); }

  void operator()(const FunctionEvaluator& function) {
    Out e = Begin(L"Function").Text(L"attribute", function.attribute).Word(L"operator", kOperators, function.op);
    // The second operand is either a parameter or a fixed number. A parameter name takes
    // precedence, and the number is then not written.
    function.parameter.empty() ? e.Number(L"value", function.value) : e.Text(L"parameter", function.parameter);
  }

  void operator()(const TurnDelayEvaluator& delays) {
    Out e = Begin(L"TurnDelay")
                .Number(L"straightAngle", delays.straight_angle)
                .Number(L"reverseAngle", delays.reverse_angle);
    for (const TurnDelayRule& rule : delays.rules) {
      Out delay = e.Child(L"Delay").Word(L"turn", kTurnCategories, rule.turn);
      // A level that is not set is left out, while a level of 0 is written.
      delay.Number(L"fromLevel", rule.from_level).Number(L"toLevel", rule.to_level);
      // An optional boolean has three states: true and false are both written, and no attribute
      // means that the rule does not say.
      if (rule.at_intersection) delay.Word(L"intersection", kBooleans, *rule.at_intersection);
      delay.Number(L"seconds", rule.seconds);
    }
  }

  void operator()(const TrafficEvaluator& traffic) {
    Begin(L"Traffic").Text(L"timeNeutral", traffic.time_neutral_attribute);
  }

  void operator()(const UnsupportedEvaluator& other) {
    Begin(KeywordOf(kUnsupportedElements, other.kind), other.text)
        .Text(L"language", other.language)
        .Text(L"classId", other.class_id);
  }
};

// Writes one attribute with its parameters and evaluators. The schema is needed because the level
// limits of a hierarchy are stored there and not in the attribute.
void WriteAttribute(Out section, const NetworkSchema& schema, const NetworkAttribute& attribute) {
  Out e = section.Child(KeywordOf(kAttributeElements, attribute.usage)).Text(L"name", attribute.name);
  if (attribute.usage == AttributeUsage::kHierarchy) {
    e.Integers(L"levelMaxima", schema.hierarchy_level_maxima);
  } else if (attribute.usage != AttributeUsage::kRestriction) {
    e.Word(L"type", kDataTypes, attribute.data_type).Word(L"units", kUnitWords, attribute.units, Units::kUnknown);
  }
  for (const AttributeParameter& parameter : attribute.parameters) {
    if (parameter.usage == ParameterUsage::kRestrictionUsage) {
      // A default value that cannot be read as a number counts as prohibited.
      const double usage = parameter.default_value.TryDouble().value_or(kProhibited);
      // Both calls set the same XML attribute. The second replaces the number when the table has a
      // word for it; otherwise its text is empty, Text skips it and the number stays.
      e.Number(L"usage", usage).Word(L"usage", kRestrictionUsageKeywords, usage);  // The keyword wins, if there is one.
      // The usual parameter name is left out, so only a different one shows up in the template.
      if (parameter.name != kRestrictionUsageParameter) e.Text(L"usageParameter", parameter.name);
    } else {
      e.Child(L"Parameter")
          .Text(L"name", parameter.name)
          .Word(L"type", kParameterTypes, parameter.type)
          .Value(L"default", parameter.default_value);
    }
  }
  e.Word(L"useByDefault", kBooleans, attribute.use_by_default, false);
  for (const EvaluatorAssignment& assignment : attribute.evaluators) {
    // The overload is chosen by the kind of evaluator held. A new kind in the variant needs its
    // own overload, or this call will not compile.
    std::visit(EvaluatorWriter{e, attribute, assignment}, assignment.evaluator);
  }
}

void WriteTraffic(Out section, const HistoricalTraffic& traffic) {
  Out profiles = section.Child(L"Profiles").Text(L"table", traffic.profile_table);
  profiles.Text(L"firstSlice", traffic.first_slice_field).Text(L"lastSlice", traffic.last_slice_field);
  // Splits the minutes after midnight: 390 gives 390 / 60 = 6 and 390 % 60 = 30, so "06:30".
  // ReadTimeOfDay is the reverse.
  profiles.Text(L"start", Format(L"{:02}:{:02}", traffic.first_slice_minute / 60, traffic.first_slice_minute % 60));
  profiles.Number(L"sliceMinutes", traffic.slice_minutes);
  Out join = section.Child(L"Join")
                 .Text(L"table", traffic.join_table)
                 .Text(L"freeFlowMinutes", traffic.free_flow_minutes_field);
  // Stops at the shorter list, so a schema with fewer than seven day fields does not read past its
  // end.
  for (size_t day = 0; day < std::min(std::size(kDayNames), traffic.day_profile_fields.size()); ++day) {
    join.Text(kDayNames[day], traffic.day_profile_fields[day]);
  }
}

// The fixed columns of the join table are not written, since the reader looks for them under their
// own names.
void WriteLiveTraffic(Out section, const LiveTrafficSource& live) {
  section.Text(L"table", live.join_table).Text(L"tmcField", live.tmc_field);
  section.Text(L"folder", live.folder).Text(L"length", live.length_attribute);
}

void WriteTimeZones(Out section, const NetworkSchema& schema) {
  section.Text(L"attribute", schema.time_zone_attribute);
  // The schema keeps only names, so the ids are counted anew from 1 in list order, which is the
  // numbering that ReadTimeZones demands.
  for (int32_t id = 0; const std::wstring& name : schema.time_zones)
    section.Child(L"Zone").Integers(L"id", {++id}).Text(L"name", name);
}

// The flag is passed in because the schema keeps indexed modes in a list of their own.
void WriteTravelMode(Out e, const TravelModeSettings& mode, bool indexed) {
  e.Text(L"name", mode.name).Text(L"type", mode.type).Members(kTravelModeMembers, mode);
  e.Word(L"uTurns", kUTurnPolicyNames, mode.u_turns).Word(L"useHierarchy", kBooleans, mode.use_hierarchy, false);
  e.Word(L"routeIndex", kBooleans, indexed, false);
  e.Value(L"simplificationTolerance", mode.simplification_tolerance);
  // Meters are left out, so a mode that uses them relies on TravelModeSettings starting with that
  // unit.
  e.Word(L"simplificationUnits", kUnitWords, mode.simplification_units, Units::kMeters);
  for (const std::wstring& restriction : mode.restrictions) e.Child(L"Use").Text(L"restriction", restriction);
  for (const NetworkParameterValue& setting : mode.parameter_values) {
    e.Child(L"Set")
        .Text(L"attribute", setting.attribute_name)
        .Text(L"parameter", setting.parameter_name)
        .Value(L"value", setting.value);
  }
}

// Takes a copy because the street names are sorted in place and the schema must stay unchanged.
void WriteSourceDirections(Out e, SourceDirections directions) {
  e.Text(L"administrativeArea", directions.administrative_area_field);
  // The priority itself is never written; the order of the elements carries it. Priorities 5, 0
  // and 2 are written in the order 0, 2, 5 and are read back as 0, 1, 2. The stable sort keeps
  // equal priorities in their present order.
  std::ranges::stable_sort(directions.street_names, {}, &StreetNameFields::priority);
  for (const StreetNameFields& fields : directions.street_names)
    e.Child(L"StreetName").Members(kStreetNameMembers, fields);
  for (const DirectionsFieldMapping& mapping : directions.field_mappings) {
    e.Child(L"FieldMapping").Text(L"key", mapping.key).Members(kFieldMappingMembers, mapping);
  }
  for (const LandmarkSource& landmarks : directions.landmarks) {
    Out child = e.Child(L"Landmarks").Text(L"table", landmarks.table).Members(kLandmarkMembers, landmarks);
    child.Number(L"tolerance", landmarks.tolerance).Word(L"units", kUnitWords, landmarks.tolerance_units);
    child.Word(L"enabled", kBooleans, landmarks.enabled, true);
  }
  // Settings that equal a new ShieldSettings need no element. The early return means that anything
  // added after this line is skipped for such sources.
  if (directions.shields == ShieldSettings{}) return;
  Out shields = e.Child(L"Shields").Members(kShieldMembers, directions.shields);
  for (const auto& [type, text] : directions.shields.descriptions)
    shields.Child(L"Shield").Text(L"type", type).Text(L"text", text);
}

void WriteDirections(Out section, const NetworkSchema& schema) {
  // The caller must have checked that the schema has directions.
  const NetworkDirections& directions = *schema.directions;
  section.Members(kDirectionsAttributeMembers, directions)
      .Word(L"defaultUnits", kUnitWords, directions.default_length_units);
  section.Word(L"namesByLanguage", kBooleans, directions.names_by_language, false);
  section.Members(kDirectionsTableMembers, directions);
  for (const DirectionsAttributeMapping& mapping : directions.attribute_mappings) {
    section.Child(L"AttributeMapping").Text(L"key", mapping.key).Text(L"attribute", mapping.attribute);
  }
  for (const std::wstring& table : directions.landmark_tables) section.Child(L"LandmarkTable").Text(L"name", table);
  // The directions of a source are stored with the source but written in this section, by name.
  // Sources without any are left out.
  for (const NetworkSource& source : schema.sources) {
    if (source.directions)
      WriteSourceDirections(section.Child(L"Source").Text(L"name", source.name), *source.directions);
  }
}

void WriteNetwork(Out root, const NetworkSchema& schema) {
  root.Text(L"name", schema.name).Word(L"elevation", kElevationModels, schema.elevation_model);
  // The usual values given here and below must match those that a new NetworkSchema starts with,
  // as the reader falls back on them. A buildable network gets no attribute, for example.
  root.Number(L"generation", schema.schema_generation, kFourthSchemaGeneration)
      .Word(L"buildable", kBooleans, schema.buildable, true);
  root.Word(L"storage", kStorages, schema.network_type, NetworkType::kDatabase);
  root.Word(L"serviceAreaIndex", kBooleans, schema.service_area_index, false);
  WriteProperties(root, schema.properties);
  // The section is created in the loop's initializer, so it exists even if there are no sources.
  // The same goes for the attributes below.
  for (Out section = root.Child(L"Sources"); const NetworkSource& source : schema.sources) WriteSource(section, source);
  for (Out section = root.Child(L"Attributes"); const NetworkAttribute& each : schema.attributes)
    WriteAttribute(section, schema, each);
  if (schema.traffic) WriteTraffic(root.Child(L"HistoricalTraffic"), *schema.traffic);
  if (schema.live_traffic) WriteLiveTraffic(root.Child(L"LiveTraffic"), *schema.live_traffic);
  if (!schema.live_feed_settings.empty()) root.Child(L"LiveTrafficFeeds", schema.live_feed_settings);
  // The section depends on the attribute, because ReadTimeZones cannot do without one.
  if (!schema.time_zone_attribute.empty()) WriteTimeZones(root.Child(L"TimeZones"), schema);
  if (!schema.travel_modes.empty()) {
    Out section = root.Child(L"TravelModes").Text(L"default", schema.default_travel_mode);
    for (const TravelModeSettings& mode : schema.travel_modes) {
      // Turns the list of indexed names back into a flag on each mode, by exact comparison.
      const bool indexed =
          std::ranges::find(schema.indexed_travel_modes, mode.name) != schema.indexed_travel_modes.end();
      WriteTravelMode(section.Child(L"TravelMode"), mode, indexed);
    }
  }
  if (schema.directions) WriteDirections(root.Child(L"Directions"), schema);
}

}  // namespace
}  // namespace network_template

void WriteNetworkTemplate(const NetworkSchema& schema, XmlNode root) {
  network_template::WriteNetwork(network_template::Out(root), schema);
}

std::string WriteNetworkTemplate(const NetworkSchema& schema) {
  // The document is const, yet the call below fills it, because the root is a handle on its
  // content.
  const XmlDocument document(kTemplateRoot);
  WriteNetworkTemplate(schema, document.Root());
  // The declaration is put in front by hand and has to match the conversion to UTF-8. Trimming
  // first leaves exactly one line break at the end.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + ToUtf8(Trim(document.ToString(true))) + "\n";
}

}  // namespace kovu
