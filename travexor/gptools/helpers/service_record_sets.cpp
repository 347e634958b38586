#include "travexor/gptools/helpers/service_record_sets.h"

#include "platform/com/calls.h"
#include "platform/com/error.h"
#include "platform/framework/settings.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "travexor/base/value_units.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {
namespace {

constexpr std::wstring_view kSourceOid = L"SourceOID";
constexpr std::wstring_view kSpecialtyNames = L"SpecialtyNames";
/// The build hash of a network that a service solves on: its source IDs mean nothing there.
constexpr int32_t kServiceBuildHash = 1;

/// A table field and where it goes in the record set.
struct CopiedField {
  int source = -1;
  int target = -1;
  std::optional<UnitConversion> conversion;
  bool reset = false;
};

struct PackedField {
  int target = -1;
  std::vector<int> sources;
};

/// Name -> the specialties of that name, joined with blanks; read once instead of once per row.
std::map<std::wstring, std::wstring, std::less<>> JoinedSpecialties(Table& specialties) {
  int name = specialties.FindField(L"OrderName");
  if (name < 0) name = specialties.FindField(L"RouteName");
  const int specialty = specialties.FindField(L"SpecialtyName");
  std::map<std::wstring, std::wstring, std::less<>> joined;
  if (name < 0 || specialty < 0) return joined;
  for (Row& row : specialties.Search()) {
    std::wstring text = row.Text(specialty);
    if (text.empty()) continue;
    std::wstring& names = joined[row.Text(name)];
    if (!names.empty()) names += L' ';
    names += text;
  }
  return joined;
}

constexpr std::wstring_view kLocationFields[] = {L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"};
constexpr std::wstring_view kBarrierFactorFields[] = {L"ScaledTimeFactor", L"ScaledDistanceFactor",
                                                      L"ScaledCostFactor"};

/// The fields of a record set made from a table, and which of the table's fields each kept one is made from.
struct RecordSetLayout {
  TableDefinition definition;
  std::vector<std::pair<int, std::wstring>> kept;  ///< Field of the table, name in the record set.
};

/// The table's shape, then its editable fields under their new names where the shape accepts them, then the extra
/// fields that the table lacks.
RecordSetLayout LayOutRecordSet(const Table& table, const RecordSetShape& shape) {
  const Fields& fields = *table.GetFields();
  RecordSetLayout layout{.definition = {.name = table.Name()}};
  TableDefinition& definition = layout.definition;
  if (fields.ShapeIndex() >= 0) definition.fields.push_back(fields[fields.ShapeIndex()]);
  for (int i = 0; i < fields.Count(); ++i) {
    const Field& field = fields[i];
    if (i == fields.ShapeIndex() || i == fields.IdIndex() || !field.editable) continue;
    auto rename = shape.renames.find(field.name);
    std::wstring name = rename == shape.renames.end() ? field.name : rename->second;
    if (shape.accepted && !shape.accepted->contains(name)) continue;
    Field copy = field;
    copy.name = name;
    definition.fields.push_back(std::move(copy));
    layout.kept.emplace_back(i, name);
  }
  auto has_field = [&](std::wstring_view name) {
    return std::ranges::any_of(definition.fields, [&](const Field& f) { return f.name == name; });
  };
  for (const Field& extra : shape.extra_fields)
    if (!has_field(extra.name)) definition.fields.push_back(extra);
  return layout;
}

/// Where each kept field goes in the record set, with the conversion of its units when the shape names one.
std::vector<CopiedField> CopiedFields(const std::vector<std::pair<int, std::wstring>>& kept, const Fields& target,
                                      const RecordSetShape& shape) {
  std::vector<CopiedField> copied;
  for (const auto& [source, name] : kept) {
    CopiedField field{source, target.Find(name), std::nullopt, shape.reset_source_ids && name == kSourceOid};
    if (auto conversion = shape.conversions.find(name); conversion != shape.conversions.end())
      if (conversion->second.from != Units::kUnknown || conversion->second.to != Units::kUnknown)
        field.conversion = conversion->second;
    copied.push_back(field);
  }
  return copied;
}

/// The record set's fields that hold several of the table's fields in one text, with those that the table has.
std::vector<PackedField> PackedFields(const RecordSetShape& shape, const Fields& fields, const Fields& target) {
  std::vector<PackedField> packed;
  for (const auto& [name, locals] : shape.packed) {
    PackedField field{target.Find(name), {}};
    if (field.target < 0) continue;
    for (const std::wstring& local : locals)
      if (int index = fields.Find(local); index >= 0) field.sources.push_back(index);
    packed.push_back(std::move(field));
  }
  return packed;
}

/// A row's values of the copied fields, a source ID reset to -1 and a number in the units of the record set.
void CopyFieldValues(const Row& row, const std::vector<CopiedField>& copied, Row& buffer) {
  for (const CopiedField& field : copied) {
    Variant value = row.Value(field.source);
    if (field.reset) {
      value = Variant(int32_t{-1});
    } else if (field.conversion && value.IsNumber()) {
      Variant converted;
      if (Succeeded(ConvertVariantUnits(value, field.conversion->from, field.conversion->to, &converted)))
        value = converted;
    }
    buffer.Set(field.target, value);
  }
}

/// The row's values of the packed fields, joined with blanks up to the first that is null.
void PackFieldValues(const Row& row, const std::vector<PackedField>& packed, Row& buffer) {
  for (const PackedField& field : packed) {
    std::wstring text;
    for (int source : field.sources) {
      const Variant& value = row.Value(source);
      if (!value.HasValue()) break;
      if (!text.empty()) text += L' ';
      text += value.ToString();
    }
    buffer.Set(field.target, Variant(text));
  }
}

}  // namespace

Ref<Table> PrepareServiceRecordSet(const Json& task_parameter, Table* local, std::wstring_view class_name) {
  const Json* schema = task_parameter.IsObject() ? task_parameter.Find(L"defaultValue") : nullptr;
  if (!schema || !schema->IsObject())
    throw HrException(E_UNEXPECTED, L"The task's input for \"" + std::wstring(class_name) + L"\" is no record set.");
  Ref<Table> record_set = gp::RecordSetFromJson(*schema);
  if (local) {
    for (std::wstring_view name : kLocationFields) {
      const int index = local->FindField(name);
      if (index >= 0 && record_set->FindField(name) < 0) record_set->AddField((*local->GetFields())[index]);
    }
  }
  if (class_name == L"PolylineBarriers") {
    if (record_set->FindField(L"BarrierType") < 0)
      record_set->AddField(Field{.name = L"BarrierType", .type = FieldType::kInteger});
    for (std::wstring_view name : kBarrierFactorFields)
      if (record_set->FindField(name) < 0)
        record_set->AddField(Field{.name = std::wstring(name), .type = FieldType::kDouble});
  }
  return record_set;
}

Ref<Table> CopyTableToRecordSet(Table& table, const RecordSetShape& shape) {
  const Fields& fields = *table.GetFields();
  if (fields.IdIndex() < 0) throw HrException(E_UNEXPECTED, L"\"" + table.Name() + L"\" has no ObjectID field.");
  RecordSetLayout layout = LayOutRecordSet(table, shape);

  Ref<Workspace> workspace = CreateMemoryWorkspace(L"RecordSet");
  Ref<Table> record_set = workspace->CreateTable(std::move(layout.definition));
  const Fields& target = *record_set->GetFields();
  const std::vector<CopiedField> copied = CopiedFields(layout.kept, target, shape);
  const std::vector<PackedField> packed = PackedFields(shape, fields, target);
  std::map<std::wstring, std::wstring, std::less<>> specialties;
  const int name_field = fields.Find(L"Name");
  const int specialty_field = target.Find(kSpecialtyNames);
  if (shape.specialties && name_field >= 0 && specialty_field >= 0) specialties = JoinedSpecialties(*shape.specialties);

  Ref<Row> buffer = record_set->CreateRowBuffer();
  for (Row& row : table.Search(shape.filter)) {
    buffer->Reset();
    if (target.ShapeIndex() >= 0) buffer->SetShape(row.Shape().get());
    CopyFieldValues(row, copied, *buffer);
    PackFieldValues(row, packed, *buffer);
    if (!specialties.empty())
      if (auto joined = specialties.find(row.Text(name_field)); joined != specialties.end())
        buffer->Set(specialty_field, Variant(joined->second));
    buffer->SetId(row.Id());
    record_set->InsertKeepingId(*buffer);
  }
  return record_set;
}

Ref<Table> FillServiceRecordSetFromClass(AnalysisMapLayer& layer, std::wstring_view class_name,
                                         const std::map<std::wstring, std::wstring, std::less<>>& renames,
                                         const std::unordered_set<std::wstring>* accepted) {
  Ref<Table> table = layer.FindClassTable(class_name);
  if (!table) throw HrException(E_UNEXPECTED, L"The layer has no class \"" + std::wstring(class_name) + L"\".");
  if (table->RowCount() == 0) return nullptr;
  RecordSetShape shape{.renames = renames, .accepted = accepted};
  if (Ref<IRZSolver> solver = Get(&layer.Context(), &IRZContext::get_Solver))
    if (auto definition = As<IRZSolverDefinition>(solver)) {
      int32_t hash = -1;
      shape.reset_source_ids = Succeeded(definition->get_NetworkBuildHash(&hash)) && hash == kServiceBuildHash;
    }
  return CopyTableToRecordSet(*table, shape);
}

}  // namespace kovu
