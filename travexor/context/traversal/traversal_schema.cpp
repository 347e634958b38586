/*
 * Builds the field lists for the junction, edge and turn classes and tells their own fields from
 * those of a writer. BuildFields takes the spatial reference and Z from the context, and
 * ElementFields merges each class's own fields with the writer's extra ones. The required flag is
 * what divides them later: DeleteOptionalFields removes whatever lacks it.
 */
#include "travexor/context/traversal/traversal_schema.h"

#include <algorithm>

#include "platform/store/table.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu {
namespace {

Field Required(std::wstring_view name, FieldType type = FieldType::kInteger) {
  return {.name = std::wstring(name), .type = type, .required = true};
}

/// A field of `extra` takes the place of an own one of the same name.
Ref<Fields> ElementFields(GeometryDef geometry, std::initializer_list<Field> own, const Fields* extra) {
  std::vector<Field> fields{MakeShapeField(std::move(geometry)), MakeIdField(), Required(kSourceIDField),
                            Required(kSourceOIDField), MakeEIDField()};
  fields.insert(fields.end(), own);
  // Covers the shape and ID fields too, which come from other makers. It runs before the extra
  // fields are added, so those keep the flag that they came with.
  for (Field& field : fields) field.required = true;
  if (extra) {
    // The replaced field leaves its place and the writer's one goes to the end, so positions have
    // to be looked up by name.
    std::erase_if(fields, [&](const Field& field) { return extra->Find(field.name) >= 0; });
    for (int i = 0; i < extra->Count(); ++i) {
      // Find gives one index for a name, so a name that is listed twice in `extra` is added once.
      if (extra->Find((*extra)[i].name) == i) fields.push_back((*extra)[i]);
    }
  }
  return Make<Fields>(std::move(fields));
}

}  // namespace

// One class with Z is enough, and all three element classes then get Z. Classes without geometry
// are passed over.
bool ContextHasZ(IRZContext& context) {
  return std::ranges::any_of(MembersOf<Table>(Get(context, &IRZContext::get_Classes)), [](const auto& member) {
    const GeometryDef* geometry = member.object->GetGeometryDef();
    return geometry && geometry->has_z;
  });
}

Field MakeEIDField() {
  Field field = Required(kEIDField);
  field.default_value = -1;
  return field;
}

void DeleteOptionalFields(Table& element_class) {
  const Ref<Fields> fields = element_class.GetFields();
  for (const Field& field : *fields) {
    if (!field.required) element_class.DeleteField(field.name);
  }
}

HRESULT RZTraversalResultSchemaHelper::BuildFields(IRZContext* context, bool edges_have_m, const TraversalFields& extra,
                                                   TraversalFields* fields, bool* has_z) {
  if (!context) return E_INVALIDARG;
  if (!fields || !has_z) return E_POINTER;
  return Guard([&] {
    const Ref<SpatialReference> reference = Get(context, &IRZContext::get_SpatialReference);
    *has_z = ContextHasZ(*context);
    fields->junctions = ElementFields({GeometryType::kPoint, reference, *has_z}, {}, extra.junctions);
    // Only edges can have M; the other two classes leave it at its default.
    fields->edges =
        ElementFields({GeometryType::kPolyline, reference, *has_z, edges_have_m},
                      {Required(kFromPositionField, FieldType::kDouble), Required(kToPositionField, FieldType::kDouble),
                       Required(kFromJunctionIDField), Required(kToJunctionIDField)},
                      extra.edges);
    fields->turns = ElementFields({GeometryType::kPolyline, reference, *has_z},
                                  {Required(kFromEdgeIDField), Required(kToEdgeIDField)}, extra.turns);
  });
}

}  // namespace kovu
