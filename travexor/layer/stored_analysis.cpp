/*
 * Moves an analysis between a live context and the JSON properties of a layer definition. Solver,
 * locator and class locators travel as Base64 object streams, agents as XML texts, and a service's
 * network description under a key of its own. Loading reverses each step and checks the type of
 * every object it restores, so a damaged definition ends in an exception instead of a half-filled
 * result. The solver kind is kept beside the solver so that it can be read without restoring any
 * object.
 */
#include "travexor/layer/stored_analysis.h"

#include "platform/framework/base64.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/xml_serialize.h"
#include "platform/network/network_description.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/class_kinds.h"

namespace kovu {
namespace {

constexpr std::wstring_view kSolverKindKey = L"solverKind";
constexpr std::wstring_view kSolverKey = L"solver";
constexpr std::wstring_view kLocatorKey = L"locator";
constexpr std::wstring_view kClassLocatorsKey = L"classLocators";
constexpr std::wstring_view kAgentsKey = L"agents";
/// The description of the routing service that a layer solves on; a network dataset is found by its connection.
constexpr std::wstring_view kServiceNetworkKey = L"serviceNetwork";

// A null object is stored as an empty value, which StreamFromJson turns back into null, so a
// missing locator isn't mistaken for damage.
Json StreamToJson(const IUnknown* object) { return object ? Json(ToBase64(SaveObject(object))) : Json(); }

/// Another kind of object, or none, where the layer stored one is damaged data as well.
template <class T>
Ref<T> StoredAs(const Ref<IUnknown>& object) {
  // The cast gives null both for a null object and for one of another type, so a single test
  // covers both.
  Ref<T> stored = As<T>(object);
  if (!stored) ObjectStream::ThrowDamaged();
  return stored;
}

template <class T>
Ref<T> StreamFromJson(const Json& json) {
  // Null is accepted only here, before decoding. Once there is text, it must yield a T or the load
  // fails.
  return json.IsNull() ? nullptr : StoredAs<T>(LoadObject(FromBase64(json.AsString())));
}

/// As XML, which holds an agent's settings and none of its results. A context copies no other agent from a layer.
Json AgentsToJson(IRZContext& context) {
  Json agents = Json::Array();
  for (const auto& [name, agent] : MembersOf<IRZAgentDefinition>(Get(context, &IRZContext::get_Agents))) {
    // An agent that can't be written as XML is left out without an error. Its name in the context
    // isn't stored separately, only the XML text is.
    if (Is<IXMLSerialize>(agent)) agents.Add(ObjectToXml(agent).ToString());
  }
  return agents;
}

// Keeps one name per member in the members' order, including empty names, so positions still match
// the definition's list.
std::vector<std::wstring> DatasetsOf(const std::vector<carto::DefinitionPtr>& members) {
  std::vector<std::wstring> names;
  for (const carto::DefinitionPtr& member : members) names.push_back(member->data.dataset);
  return names;
}

}  // namespace

void StoreAnalysis(IRZContext& context, carto::LayerDefinition& definition) {
  const Ref<IRZSolver> solver = Get(context, &IRZContext::get_Solver);
  // Every key is written on each call, with an empty value where the context has no such object,
  // so nothing from an earlier save remains under these keys.
  definition.properties.Set(kSolverKindKey, GetSolverKind(solver))
      .Set(kSolverKey, StreamToJson(solver))
      .Set(kLocatorKey, StreamToJson(Get(context, &IRZContext::get_Locator)))
      .Set(kClassLocatorsKey, StreamToJson(Get(context, &IRZContext::get_ClassLocators)))
      .Set(kAgentsKey, AgentsToJson(context));
  // A context that doesn't implement IRZContextImpl is treated like one without a network element:
  // it has no service to store.
  const auto impl = As<IRZContextImpl>(&context);
  const Ref<NetworkDescription> element = impl ? Get(impl, &IRZContextImpl::get_NetworkElement) : nullptr;
  if (element && element->IsService()) {
    definition.properties.Set(kServiceNetworkKey, StreamToJson(element.get()));
  } else if (definition.properties.Has(kServiceNetworkKey)) {
    // Without this, a layer that moved from a service to a network dataset would still give its
    // old service in LoadServiceNetwork.
    definition.properties.Remove(kServiceNetworkKey);
  }
}

Ref<NetworkDescription> LoadServiceNetwork(const carto::LayerDefinition& definition) {
  // Properties that aren't a JSON object hold no keys, so they are tested before the search. A
  // missing key gives null, while a key with damaged content still throws.
  const Json* stored = definition.properties.IsObject() ? definition.properties.Find(kServiceNetworkKey) : nullptr;
  return stored ? StreamFromJson<NetworkDescription>(*stored) : nullptr;
}

AnalysisDefinition LoadAnalysis(const carto::LayerDefinition& definition) {
  const Json& stored = definition.properties;
  AnalysisDefinition analysis{.name = definition.name,
                              .solver = StreamFromJson<IRZSolver>(stored[kSolverKey]),
                              .locator = StreamFromJson<IRZLocator>(stored[kLocatorKey]),
                              .class_locators = StreamFromJson<IRZClassLocators>(stored[kClassLocatorsKey]),
                              .sublayer_datasets = DatasetsOf(definition.layers),
                              .table_datasets = DatasetsOf(definition.tables)};
  // Agents are restored in stored order. An XML text that yields some other object throws, which
  // drops the whole analysis and not just that agent.
  for (const Json& agent : stored[kAgentsKey].items()) {
    analysis.agents.push_back(StoredAs<IRZAgentDefinition>(ObjectFromXml(XmlDocument::Parse(agent.AsString()))));
  }
  return analysis;
}

// A definition without the key answers kNone.
SolverKind StoredSolverKind(const carto::LayerDefinition& definition) {
  return definition.properties.Get(kSolverKindKey, SolverKind::kNone);
}

}  // namespace kovu
