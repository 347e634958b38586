/*
 * Implements the values that stand for data by a path or a layer name. The name is the text form,
 * and the path, display name and fields describe what it refers to, so a new text discards them.
 * Derived classes extend the saving, loading and emptying of their base by calling it explicitly.
 */
#include "platform/geoprocessing/data_values.h"

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/store/table.h"

namespace kovu::gp {

// Keeps `empty_` in step with the name, so changes should go through here.
void DataValue::SetName(std::wstring_view name) {
  name_ = name;
  empty_ = name_.empty();
}

void DataValue::Empty() {
  SetName({});
  catalog_path_.clear();
  display_name_.clear();
  fields_ = nullptr;
}

GPMessage DataValue::SetAsText(std::wstring_view text) {
  // The same text again keeps the path, display name and fields that were set for it.
  if (text == name_) return {};
  // Copied first because `text` may view one of the strings that Empty clears.
  const std::wstring name(text);
  // The qualified call bypasses overrides, so a composite layer's children and a record set's
  // table are left alone.
  DataValue::Empty();
  SetName(name);
  return {};
}

Variant DataValue::Describe(std::wstring_view property) const {
  // "name" gives the display name, while the text form is "nameString".
  if (EqualsNoCase(property, L"name")) return DisplayName();
  if (EqualsNoCase(property, L"nameString")) return name_;
  if (EqualsNoCase(property, L"catalogPath")) return CatalogPath();
  if (EqualsNoCase(property, L"fields")) return fields_;
  return Value::Describe(property);
}

void DataValue::SaveBase(ObjectStream& stream) const {
  Value::SaveBase(stream);
  // Writes the path and display name as stored, so one that was never set still follows the name
  // after loading. LoadBase must read in the same order.
  stream.Write(name_, catalog_path_, display_name_, fields_);
}

void DataValue::LoadBase(ObjectStream& stream) {
  Value::LoadBase(stream);
  stream.Read(name_, catalog_path_, display_name_, fields_);
}

void DataValue::SerializeBase(XMLSerializeData& data) const {
  Value::SerializeBase(data);
  data.Add(L"NameString", name_).Add(L"CatalogPath", catalog_path_).Add(L"DisplayName", display_name_);
  if (fields_) data.Add(L"Fields", fields_);
}

void DataValue::DeserializeBase(const XMLSerializeData& data) {
  Value::DeserializeBase(data);
  name_ = data.Get<std::wstring>(L"NameString");
  catalog_path_ = data.Get<std::wstring>(L"CatalogPath");
  display_name_ = data.Get<std::wstring>(L"DisplayName");
  fields_ = data.Get<Ref<Fields>>(L"Fields");
}

Ref<DataValue> DescribeTable(const Table& table, std::wstring_view name, std::wstring_view display_name) {
  const Ref<DataValue> value =
      table.IsFeatureClass() ? Ref<DataValue>(Make<FeatureLayerValue>()) : Ref<DataValue>(Make<TableViewValue>());
  value->SetName(name);
  value->SetDisplayName(display_name);
  // A table without a workspace has its plain name as its path.
  value->SetCatalogPath(table.GetWorkspace() ? table.CatalogPath() : table.Name());
  value->SetFields(table.GetFields());
  return value;
}

void CompositeLayerValue::Remove(size_t index) {
  // Erasing at or past the end would be undefined, so an index equal to the size throws too.
  if (index >= children_.size()) throw HrException(E_INVALIDARG);
  children_.erase(children_.begin() + static_cast<ptrdiff_t>(index));
}

void CompositeLayerValue::Empty() {
  // Clear is virtual, so a module's override runs here as well.
  Clear();
  DataValue::Empty();
}

void CompositeLayerValue::SaveBase(ObjectStream& stream) const {
  DataValue::SaveBase(stream);
  stream.Write(children_);
}

void CompositeLayerValue::LoadBase(ObjectStream& stream) {
  DataValue::LoadBase(stream);
  stream.Read(children_);
}

void CompositeLayerValue::SerializeBase(XMLSerializeData& data) const {
  DataValue::SerializeBase(data);
  data.Add(L"Layers", children_);
}

void CompositeLayerValue::DeserializeBase(const XMLSerializeData& data) {
  DataValue::DeserializeBase(data);
  children_ = data.Get<std::vector<Ref<DataValue>>>(L"Layers");
}

void RecordSetValue::Empty() {
  // IsEmpty looks at both the table and the name, so both have to go.
  table_ = nullptr;
  DataValue::Empty();
}

}  // namespace kovu::gp
