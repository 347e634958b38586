/*
 * Keeps the default locator, the locators of single classes and the network path, and moves them
 * to and from streams, XML and JSON. Lookups try a class's own entry first and fall back to the
 * default locator. Each reader replaces the whole list of entries and has to mirror its writer.
 * The JSON form has a second use, since IsEqual compares two definitions by it.
 */
#include "travexor/gptools/framework/layer_value_definition.h"

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "travexor/locating/locator.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 0;

}  // namespace

SPXRZLayerDefinition::SPXRZLayerDefinition() : locator(Make<RZLocator>()) {}

SPXRZLayerDefinition::SPXRZLayerDefinition(IRZLocator* default_locator, IRZClassLocators* own_locators,
                                           std::wstring network)
    : locator(default_locator), class_locators(ListClassLocators(own_locators)), network_path(std::move(network)) {}

// The pointer leads into `class_locators`, so it must not be used after an entry is added or the
// list is reloaded.
ClassLocator* SPXRZLayerDefinition::FindOverride(std::wstring_view class_name) {
  const auto found = std::ranges::find_if(
      class_locators, [&](const ClassLocator& entry) { return EqualsNoCase(entry.class_name, class_name); });
  return found == class_locators.end() ? nullptr : &*found;
}

Ref<IRZLocator> SPXRZLayerDefinition::FindLocatorForClass(std::wstring_view class_name) {
  const ClassLocator* own = FindOverride(class_name);
  // The entry decides, not its locator: an entry that holds null answers null and does not fall
  // back to the default.
  return own ? own->locator : locator;
}

// Does not look for an existing entry. FindOverride returns the first match, so a second entry of
// the same name would never be found; callers check with FindOverride first.
Ref<IRZLocator> SPXRZLayerDefinition::AddLocatorOverride(IRZLocator* source, std::wstring_view class_name) {
  if (!source || class_name.empty()) return nullptr;
  class_locators.push_back({std::wstring(class_name), CloneOf(source)});
  // This is the copy held in the list, so changes made through it reach the class's settings but
  // not `source`.
  return class_locators.back().locator;
}

void SPXRZLayerDefinition::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // Load reads in exactly this order: path, default locator, count, then name and locator of each
  // entry.
  stream.Write(network_path, locator);
  stream.WriteCount(class_locators.size());
  for (const ClassLocator& entry : class_locators) stream.Write(entry.class_name, entry.locator);
}

void SPXRZLayerDefinition::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(network_path, locator);
  // Makes the counted number of empty entries first, which also drops the old ones; the loop then
  // fills them in place.
  class_locators.assign(stream.ReadCount(), {});
  for (ClassLocator& entry : class_locators) stream.Read(entry.class_name, entry.locator);
}

void SPXRZLayerDefinition::Serialize(XMLSerializeData& data) const {
  data.Add(L"NetworkPath", network_path).Add(L"Locator", locator);
  XMLSerializeData overrides = data.AddElement(L"LocatorOverrides");
  for (const ClassLocator& entry : class_locators) {
    overrides.AddElement(L"LocatorOverride").Add(L"Name", entry.class_name).Add(L"Locator", entry.locator);
  }
}

void SPXRZLayerDefinition::Deserialize(const XMLSerializeData& data) {
  network_path = data.Get<std::wstring>(L"NetworkPath");
  locator = data.Get<Ref<IRZLocator>>(L"Locator");
  class_locators.clear();
  for (const XmlNode element : data.Element().Select(L"LocatorOverrides/LocatorOverride")) {
    // The nested reader is given the version of the outer data, so that entries are read by the
    // same version as the rest.
    const XMLSerializeData entry(element, data.Version());
    class_locators.push_back({entry.Get<std::wstring>(L"Name"), entry.Get<Ref<IRZLocator>>(L"Locator")});
  }
}

// A setting left out here is also ignored by IsEqual. Null locators are written as an empty value.
void SPXRZLayerDefinition::SerializeJSON(Json& object, const PropertySet* options) const {
  const auto to_json = [&](IRZLocator* held) { return held ? ToJson(held, options) : Json(); };
  object.Set(L"type", kClass.name).Set(L"networkPath", network_path).Set(L"locator", to_json(locator));
  for (const ClassLocator& entry : class_locators) {
    object.Member(L"locatorOverrides")
        .Add(Json::Object())
        .Set(L"name", entry.class_name)
        .Set(L"locator", to_json(entry.locator));
  }
}

void SPXRZLayerDefinition::DeserializeJSON(const Json& object, const PropertySet* options) {
  network_path = object.Get<std::wstring>(L"networkPath");
  locator = FromJson<RZLocator>(object[L"locator"], options);
  class_locators.clear();
  for (const Json& entry : object[L"locatorOverrides"].items()) {
    class_locators.push_back({entry.Get<std::wstring>(L"name"), FromJson<RZLocator>(entry[L"locator"], options)});
  }
}

// Agents that are not feature agents are skipped, so the result can be shorter than the locator's
// agent count, and a position in it is not always the agent's index in the locator.
LocatorAgents FeatureAgentsOf(IRZLocator* locator) {
  LocatorAgents agents;
  for (int32_t i = 0; locator && i < Get(locator, &IRZLocator::get_LocatorAgentCount); ++i) {
    const auto agent = As<IRZLocatorFeatureAgentDefinition>(Get(locator, &IRZLocator::get_LocatorAgent, i));
    if (agent) agents.push_back(agent);
  }
  return agents;
}

}  // namespace kovu
