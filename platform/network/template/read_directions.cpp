/*
 * Turns the directions section of a template into the NetworkDirections of the schema and the
 * SourceDirections of the sources it names. ReadDirections creates the network-wide settings
 * first, then looks up each listed source and hands its element to ReadSourceDirections. Names of
 * tables and fields go through the NameChecker, names of attributes and sources through the
 * schema, so sources and attributes must have been read by then.
 */
#include "platform/network/template/element_reader.h"
#include "platform/network/template/vocabulary.h"

namespace kovu::network_template {
namespace {

template <typename Owner, size_t N>
void ReadFields(Element& e, const TextMember<Owner> (&members)[N], Owner& owner, std::wstring_view table,
                const NameChecker& names) {
  for (const auto& [attribute, member] : members) owner.*member = names.Field(e, table, e.Text(attribute, {}));
}

LandmarkSource ReadLandmarkSource(Element& e, const NameChecker& names) {
  LandmarkSource landmarks;
  landmarks.table = names.Table(e, e.Text(L"table"));
  // The table has to be known before this call, because the label and level fields are looked up
  // in it and not in the table of the source.
  ReadFields(e, kLandmarkMembers, landmarks, landmarks.table, names);
  landmarks.tolerance = e.Number(L"tolerance");
  landmarks.tolerance_units = e.Word(L"units", kUnitWords, landmarks.tolerance_units);
  landmarks.enabled = e.Word(L"enabled", kBooleans, landmarks.enabled);
  return landmarks;
}

SourceDirections ReadSourceDirections(Element& e, std::wstring_view table, const NameChecker& names) {
  SourceDirections directions;
  directions.administrative_area_field = names.Field(e, table, e.Text(L"administrativeArea", {}));
  e.ForEach({L"StreetName"}, [&](Element& child) {
    StreetNameFields& fields = directions.street_names.emplace_back();
    // The priority is the position in the template: the first StreetName gets 1 - 1 = 0, the
    // second 1. WriteSourceDirections sorts by it, which brings back the same order.
    fields.priority = static_cast<int32_t>(directions.street_names.size()) - 1;
    ReadFields(child, kStreetNameMembers, fields, table, names);
  });
  e.ForEach({L"FieldMapping"}, [&](Element& child) {
    DirectionsFieldMapping& mapping = directions.field_mappings.emplace_back();
    mapping.key = child.Text(L"key");
    ReadFields(child, kFieldMappingMembers, mapping, table, names);
  });
  e.ForEach({L"Landmarks"}, [&](Element& child) { directions.landmarks.push_back(ReadLandmarkSource(child, names)); });
  e.Optional(L"Shields", [&](Element& child) {
    ReadFields(child, kShieldMembers, directions.shields, table, names);
    child.ForEach({L"Shield"}, [&](Element& shield) {
      directions.shields.descriptions.emplace_back(shield.Text(L"type"), shield.Text(L"text"));
    });
  });
  return directions;
}

}  // namespace

void ReadDirections(Element& section, NetworkSchema& schema, const NameChecker& names) {
  NetworkDirections& directions = schema.directions.emplace();
  for (const auto& [attribute, member] : kDirectionsAttributeMembers) {
    directions.*member = ReadAttributeName(section, attribute, schema, false);
  }
  for (const auto& [attribute, member] : kDirectionsTableMembers) {
    directions.*member = names.Table(section, section.Text(attribute, {}));
  }
  directions.default_length_units = section.Word(L"defaultUnits", kUnitWords, directions.default_length_units);
  directions.names_by_language = section.Word(L"namesByLanguage", kBooleans, directions.names_by_language);
  section.ForEach({L"AttributeMapping"}, [&](Element& e) {
    directions.attribute_mappings.push_back({e.Text(L"key"), ReadAttributeName(e, L"attribute", schema, true)});
  });
  section.ForEach({L"LandmarkTable"},
                  [&](Element& e) { directions.landmark_tables.push_back(names.Table(e, e.Text(L"name"))); });
  section.ForEach({L"Source"}, [&](Element& e) {
    const NetworkSource& source = ReadSourceName(e, L"name", schema);
    // Directions that are already set mean that an earlier Source element named the same source.
    if (source.directions) e.Fail(Format(L"The source \"{}\" is listed twice.", source.name));
    // Ids count from 1 and the vector from 0, so id 3 is sources[2]. The lookup gave a const
    // reference, hence the write through the index.
    schema.sources[source.id - 1].directions = ReadSourceDirections(e, source.name, names);
  });
}

}  // namespace kovu::network_template
