#include "travexor/gptools/framework/attribute_parameter_table.h"

#include "platform/com/calls.h"
#include "platform/framework/arrays.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_description.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "travexor/gptools/framework/messages.h"
#include "travexor/gptools/helpers/attribute_parameters.h"
#include "travexor/interfaces/context.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

constexpr std::wstring_view kAttributeField = L"AttributeName";
constexpr std::wstring_view kParameterField = L"ParameterName";
constexpr std::wstring_view kValueField = L"ParameterValue";
constexpr int32_t kNameLength = 255;
constexpr int32_t kAnyLength = 0;

template <class Named>
std::vector<Named> SortedByName(std::vector<Named> items) {
  std::ranges::stable_sort(items, NoCaseLess(), &Named::name);
  return items;
}

bool TakesText(const AttributeParameter& parameter) {
  return parameter.type != VT_UNKNOWN && parameter.type != VT_ARRAY;
}

NoCaseSet AttributesUsedBy(IRZSolverDefinition& solver) {
  NoCaseSet used{Get(solver, &IRZSolverDefinition::get_ImpedanceAttributeName)};
  for (const auto list :
       {&IRZSolverDefinition::get_RestrictionAttributeNames, &IRZSolverDefinition::get_AccumulateAttributeNames}) {
    if (const Ref<StringArray> names = Get(solver, list)) used.insert(names->begin(), names->end());
  }
  return used;
}

int RequireField(const Table& table, std::wstring_view name) {
  if (const int index = table.FindField(name); index >= 0) return index;
  throw HrException(E_INVALIDARG, Format(L"The table of attribute parameter values has no field \"{}\".", name));
}

}  // namespace

gp::Parameter MakeAttributeParameterValuesParameter() {
  const auto rows = Make<gp::RecordSetValue>();
  rows->SetTable(CreateAttributeParameterValuesRecordSet());
  return {.name = L"attribute_parameter_values",
          .display_name = Message::AttributeParameterValuesParameter,
          .type = gp::RecordSetType(),
          .usage = gp::kOptional,
          .value = rows};
}

Ref<Table> CreateAttributeParameterValuesRecordSet() {
  return CreateMemoryWorkspace()->CreateTable({L"AttributeParameterValues",
                                               {MakeIdField(),
                                                {std::wstring(kAttributeField), FieldType::kString, kNameLength},
                                                {std::wstring(kParameterField), FieldType::kString, kNameLength},
                                                {std::wstring(kValueField), FieldType::kString, kAnyLength}}});
}

void FillAttributeParameterValues(gp::Value& value, const NetworkSchema* network) {
  const Ref<gp::RecordSetValue> rows = As<gp::RecordSetValue>(&value);
  if (!rows || !rows->GetTable()) return;
  rows->SetTable(CreateAttributeParameterValuesRecordSet());
  if (!network) return;
  for (const NetworkAttribute& attribute : SortedByName(network->attributes)) {
    for (const AttributeParameter& parameter : SortedByName(attribute.parameters)) {
      if (!TakesText(parameter)) continue;
      rows->GetTable()->Insert({{kAttributeField, attribute.name},
                                {kParameterField, parameter.name},
                                {kValueField, AttributeParameterText(parameter, parameter.default_value)}});
    }
  }
}

void ApplyAttributeParameterValues(IRZContext& context, const gp::Value& value, IRZSolverDefinition& solver,
                                   gp::Environment& environment, Messages& messages) {
  if (value.IsEmpty()) return;
  const gp::TableView view = gp::DecodeTableView(value, environment);
  const auto network = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_NetworkElement);
  if (!view || !network) throw HrException(E_UNEXPECTED);
  const int attribute_field = RequireField(*view.table, kAttributeField);
  const int parameter_field = RequireField(*view.table, kParameterField);
  const int value_field = RequireField(*view.table, kValueField);
  const NoCaseSet used = AttributesUsedBy(solver);
  for (const Row& row : view.table->Search(view.filter)) {
    const std::wstring attribute_name = row.Text(attribute_field);
    const std::wstring parameter_name = row.Text(parameter_field);
    const NetworkAttribute* attribute = network->FindAttribute(attribute_name);
    if (!attribute) messages.Add(gp::Warning(msg::kAttributeMissing, attribute_name, parameter_name));
    if (!attribute || !used.contains(attribute_name)) continue;
    const AttributeParameter* parameter = attribute->FindParameter(parameter_name);
    if (!parameter || !TakesText(*parameter)) {
      messages.Add(gp::Warning(msg::kAttributeParameterMissing, parameter_name, attribute_name));
      continue;
    }
    const std::optional<Variant> chosen = AttributeParameterFromText(*parameter, row.Text(value_field));
    if (!chosen) {
      // The caller reports the failure of the whole table; this says which row it was.
      messages.Add(gp::Error(msg::kAttributeParameterValueInvalid, parameter_name, attribute_name));
      throw HrException(E_FAIL);
    }
    Check(solver.put_AttributeParameterValue(attribute->name, parameter->name, *chosen));
  }
}

}  // namespace kovu
