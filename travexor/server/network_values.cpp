/*
 * Copies what a network schema declares about its sources, attributes and travel modes into plain
 * value objects, and moves those objects through a binary stream and through versioned XML.
 * Describe and FromNetworkTravelMode do the copying and turn enumerations into numbers; small
 * helpers work out the element type and the traffic support. Save and Load must agree on the order
 * of the fields, since the stream calls pass values without names. Serialize and Deserialize match
 * elements by name instead: writing stops early for older document versions, while reading asks
 * for the same elements whatever the version.
 */
#include "travexor/server/network_values.h"

#include <variant>

#include "platform/com/ole_date.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/network/evaluator.h"
#include "platform/network/network_schema.h"
#include "platform/network/travel_mode_settings.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/server/enumeration_names.h"
#include "travexor/server/params_xml.h"
#include "travexor/solvers/framework/definition/attribute_parameter_value.h"

namespace kovu {
namespace {

// Goes ahead of the fields in each Save below and is handed to ReadVersion by the matching Load.
// One number serves all the classes here, so raising it for one class raises it for the others
// too.
constexpr int16_t kVersion = 1;

// Ties the XML keywords of ElevationModel to the numbers kept in elevation_model: 1 is written as
// kovuNEMElevationFields and read back as 1. Serialize and Deserialize share the table, so a
// changed text would no longer match documents already written.
constexpr EnumerationName kElevationModels[] = {
    {L"kovuNEMNone", 0},
    {L"kovuNEMElevationFields", 1},
    {L"kovuNEMZCoordinates", 2},
};

// Folds the source types into three element types. Whatever is neither an edge feature nor a turn
// feature counts as a junction, and so would a source type added later without a case of its own.
ElementType ElementTypeOf(NetworkSourceType type) {
  switch (type) {
    case NetworkSourceType::kEdgeFeature:
      return ElementType::kEdge;
    case NetworkSourceType::kTurnFeature:
      return ElementType::kTurn;
    default:
      return ElementType::kJunction;
  }
}

// A null reference gives an empty list, so the caller can build an array from the result without a
// test.
std::vector<std::wstring> ItemsOf(const Ref<StringArray>& names) {
  return names ? names->Items() : std::vector<std::wstring>();
}

}  // namespace

// Each kind of traffic has its own bit, so the sum keeps the four cases apart: live traffic alone
// gives 0 + 2 = 2.
int32_t TrafficSupportOf(const NetworkSchema& network) {
  return (network.traffic ? 1 : 0) + (network.live_traffic ? 2 : 0);
}

// Walks the sources in schema order, so that order decides when several edge sources name an
// attribute. Take three edge sources: the first has an evaluator of another kind, the second a
// traffic evaluator without a name, the third a traffic evaluator naming Minutes. The first two
// are passed over and the result is Minutes.
std::wstring TimeNeutralAttributeOf(const NetworkAttribute& attribute, const NetworkSchema& network) {
  for (const NetworkSource& source : network.sources) {
    if (source.type != NetworkSourceType::kEdgeFeature) continue;
    if (const Evaluator* evaluator = attribute.EvaluatorFor(source)) {
      if (const auto* traffic = std::get_if<TrafficEvaluator>(evaluator); traffic) {
        // A traffic evaluator that names nothing does not end the search, as a later edge source
        // may still name one.
        if (!traffic->time_neutral_attribute.empty()) return traffic->time_neutral_attribute;
      }
    }
  }
  return {};
}

Ref<RZServerNetworkSource> RZServerNetworkSource::Describe(const NetworkSource& source) {
  const auto value = Make<RZServerNetworkSource>();
  // The braces fill Members by position, so they must follow the order of its fields: name, id,
  // source_type, element_type. Exchanging two of the numbers would still compile.
  value->values_ = {source.name, source.id, static_cast<int32_t>(source.type),
                    static_cast<int32_t>(ElementTypeOf(source.type))};
  return value;
}

void RZServerNetworkSource::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // Load has to read these in the same order. Three of the four are plain integers, and nothing in
  // the call tells one from another.
  stream.Write(values_.name, values_.id, values_.source_type, values_.element_type);
}

void RZServerNetworkSource::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(values_.name, values_.id, values_.source_type, values_.element_type);
}

void RZServerNetworkSource::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerNetworkSource").Add(L"Name", values_.name).Add(L"ID", values_.id);
  AddKeyword(data, L"SourceType", kServerSourceTypeNames, values_.source_type);
  AddKeyword(data, L"ElementType", kServerElementTypeNames, values_.element_type);
}

void RZServerNetworkSource::Deserialize(const XMLSerializeData& data) {
  // Starts again from the defaults, ID -1 and element type 2, so that a reused object keeps
  // nothing of its earlier content.
  values_ = Members();
  data.Read(L"Name", values_.name);
  data.Read(L"ID", values_.id);
  ReadKeyword(data, L"SourceType", kServerSourceTypeNames, values_.source_type);
  ReadKeyword(data, L"ElementType", kServerElementTypeNames, values_.element_type);
}

// Joins the attribute's own declaration with what its traffic evaluators say. The whole network is
// needed because evaluators are looked up source by source.
Ref<RZServerNetworkAttribute> RZServerNetworkAttribute::Describe(const NetworkAttribute& attribute,
                                                                 const NetworkSchema& network,
                                                                 int32_t traffic_support) {
  const auto value = Make<RZServerNetworkAttribute>();
  Members& members = value->values_;
  members.name = attribute.name;
  members.units = static_cast<int32_t>(attribute.units);
  members.data_type = static_cast<int32_t>(attribute.data_type);
  members.usage_type = static_cast<int32_t>(attribute.usage);
  for (const AttributeParameter& parameter : attribute.parameters) {
    // Members creates the array up front, so names can be appended at once; they keep the order in
    // which the parameters are declared.
    members.parameter_names->push_back(parameter.name);
    if (parameter.usage == ParameterUsage::kRestrictionUsage) {
      // With several restriction usage parameters the last one stays; with none the name stays
      // empty.
      members.restriction_usage_parameter = parameter.name;
    }
  }
  // Has to come before the traffic support, which depends on whether this name is empty. When the
  // network's support is 3, an attribute with a time-neutral name gets 3 and one without gets 0.
  members.time_neutral_attribute = TimeNeutralAttributeOf(attribute, network);
  // An attribute uses traffic when its values come from it.
  members.traffic_support = members.time_neutral_attribute.empty() ? 0 : traffic_support;
  return value;
}

void RZServerNetworkAttribute::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(values_.name, values_.units, values_.data_type, values_.usage_type, values_.parameter_names.get(),
               values_.restriction_usage_parameter, values_.traffic_support, values_.time_neutral_attribute);
}

void RZServerNetworkAttribute::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(values_.name, values_.units, values_.data_type, values_.usage_type);
  // The array lies between usage_type and the restriction usage parameter in the stream. It comes
  // back through ReadObject, so the plain fields are read in two calls around it, although Save
  // writes them all in one.
  values_.parameter_names = As<StringArray>(stream.ReadObject());
  stream.Read(values_.restriction_usage_parameter, values_.traffic_support, values_.time_neutral_attribute);
}

// Elements stand in order of the version they need, and each return drops everything after it. A
// document at kParamsXml103, for example, gets the restriction usage parameter but neither
// TrafficSupport nor TimeNeutralAttributeName. A new element belongs behind the return for the
// last version that must do without it.
void RZServerNetworkAttribute::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerNetworkAttribute").Add(L"Name", values_.name);
  AddKeyword(data, L"Units", kServerUnitsNames, values_.units);
  AddKeyword(data, L"DataType", kServerAttributeDataTypeNames, values_.data_type);
  AddKeyword(data, L"UsageType", kServerAttributeUsageNames, values_.usage_type);
  if (values_.parameter_names) data.Add(L"ParameterNames", values_.parameter_names->Items());
  if (data.Version() <= kParamsXml100) return;
  data.Add(L"RestrictionUsageParameterName", values_.restriction_usage_parameter);
  if (data.Version() <= kParamsXml103) return;
  AddKeyword(data, L"TrafficSupport", kServerTrafficSupportNames, values_.traffic_support);
  if (data.Version() <= kParamsXml104) return;
  data.Add(L"TimeNeutralAttributeName", values_.time_neutral_attribute);
}

void RZServerNetworkAttribute::Deserialize(const XMLSerializeData& data) {
  // The restriction usage parameter is carried across the reset, unlike the other fields, so an
  // object that already has one still holds it when reading starts. Documents up to kParamsXml100
  // are written without that element.
  const std::wstring restriction_usage = values_.restriction_usage_parameter;
  values_ = Members();
  values_.restriction_usage_parameter = restriction_usage;
  data.Read(L"Name", values_.name);
  ReadKeyword(data, L"Units", kServerUnitsNames, values_.units);
  ReadKeyword(data, L"DataType", kServerAttributeDataTypeNames, values_.data_type);
  ReadKeyword(data, L"UsageType", kServerAttributeUsageNames, values_.usage_type);
  // The array is replaced only when names were read; otherwise the empty one from Members stays.
  if (std::vector<std::wstring> names; data.Read(L"ParameterNames", names)) {
    values_.parameter_names = Make<StringArray>(std::move(names));
  }
  data.Read(L"RestrictionUsageParameterName", values_.restriction_usage_parameter);
  ReadKeyword(data, L"TrafficSupport", kServerTrafficSupportNames, values_.traffic_support);
  data.Read(L"TimeNeutralAttributeName", values_.time_neutral_attribute);
}

void RZServerNetworkDirections::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(values_.style_names.get(), values_.languages.get(), values_.supports_directions);
}

void RZServerNetworkDirections::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  // ReadObject gives a general object, so each array is cast back to its type. The style names
  // come first, as Save writes them.
  values_.style_names = As<StringArray>(stream.ReadObject());
  values_.languages = As<StringArray>(stream.ReadObject());
  stream.Read(values_.supports_directions);
}

void RZServerNetworkDirections::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerNetworkDirections");
  if (values_.style_names) data.Add(L"AvailableStyleNames", values_.style_names->Items());
  if (values_.languages) data.Add(L"SupportedLanguages", values_.languages->Items());
}

void RZServerNetworkDirections::Deserialize(const XMLSerializeData& data) {
  // The reset also puts supports_directions back to true. A false value therefore survives Save
  // and Load, but not a trip through XML, where the flag has no element.
  values_ = Members();
  if (std::vector<std::wstring> names; data.Read(L"AvailableStyleNames", names)) {
    values_.style_names = Make<StringArray>(std::move(names));
  }
  if (std::vector<std::wstring> languages; data.Read(L"SupportedLanguages", languages)) {
    values_.languages = Make<StringArray>(std::move(languages));
  }
}

// Members leaves parameter_values null, so the empty array is put in here. A new travel mode then
// has an array to give out and to write.
RZServerTravelMode::RZServerTravelMode() { values_.parameter_values = Make<RZAttributeParameterValueArray>(); }

// Copies the mode's settings as they are and uses the network only to find the declared types of
// the parameters. The item ID comes from the caller and is not taken from the mode.
Ref<RZServerTravelMode> RZServerTravelMode::FromNetworkTravelMode(const TravelModeSettings& mode,
                                                                  const NetworkSchema& network,
                                                                  std::wstring_view item_id) {
  const auto value = Make<RZServerTravelMode>();
  Members& members = value->values_;
  members.item_id = std::wstring(item_id);
  members.name = mode.name;
  members.description = mode.description;
  members.type = mode.type;
  members.impedance_attribute = mode.impedance_attribute;
  members.time_attribute = mode.time_attribute;
  members.distance_attribute = mode.distance_attribute;
  members.restrictions = Make<StringArray>(mode.restrictions);
  members.use_hierarchy = mode.use_hierarchy;
  members.u_turns = static_cast<int32_t>(mode.u_turns);
  members.simplification_tolerance = mode.simplification_tolerance;
  members.simplification_units = static_cast<int32_t>(mode.simplification_units);
  // The entries are gathered in an array of their own that replaces the constructor's empty one at
  // the end. A failed Check leaves the method before that, so no half-filled travel mode is
  // returned.
  const auto values = Make<RZAttributeParameterValueArray>();
  for (const NetworkParameterValue& parameter : mode.parameter_values) {
    const auto entry = Make<RZAttributeParameterValue>();
    Check(entry->put_AttributeName(parameter.attribute_name));
    Check(entry->put_ParameterName(parameter.parameter_name));
    // The value is typed as the network declares the parameter.
    if (const NetworkAttribute* attribute = network.FindAttribute(parameter.attribute_name)) {
      // Either lookup can come back empty when the mode mentions an attribute or a parameter that
      // the network does not declare. The entry is added all the same, with the type it was
      // created with.
      if (const AttributeParameter* declared = attribute->FindParameter(parameter.parameter_name)) {
        Check(entry->put_VarType(declared->type));
      }
    }
    // Comes after the type, so that the entry already knows its declared type when the value
    // arrives.
    Check(entry->put_Value(parameter.value));
    Check(values->Add(entry.get()));
  }
  members.parameter_values = values;
  return value;
}

HRESULT RZServerTravelMode::get_RestrictionAttributeNames(Ref<StringArray>* names) {
  // Makes a new array on each call, so a caller who changes it does not change the travel mode. A
  // null list is given out as an empty array.
  return Give(names, Make<StringArray>(ItemsOf(values_.restrictions)));
}

void RZServerTravelMode::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(values_.name, values_.item_id, values_.impedance_attribute, values_.time_attribute,
               values_.distance_attribute, values_.restrictions.get(), values_.parameter_values.get(),
               values_.use_hierarchy, values_.u_turns, values_.simplification_tolerance, values_.simplification_units,
               values_.type, values_.description);
}

void RZServerTravelMode::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(values_.name, values_.item_id, values_.impedance_attribute, values_.time_attribute,
              values_.distance_attribute);
  values_.restrictions = As<StringArray>(stream.ReadObject());
  // Stays an IUnknown, as the member is declared, so it needs no cast, unlike the restrictions
  // before it.
  values_.parameter_values = stream.ReadObject();
  stream.Read(values_.use_hierarchy, values_.u_turns, values_.simplification_tolerance, values_.simplification_units,
              values_.type, values_.description);
}

void RZServerTravelMode::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerTravelMode")
      .Add(L"Name", values_.name)
      .Add(L"ItemID", values_.item_id)
      .Add(L"ImpedanceAttributeName", values_.impedance_attribute)
      .Add(L"TimeAttributeName", values_.time_attribute)
      .Add(L"DistanceAttributeName", values_.distance_attribute);
  if (values_.restrictions) data.Add(L"RestrictionAttributeNames", values_.restrictions->Items());
  if (values_.parameter_values) data.Add(L"AttributeParameterValues", values_.parameter_values.get());
  data.Add(L"UseHierarchy", values_.use_hierarchy);
  AddKeyword(data, L"RestrictUTurns", kServerUTurnPolicyNames, values_.u_turns);
  // A tolerance without a value is left out altogether, while its units are written in either
  // case.
  if (values_.simplification_tolerance.HasValue()) {
    data.Add(L"OutputGeometryPrecision", values_.simplification_tolerance);
  }
  AddKeyword(data, L"OutputGeometryPrecisionUnits", kServerLinearUnitsNames, values_.simplification_units);
  // Type and Description are withheld at this one version; the test is an equality.
  if (data.Version() == kParamsXml103) return;
  data.Add(L"Type", values_.type).Add(L"Description", values_.description);
}

void RZServerTravelMode::Deserialize(const XMLSerializeData& data) {
  values_ = Members();
  // The reset has just dropped the array made by the constructor, so a new empty one must be in
  // place before the document is read.
  values_.parameter_values = Make<RZAttributeParameterValueArray>();
  data.Read(L"Name", values_.name);
  data.Read(L"ItemID", values_.item_id);
  data.Read(L"ImpedanceAttributeName", values_.impedance_attribute);
  data.Read(L"TimeAttributeName", values_.time_attribute);
  data.Read(L"DistanceAttributeName", values_.distance_attribute);
  if (std::vector<std::wstring> names; data.Read(L"RestrictionAttributeNames", names)) {
    values_.restrictions = Make<StringArray>(std::move(names));
  }
  data.Read(L"AttributeParameterValues", values_.parameter_values, L"ArrayOfRZAttributeParameterValue");
  data.Read(L"UseHierarchy", values_.use_hierarchy);
  ReadKeyword(data, L"RestrictUTurns", kServerUTurnPolicyNames, values_.u_turns);
  data.Read(L"OutputGeometryPrecision", values_.simplification_tolerance);
  ReadKeyword(data, L"OutputGeometryPrecisionUnits", kServerLinearUnitsNames, values_.simplification_units);
  data.Read(L"Type", values_.type);
  data.Read(L"Description", values_.description);
}

void RZServerNetworkDescription::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(values_.name, values_.attributes.get(), values_.sources.get(), values_.directions.get(),
               values_.build_time, values_.state, values_.elevation_model, values_.travel_modes.get(),
               values_.default_travel_mode, values_.traffic_support);
}

// Plain fields and objects come in runs: the name, three objects, three plain fields, the travel
// modes, then the last two fields. The calls follow those runs, and a member added to Save must be
// added at the same place here.
void RZServerNetworkDescription::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(values_.name);
  values_.attributes = As<IRZServerNetworkAttributeArray>(stream.ReadObject());
  values_.sources = As<IRZServerNetworkSourceArray>(stream.ReadObject());
  values_.directions = As<IRZServerNetworkDirections>(stream.ReadObject());
  stream.Read(values_.build_time, values_.state, values_.elevation_model);
  values_.travel_modes = As<IRZServerTravelModeArray>(stream.ReadObject());
  stream.Read(values_.default_travel_mode, values_.traffic_support);
}

// Works with the same early returns as the attributes. A document at kParamsXml101 ends after
// State; one at kParamsXml103 also has the elevation model and the travel modes, but neither the
// default travel mode nor the traffic support. Objects that are null are left out.
void RZServerNetworkDescription::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerNetworkDescription").Add(L"Name", values_.name);
  if (values_.attributes) data.Add(L"NetworkAttributes", static_cast<const IUnknown*>(values_.attributes.get()));
  if (values_.sources) data.Add(L"NetworkSources", static_cast<const IUnknown*>(values_.sources.get()));
  if (data.Version() <= kParamsXml93) return;
  if (values_.directions) data.Add(L"NetworkDirections", static_cast<const IUnknown*>(values_.directions.get()));
  // The wrapper marks the number as a date. Its whole part counts days and its fraction is the
  // time of day, so .25 means six in the morning.
  data.Add(L"BuildTime", OleDate{values_.build_time});
  AddKeyword(data, L"State", kServerNetworkStateNames, values_.state);
  if (data.Version() <= kParamsXml101) return;
  AddKeyword(data, L"ElevationModel", kElevationModels, values_.elevation_model);
  if (values_.travel_modes) data.Add(L"TravelModes", static_cast<const IUnknown*>(values_.travel_modes.get()));
  if (data.Version() <= kParamsXml103) return;
  data.Add(L"DefaultTravelMode", values_.default_travel_mode);
  AddKeyword(data, L"TrafficSupport", kServerTrafficSupportNames, values_.traffic_support);
}

void RZServerNetworkDescription::Deserialize(const XMLSerializeData& data) {
  values_.name.clear();
  values_.attributes.reset();
  values_.sources.reset();
  data.Read(L"Name", values_.name);
  data.Read(L"NetworkAttributes", values_.attributes, L"ArrayOfRZServerNetworkAttribute");
  data.Read(L"NetworkSources", values_.sources, L"ArrayOfRZServerNetworkSource");
  data.Read(L"NetworkDirections", values_.directions, L"RZServerNetworkDirections");
  // The date is read into a temporary and only its day count is kept; when nothing is read,
  // build_time stays as it is.
  if (OleDate time; data.Read(L"BuildTime", time)) values_.build_time = time.days;
  ReadKeyword(data, L"State", kServerNetworkStateNames, values_.state);
  ReadKeyword(data, L"ElevationModel", kElevationModels, values_.elevation_model);
  data.Read(L"TravelModes", values_.travel_modes, L"ArrayOfRZServerTravelMode");
  data.Read(L"DefaultTravelMode", values_.default_travel_mode);
  ReadKeyword(data, L"TrafficSupport", kServerTrafficSupportNames, values_.traffic_support);
}

}  // namespace kovu
