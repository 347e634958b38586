/*
 * Works out, for each source field, the target fields that take its value, so that loading a row
 * needs no search by name. Specialties are taken out of the field map first, then the map is
 * listed, then the source fields are matched to targets. Mapped targets that no source field fills
 * are kept for their defaults, and the remaps come last.
 */
#include "travexor/context/row_load_plan.h"

#include <algorithm>

#include "platform/com/calls.h"
#include "platform/framework/text.h"
#include "travexor/interfaces/class_field_map.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kSpecialtyField = L"SpecialtyName";

// Source names on the left go to target fields on the right, but only when the first remap has
// IDs.
constexpr std::pair<std::wstring_view, std::wstring_view> kIdFieldPairs[] = {
    {L"FacilityOID", L"FacilityID"}, {L"IncidentOID", L"IncidentID"}, {L"StopOID", L"StopID"}};

/// An entry of the field map whose field the target has.
struct Mapping {
  RowLoadPlan::Target target;
  std::wstring source_name;
  bool is_used = false;
};

// Entries whose field the target lacks are dropped here, and a null map gives an empty list.
std::vector<Mapping> ListMappings(IRZClassFieldMap* map, const Fields& target) {
  std::vector<Mapping> mappings;
  for (int32_t i = 0, count = map ? Get(map, &IRZClassFieldMap::get_FieldCount) : 0; i < count; ++i) {
    const std::wstring name = Get(map, &IRZClassFieldMap::get_FieldName, i);
    if (const int field = target.Find(name); field >= 0) {
      mappings.push_back({{field, Get(map, &IRZClassFieldMap::get_DefaultValue, name)},
                          Get(map, &IRZClassFieldMap::get_MappedFieldName, name)});
    }
  }
  return mappings;
}

/// The target field of an ID that is remapped, or -1.
int PairedIdField(std::wstring_view source_name, const Fields& target) {
  for (const auto& [from, to] : kIdFieldPairs) {
    if (EqualsNoCase(source_name, from)) return target.Find(to);
  }
  return -1;
}

// Changes the caller's map, and must run before the map is listed, or the specialty would also be
// planned as an ordinary target. If the source lacks either field, the map is left alone.
void PlanSpecialties(RowLoadPlan& plan, const Fields& source, IRZClassFieldMap& map) {
  const int specialty = source.Find(Get(map, &IRZClassFieldMap::get_MappedFieldName, kSpecialtyField));
  const int name = source.Find(kNameField);
  if (specialty < 0 || name < 0) return;
  plan.specialty_field = specialty;
  plan.specialty_name_field = name;
  Check(map.RemoveField(kSpecialtyField));
}

void AddMappedTargets(RowLoadPlan::Source& source, std::wstring_view name, std::vector<Mapping>& mappings,
                      const Fields& target) {
  // The loop goes on after a match, since one source field may fill several targets.
  for (Mapping& mapping : mappings) {
    if (!EqualsNoCase(mapping.source_name, name)) continue;
    mapping.is_used = true;
    source.targets.push_back(mapping.target);
    // Both sides must agree: a numbered target field and a source field known as a quantity list.
    // Otherwise the value is copied whole.
    if (GetVRPArrayFieldIndex(target[mapping.target.field].name) > 0 && IsVRPQuantityListField(name))
      source.is_quantity_list = true;
  }
}

void PlanRemaps(RowLoadPlan& plan, const Fields& source, const Fields& target, const RowLoadOptions& options) {
  if (options.first_remap.ids) plan.first_remap_field = source.Find(options.first_remap.field);
  if (options.second_remap.ids) plan.second_remap_field = source.Find(options.second_remap.field);
  for (const FieldValueRemap& record : options.remapped_fields) {
    const RowLoadPlan::Remap remap{source.Find(record.source_field), target.Find(record.target_field), &record};
    // A record from object ID to object ID is no value lookup. It asks for the source's IDs to be
    // kept, even where the field map did not.
    if (EqualsNoCase(record.source_field, kObjectIDField) && EqualsNoCase(record.target_field, kObjectIDField)) {
      plan.keeps_ids = true;
    } else if (remap.source_field >= 0 && remap.target_field >= 0) {
      // Remaps with a field that is absent on either side are dropped without an error.
      plan.remaps.push_back(remap);
    }
  }
}

}  // namespace

RowLoadPlan::RowLoadPlan(const Fields& source, const Fields& target, const RowLoadOptions& options)
    : sources(source.size()) {
  if (options.specialty_pairs && options.field_map) PlanSpecialties(*this, source, *options.field_map);
  std::vector<Mapping> mappings = ListMappings(options.field_map, target);

  for (int field = 0; field < source.Count(); ++field) {
    // Blanks become underscores before matching, so a source field "Route Name" matches
    // "Route_Name" in the map or the target.
    const std::wstring name = ReplaceAll(source[field].name, L" ", L"_");
    // A paired ID field goes straight to its partner, and the field map is then not consulted for
    // it.
    int match = options.first_remap.ids ? PairedIdField(source[field].name, target) : -1;
    if (match < 0) {
      AddMappedTargets(sources[field], name, mappings, target);
      // The shape goes to the shape whatever the two are called. Other fields are matched by name
      // only when there is no field map, because a map is taken as the full list.
      match = field == source.ShapeIndex() ? target.ShapeIndex() : options.field_map ? -1 : target.Find(name);
    }
    if (match >= 0 && target[match].editable) sources[field].targets.push_back({match});
  }

  for (const Mapping& mapping : mappings) {
    if (mapping.target.field == target.IdIndex()) {
      // The target's ID gets no default value; a mapping to it only decides whether the source's
      // IDs are kept.
      keeps_ids = mapping.is_used;
    } else if (!mapping.is_used && mapping.target.default_value.HasValue()) {
      unfilled.push_back(mapping.target);
    }
  }
  PlanRemaps(*this, source, target, options);
  // Checked last, as both the mappings and the remaps can ask for IDs to be kept, and a source
  // without an ID field has none to give.
  keeps_ids = keeps_ids && source.IdIndex() >= 0;
}

}  // namespace kovu
