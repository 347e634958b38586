/*
 * Gathers what the editor of a field map needs and hands it to DescribeFieldMapControl.
 * DescribeControl takes the map from the value and, from the dependencies, the input's fields and
 * the class that the sublayer name picks out of the analysis layer. The class's fields are merged
 * from its stored table and its definition before the XML is built. Malformed arguments throw,
 * while missing input fields or an unknown sublayer give no description.
 */
#include "travexor/gptools/framework/field_map_type.h"

#include "platform/cartography/table_view.h"
#include "platform/geoprocessing/decode.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/store/table.h"
#include "travexor/context/class_helper.h"
#include "travexor/gptools/framework/agent_tables.h"
#include "travexor/gptools/framework/field_map_control.h"
#include "travexor/gptools/framework/layer_value.h"
#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/layer/analysis_map_layer.h"

namespace kovu {
namespace {

/// Of the first table where there are several; null when it names none.
Ref<Fields> InputFields(const gp::Value& input, gp::Environment& environment) {
  if (const Ref<gp::MultiValue> list = As<gp::MultiValue>(&input); list && !list->IsEmpty()) {
    // The list holds names, so the first one is wrapped in a table view value and then read like a
    // single input.
    const auto first = Make<gp::TableViewValue>();
    first->SetName(list->items.front());
    return InputFields(*first, environment);
  }
  const gp::TableView view = gp::DecodeTableView(input, environment);
  return view ? view.table->GetFields() : nullptr;
}

Ref<IRZClassDefinition> FindSublayerClass(const GPRZLayer& layer, std::wstring_view name) {
  for (const auto& [value, definition] : layer.Members()) {
    const std::wstring& own = value->DisplayName();
    // A member without a display name goes by the last part of its catalog path, and case does not
    // matter.
    if (EqualsNoCase(own.empty() ? LastPathComponent(value->CatalogPath()) : own, name)) return definition;
  }
  return nullptr;
}

void AddMissingFields(std::vector<Field>& fields, const Fields& more) {
  for (const Field& field : more) {
    // The first field of a name wins, also within one source, so the order of the calls decides
    // whose definition is kept.
    if (std::ranges::none_of(fields, [&](const Field& known) { return EqualsNoCase(known.name, field.name); })) {
      fields.push_back(field);
    }
  }
}

/// Those of the stored class, if the layer is in the map, and then those that only the value knows yet.
Ref<Fields> ClassFields(IRZClassDefinition& definition, AnalysisMapLayer* layer) {
  std::vector<Field> fields;
  if (const Ref<Table> table =
          layer ? layer->FindClassTable(Get(definition, &IRZClassDefinition::get_Name)) : nullptr) {
    AddMissingFields(fields, *ClassDefinitionOf(*table)->GetFields());
    AddMissingFields(fields, *table->GetFields());
  }
  if (const Ref<Fields> described = Get(definition, &IRZClassDefinition::get_Fields))
    AddMissingFields(fields, *described);
  return Make<Fields>(fields);
}

}  // namespace

RZClassFieldMapType::RZClassFieldMapType() : DataType(L"RZClassFieldMap", Message::FieldMapTypeTitle) {}

std::optional<std::wstring> RZClassFieldMapType::DescribeControl(const gp::Value& value,
                                                                 const std::vector<Ref<gp::Value>>& dependencies,
                                                                 gp::Environment& environment) const {
  enum { kInput, kLayer, kSublayer, kCount };
  const Ref<IRZClassFieldMap> map = As<IRZClassFieldMap>(&value);
  // The size is tested before the enum is used as an index: there must be exactly three
  // dependencies, none of them null.
  if (!map || dependencies.size() != kCount || std::ranges::count(dependencies, nullptr, &Ref<gp::Value>::get) > 0)
    throw HrException(E_INVALIDARG);
  const Ref<Fields> input = InputFields(*dependencies[kInput], environment);
  const Ref<GPRZLayer> layer = As<GPRZLayer>(dependencies[kLayer]);
  const auto definition =
      As<RZClassDefinition>(layer ? FindSublayerClass(*layer, dependencies[kSublayer]->GetAsText()) : nullptr);
  // A definition is found only where there is a layer, so layer can be dereferenced below.
  if (!input || !definition) return std::nullopt;
  const Ref<Fields> fields = ClassFields(*definition, As<AnalysisMapLayer>(gp::DecodeLayer(*layer, environment)));
  return DescribeFieldMapControl(*map, *definition, *fields, *input);
}

}  // namespace kovu
