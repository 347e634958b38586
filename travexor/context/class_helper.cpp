#include "travexor/context/class_helper.h"

#include "platform/framework/files.h"
#include "platform/store/table.h"

namespace kovu {
namespace {

constexpr std::wstring_view kDefinitionProperty = L"ClassDefinition";
constexpr std::wstring_view kRouteDataProperty = L"RouteData";

bool IsStored(const Table* table) { return table && !Is<IRZClassImpl>(table); }

void SetExtensionProperty(Table& table, std::wstring_view name, Variant value) {
  Ref<PropertySet> properties = table.ExtensionProperties();
  if (!properties) properties = Make<PropertySet>();
  properties->SetProperty(name, std::move(value));
  table.AlterExtensionProperties(properties);
}

std::wstring NoDefinition(const Table& table) { return Format(L"\"{}\" is not an analysis class.", table.Name()); }

Ref<IRZClassDefinition> ReadDefinition(const Table& table) {
  const Ref<PropertySet> properties = table.ExtensionProperties();
  if (!properties) throw HrException(E_INVALIDARG, NoDefinition(table));
  const Variant xml = properties->GetProperty(kDefinitionProperty);
  const auto definition =
      xml.IsText() ? As<IRZClassDefinition>(ObjectFromXml(XmlDocument::Parse(xml.Text()))) : nullptr;
  if (!definition) throw HrException(E_UNEXPECTED, NoDefinition(table));
  return definition;
}

}  // namespace

Ref<RZClassDefinition> RZClassHelper::DefinitionOf(Table& table) {
  const auto definition = As<RZClassDefinition>(Get(this, &IRZClassHelper::GetClassDefinition, &table));
  if (!definition) throw HrException(E_UNEXPECTED, NoDefinition(table));
  return definition;
}

HRESULT RZClassHelper::PutClassDefinition(Table* table, IRZClassDefinition* definition) {
  if (!definition) return E_UNEXPECTED;
  if (!table) return E_INVALIDARG;
  if (const auto in_memory = As<IRZClassImpl>(table)) return in_memory->putref_ClassDefinition(definition);
  return Guard([&] {
    SetExtensionProperty(*table, kDefinitionProperty, ObjectToXml(definition).ToString());
    stored_definitions_[table->CatalogPath()] = definition;
  });
}

HRESULT RZClassHelper::GetClassDefinition(Table* table, Ref<IRZClassDefinition>* definition) {
  if (!table) return E_INVALIDARG;
  if (const auto in_memory = As<IRZClass2>(table)) return in_memory->get_ClassDefinition(definition);
  return Guard([&] { Out(definition) = StoredDefinition(*table); });
}

Ref<IRZClassDefinition> RZClassHelper::StoredDefinition(Table& table) {
  const std::wstring path = table.CatalogPath();
  auto known = stored_definitions_.find(path);
  if (known == stored_definitions_.end()) known = stored_definitions_.emplace(path, ReadDefinition(table)).first;
  // The table may have been given other fields since its definition was stored.
  Check(Require<IRZClassDefinitionImpl>(known->second)->ReplaceFields(table.GetFields()));
  return known->second;
}

HRESULT RZClassHelper::DeleteAllRows(Table* table) {
  if (!table) return E_INVALIDARG;
  return Guard([&] { table->DeleteAllRows(); });
}

HRESULT RZClassHelper::SetSaveRowsOnPersist(Table* table, bool save) {
  const auto in_memory = As<IRZClass2>(table);
  return in_memory ? in_memory->put_SaveRowsOnPersist(save) : S_OK;
}

HRESULT RZClassHelper::GetSaveRowsOnPersist(Table* table, bool* save) {
  const auto in_memory = As<IRZClass2>(table);
  return in_memory ? in_memory->get_SaveRowsOnPersist(save) : Give(save, true);
}

HRESULT RZClassHelper::SetRouteData(Table* table, std::wstring_view path) {
  if (!IsStored(table) || path.empty()) return E_INVALIDARG;
  return Guard([&] {
    const std::string content = ReadFile(ToPath(path));
    SetExtensionProperty(*table, kRouteDataProperty, Bytes(content.begin(), content.end()));
  });
}

HRESULT RZClassHelper::GetRouteData(Table* table, std::wstring_view path) {
  if (!IsStored(table) || path.empty()) return E_INVALIDARG;
  return Guard([&] {
    const Ref<PropertySet> properties = table->ExtensionProperties();
    const Variant data = properties ? properties->GetProperty(kRouteDataProperty) : Variant();
    const Bytes* bytes = data.GetBytes();
    if (!bytes) throw HrException(E_FAIL, Format(L"\"{}\" has no route data.", table->Name()));
    WriteFile(ToPath(path), std::string(bytes->begin(), bytes->end()));
  });
}

HRESULT RZClassHelper::RemoveRouteData(Table* table) {
  if (!IsStored(table)) return E_INVALIDARG;
  return Guard([&] {
    const Ref<PropertySet> properties = table->ExtensionProperties();
    if (properties && properties->RemoveProperty(kRouteDataProperty)) table->AlterExtensionProperties(properties);
  });
}

}  // namespace kovu
