#include "travexor/gptools/framework/data_type_factories.h"

#include "platform/com/class_registry.h"
#include "travexor/gptools/framework/map_layer_value.h"
#include "travexor/gptools/framework/tool_table.h"
#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {
namespace {

constexpr gp::GPName kLayerTypes[] = {
    {L"GPRZLayer", Message::LayerTypeTitle, Message::LayerTypeSummary, Message::LayerTypeCategory, CLSID_GPRZLayerType},
    {L"GPRZHierarchySettings", Message::HierarchySettingsTypeTitle, Message::HierarchySettingsTypeSummary,
     Message::HierarchySettingsTypeCategory, CLSID_GPRZHierarchySettingsType},
};

constexpr gp::GPName kFieldMapTypes[] = {
    {L"RZClassFieldMap", Message::FieldMapTypeTitle, Message::FieldMapTypeSummary, Message::FieldMapTypeCategory,
     CLSID_RZClassFieldMapType},
};

}  // namespace

gp::GPName DataTypeFactoryBase::GetDataTypeName(std::wstring_view name) const { return FindNameRow(table_, name); }

Ref<gp::DataType> DataTypeFactoryBase::GetDataType(std::wstring_view name) {
  const Guid class_id = GetDataTypeName(name).class_id;
  Ref<gp::DataType>& type = types_[class_id];
  if (!type) type = Create<gp::DataType>(class_id);
  return type;
}

GPRZDataTypeFactory::GPRZDataTypeFactory() : Implements(kLayerTypes) {}

Ref<gp::Value> GPRZDataTypeFactory::MakeGPLayer(carto::Layer& layer) const { return MakeAnalysisLayerValue(layer); }

RZDataTypeFactory::RZDataTypeFactory() : DataTypeFactoryBase(kFieldMapTypes) {}

}  // namespace kovu
