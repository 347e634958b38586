/*
 * Builds the class definitions of a solver from its schema records, leaving out classes and fields
 * that are newer than the requested version. The domains are made once and serve all classes. For
 * each class a FieldList gathers the fields with their usages: the id, the shape, the listed
 * fields, then those that follow from the network's cost attributes. Where a class of that name
 * exists already, its fields are merged in before the definition is made from the list, and its
 * match candidates are copied afterwards, since they are put on the definition itself.
 */
#include "travexor/solvers/framework/class_definitions.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"
#include "platform/network/network_description.h"
#include "platform/store/table.h"
#include "travexor/base/messages.h"
#include "travexor/base/settings_keys.h"
#include "travexor/context/class_helper.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/schema_domains.h"

namespace kovu {
namespace {

constexpr int32_t kHidden = FieldUsage::kNotVisible | FieldUsage::kNotEditable;
constexpr int32_t kUsualTextLength = 128;

int32_t LengthOf(const FieldDefinition& record) {
  switch (record.type) {
    case FieldType::kSmallInteger:
      return 2;
    case FieldType::kInteger:
    case FieldType::kSingle:
    case FieldType::kOid:
      return 4;
    case FieldType::kDouble:
    case FieldType::kDate:
    case FieldType::kDateOnly:
    case FieldType::kTimeOnly:
      return 8;
    case FieldType::kString:
      // A record without a length gets 128; one that says 50 keeps 50.
      return record.length > 0 ? record.length : kUsualTextLength;
    case FieldType::kGeometry:
    case FieldType::kBlob:
      return 0;
    case FieldType::kTimestampOffset:
      return 100;
    default:
      // A type without a case above is refused, so a schema that uses a new type needs its length
      // here first.
      throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
}

// A field is nullable just when its record has no default: a default of 0 rules out null. The
// domain set here is only a start, which BuildSchemaField replaces when the record names one.
Field CreateSchemaField(const FieldDefinition& record, std::wstring name) {
  const Variant default_value = record.DefaultValue();
  return {.name = name,
          .type = record.type,
          .length = LengthOf(record),
          .nullable = default_value.IsNull(),
          .default_value = default_value,
          .domain = MakeDefaultRangeDomain(name, record.type),
          .required = true};
}

/// Measures are counted in 32 bits of steps, whose size the user may set.
Ref<SpatialReference> WithRouteMeasures(const SpatialReference& reference) {
  constexpr double kUsualStepsPerUnit = 10000;
  // Text that is not a number counts as 0, and so falls back to the usual steps, as negative and
  // infinite settings do.
  double steps = ParseDouble(GetRegString(kSettingsKey, L"RouteMDomainPrecision")).value_or(0);
  if (!std::isfinite(steps) || steps <= 0) steps = kUsualStepsPerUnit;
  Precision precision = reference.GetPrecision();
  precision.m_resolution = 1 / steps;
  precision.m_tolerance = Precision().m_tolerance;
  // With 10000 steps per unit the resolution is 0.0001 and measures reach 214748.3648. More steps
  // make measures finer but shorten that range.
  precision.domain.m = {0, 0x1p31 / steps};
  return reference.WithPrecision(precision);
}

Field BuildShapeField(const ClassRecord& record, const NetworkDescription* element) {
  GeometryDef geometry{record.geometry, element ? element->spatial_reference : SpatialReference::Unknown()};
  // Must stay ahead of the measures below, which dereference the reference.
  if (!geometry.spatial_reference) throw HrException(E_POINTER, Message::InvalidPointer);
  // Polygons and the polyline barriers stay without z even on a network whose elevation comes from
  // z coordinates.
  geometry.has_z = element && element->elevation_model == ElevationModel::kZCoordinates &&
                   record.geometry != GeometryType::kPolygon && record.name != kPolylineBarriersClass;
  geometry.has_m = record.has_m && record.geometry == GeometryType::kPolyline;
  if (geometry.has_m) geometry.spatial_reference = WithRouteMeasures(*geometry.spatial_reference);
  Field field = MakeShapeField(std::move(geometry));
  field.required = true;
  return field;
}

/// The fields of a class in the making, each with its usage.
class FieldList {
 public:
  void Add(Field field, int32_t usage) {
    // The name is copied before the field is moved from; the other way round it would be read from
    // a moved-from string.
    usages_.emplace_back(field.name, usage);
    fields_.push_back(std::move(field));
  }

  // Merges one field of an existing class, matching names without regard to case. An unknown field
  // is added whole, with no usage noted for it. A known one gives up only its default, and only if
  // the types agree: an existing text field does not pass its default to an integer of the same
  // name.
  void TakeOver(const Field& existing) {
    const auto same =
        std::ranges::find_if(fields_, [&](const Field& own) { return EqualsNoCase(own.name, existing.name); });
    if (same == fields_.end()) {
      fields_.push_back(existing);
    } else if (same->type == existing.type) {
      same->default_value = existing.default_value;
    }
  }

  Ref<RZClassDefinition> Define(const ClassRecord& record) const {
    const auto definition = Make<RZClassDefinition>(
        RZClassDefinition::Header{std::wstring(record.name), record.row_class, record.lower_bound, record.upper_bound,
                                  record.is_input, record.is_output},
        Make<Fields>(fields_));
    // Usages are put by field name, so the definition has to hold its fields first.
    for (const auto& [name, usage] : usages_) Check(definition->put_FieldType(name, usage));
    return definition;
  }

 private:
  std::vector<Field> fields_;
  std::vector<std::pair<std::wstring, int32_t>> usages_;
};

FieldList SchemaFields(const ClassRecord& record, const Domains& domains, const DefinitionRequest& request) {
  FieldList fields;
  fields.Add(MakeIdField(), FieldUsage::kInput | FieldUsage::kNotEditable);
  if (record.geometry != GeometryType::kNull) {
    fields.Add(BuildShapeField(record, request.element), record.shape_usage | kHidden);
  }
  for (const FieldDefinition& field : record.fields) {
    if (field.since <= request.version) fields.Add(BuildSchemaField(field, domains), UsageInDefinition(field));
  }
  for (const FieldDefinition& family : record.families) {
    if (family.since > request.version || !request.element) continue;
    for (Field& field : BuildAttributeFields(family, *request.element)) {
      // Only a family whose usage is exactly input stays visible and editable; input combined with
      // another flag is hidden too.
      fields.Add(std::move(field), family.usage == FieldUsage::kInput ? family.usage : family.usage | kHidden);
    }
  }
  return fields;
}

// Relies on TakeOver having run for the same table, so that each field named here is in the
// definition. Fields without candidates are passed over.
void TakeOverCandidates(RZClassDefinition& definition, Table& existing) {
  const Ref<RZClassDefinition> existing_definition = ClassDefinitionOf(existing);
  for (const Field& field : *existing.GetFields()) {
    const auto candidates = Get(existing_definition, &IRZClassDefinition::get_FieldStringArray, field.name);
    if (!candidates.empty()) Check(definition.putref_FieldStringArray(field.name, candidates));
  }
}

}  // namespace

Field BuildSchemaField(const FieldDefinition& record, const Domains& domains) {
  Field field = CreateSchemaField(record, std::wstring(record.name));
  if (record.domain.empty()) return field;
  field.domain = FindSchemaDomain(domains, record.domain);
  // Only the source ID domain may be missing, and its field then has no domain at all; any other
  // unknown name is an error.
  if (!field.domain && record.domain != kSourceIDDomainName) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return field;
}

std::vector<Field> BuildAttributeFields(const FieldDefinition& family, const NetworkDescription& element) {
  std::vector<Field> fields;
  for (const NetworkAttribute& attribute : element.attributes) {
    // A family Total_ over the costs Minutes and Meters gives Total_Minutes and Total_Meters;
    // limited to time units, it gives just the first.
    if (attribute.usage != AttributeUsage::kCost || (family.time_units_only && !IsTimeUnit(attribute.units))) continue;
    fields.push_back(CreateSchemaField(family, std::wstring(family.name) + attribute.name));
    // Overrides CreateSchemaField, which would forbid null where the family has a default.
    fields.back().nullable = true;
  }
  return fields;
}

Ref<RZClassDefinition> BuildClassDefinition(const ClassRecord& record, const Domains& domains,
                                            const DefinitionRequest& request) {
  FieldList fields = SchemaFields(record, domains, request);
  const auto existing = FindMember<Table>(request.existing_classes, record.name);
  if (!existing) return fields.Define(record);

  // Define copies the list, so fields merged after it would be lost.
  for (const Field& field : *existing->GetFields()) fields.TakeOver(field);
  const Ref<RZClassDefinition> definition = fields.Define(record);
  TakeOverCandidates(*definition, *existing);
  return definition;
}

Ref<NamedSet> InitializeDefinition(const SolverSchema& schema, const DefinitionRequest& request) {
  const Domains domains = BuildSchemaDomains(schema, request.version, request.element);
  const auto definitions = Make<NamedSet>();
  for (const ClassRecord& record : schema.classes) {
    if (record.since <= request.version)
      Check(definitions->Add(record.name, BuildClassDefinition(record, domains, request)));
  }
  return definitions;
}

}  // namespace kovu
