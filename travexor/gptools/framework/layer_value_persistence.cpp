/*
 * Saves and restores a GPRZLayer in two forms: a binary object stream with a version of its own,
 * and an XML document whose elements are found by name. Save and Load must walk the same parts in
 * the same order under matching version tests, so a part added to one needs its match in the
 * other. In both forms the locate settings have an old shape, of separate values, and a new one, a
 * whole layer definition. Old values are read through the layer's own setters into a new
 * definition.
 */
#include <algorithm>
#include <ranges>

#include "platform/framework/keywords.h"
#include "platform/framework/object_stream.h"
#include "travexor/gptools/framework/layer_value.h"

namespace kovu {
namespace {

// The first stream version that has each part.
constexpr int16_t kWithParameterValues = 1;
constexpr int16_t kWithTableViews = 2;
// Only version 3 stores this flag by itself. From version 4 on it travels in the JSON of the layer
// definition, hence the tests with == in Save and Load.
constexpr int16_t kWithExcludeRestricted = 3;
/// The locate settings move into the layer definition.
constexpr int16_t kWithDefinition = 4;

// These number XML documents and are compared with data.Version(), while those above number the
// object stream. Documents of versions 4 to 299 are written with both the layer definition and the
// old locate elements.
constexpr DocumentVersion kFirstDocumentWithoutLocateElements = 300;
constexpr DocumentVersion kFirstDocumentWithParameterElements = 3;
constexpr DocumentVersion kFirstDocumentWithDefinition = 4;

constexpr Keyword<DocumentVersion> kFirstDocumentOfSolver[] = {
    {L"Vehicle Routing Problem Solver", 3},
    {L"Location-Allocation Solver", 4},
};

/// Nothing is written for no objects.
template <class T>
void AddArray(XMLSerializeData& data, std::wstring_view name, std::wstring_view element_name,
              const std::vector<Ref<T>>& objects) {
  if (objects.empty()) return;
  XMLSerializeData array = data.AddElement(name);
  array.SetType(ArrayTypeName(element_name));
  for (const Ref<T>& object : objects) array.Add(element_name, object);
}

// AddArray leaves out an empty list, so a missing element is normal here and the result of Read is
// not looked at.
template <class T>
std::vector<Ref<T>> ReadArray(const XMLSerializeData& data, std::wstring_view name, std::wstring_view element_name) {
  std::vector<Ref<T>> objects;
  data.Read(name, objects, element_name);
  std::erase(objects, nullptr);
  return objects;
}

template <class T>
std::vector<Ref<T>> ReadObjects(ObjectStream& stream) {
  auto objects = stream.Read<std::vector<Ref<T>>>();
  std::erase(objects, nullptr);
  return objects;
}

/// The XML form of a network is its template, so where it lies and how it stands follow in an element of their own.
void AddNetwork(XMLSerializeData& data, const NetworkDescription& network) {
  data.Add(L"NetworkDataset", &network);
  XMLSerializeData status = data.AddElement(L"NetworkStatus");
  status.Add(L"CatalogPath", network.catalog_path).Add(L"SpatialReference", network.spatial_reference);
  status.Add(L"XMin", network.extent.xmin).Add(L"YMin", network.extent.ymin);
  status.Add(L"XMax", network.extent.xmax).Add(L"YMax", network.extent.ymax);
  status.Add(L"State", network.state).Add(L"BuildTime", network.build_time).Add(L"BuildHash", network.build_hash);
}

// NetworkStatus is optional: without it the network comes back as its template alone.
Ref<NetworkDescription> ReadNetwork(const XMLSerializeData& data) {
  const auto network = data.Get<Ref<NetworkDescription>>(L"NetworkDataset");
  if (!network || !data.Has(L"NetworkStatus")) return network;
  const XMLSerializeData status(data.Element().Child(L"NetworkStatus"), data.Version());
  status.Read(L"CatalogPath", network->catalog_path);
  status.Read(L"SpatialReference", network->spatial_reference);
  status.Read(L"XMin", network->extent.xmin);
  status.Read(L"YMin", network->extent.ymin);
  status.Read(L"XMax", network->extent.xmax);
  status.Read(L"YMax", network->extent.ymax);
  status.Read(L"State", network->state);
  status.Read(L"BuildTime", network->build_time);
  status.Read(L"BuildHash", network->build_hash);
  return network;
}

}  // namespace

// A solver that is not in the table counts as supported from version 1. At version 3 the Vehicle
// Routing Problem Solver passes, as 3 >= 3, and the Location-Allocation Solver does not, as 3 < 4.
bool GPRZLayer::IsSupportedAtVersion(DocumentVersion version) const {
  const Variant solver = generic_properties_ ? generic_properties_->GetProperty(L"SolverName") : Variant();
  return version >= FindKeywordValue(kFirstDocumentOfSolver, solver.Text()).value_or(1);
}

// Throws with the caller's code: E_UNEXPECTED on a save, E_INVALIDARG on a read. With 3 classes
// and 2 members the result has 2 entries and there is no error, so a caller that needs one for
// each class must compare the counts.
std::vector<Ref<Fields>> GPRZLayer::FieldsOfClasses(HRESULT failure) const {
  std::vector<Ref<Fields>> fields;
  for (const auto& [value, definition] : Members() | std::views::take(classes_.size())) {
    const std::wstring class_name = Get(definition, &IRZClassDefinition::get_Name);
    if (!value) {
      throw HrException(failure,
                        Format(L"The layer \"{}\" has no sublayer or table for its class \"{}\".", Name(), class_name));
    }
    if (!value->GetFields()) {
      throw HrException(failure, Format(L"The sublayer \"{}\" of the layer \"{}\" does not give the fields of its "
                                        L"class \"{}\".",
                                        value->Name(), Name(), class_name));
    }
    fields.push_back(value->GetFields());
  }
  return fields;
}

std::vector<Ref<IRZClassDefinition>> GPRZLayer::ClassesToSave() const {
  const std::vector<Ref<Fields>> fields = FieldsOfClasses(E_UNEXPECTED);
  // Has to come before the loop, which indexes the fields by class: 3 classes with 2 fields stop
  // here instead of reaching fields[2].
  if (classes_.size() > fields.size()) {
    throw HrException(E_UNEXPECTED, Format(L"The layer \"{}\" has {} classes but only {} sublayers and tables to hold "
                                           L"them.",
                                           Name(), classes_.size(), fields.size()));
  }
  // The clones take the present fields of the sublayers and tables, so a save leaves classes_ as
  // it was. Serialize does not use these copies and writes classes_ itself.
  std::vector<Ref<IRZClassDefinition>> copies;
  for (size_t i = 0; i < classes_.size(); ++i)
    Check(Require<IRZClassDefinitionImpl>(copies.emplace_back(CloneOf(classes_[i])))->ReplaceFields(fields[i]));
  return copies;
}

void GPRZLayer::Save(ObjectStream& stream) const {
  // Besides -1 the list holds only 3 and 4. Both have parameter values and table views, so these
  // are written below without a test. An entry of 1 would put table views in the stream that Load
  // skips at that version.
  const int16_t version =
      stream.WriteVersion(kWithDefinition, {-1, -1, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4}, {-1});
  if (version == kNotSaved) return;
  SaveBase(stream);
  stream.Write(network_, ClassesToSave());
  if (version < kWithDefinition) {
    stream.Write(SearchToleranceValue(), FeatureAgentsOf(definition_->locator),
                 LocatorFlag(&IRZLocatorDefinition::get_FindClosest));
  }
  stream.Write(generic_properties_, solver_properties_, parameter_values_, table_views_);
  if (version == kWithExcludeRestricted)
    stream.Write(LocatorFlag(&IRZLocatorDefinition::get_ExcludeRestrictedElements));
  if (version >= kWithDefinition) stream.Write(ToJson(definition_).ToString());
}

// The stream has no names, so the order is all that tells the parts apart. After the base, version
// 3 gives network, classes, tolerance, agents, closest flag, two property sets, parameter values,
// table views and the restricted flag. Version 4 lacks the tolerance, the agents and both flags,
// and ends with the JSON.
void GPRZLayer::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kWithDefinition);
  LoadBase(stream);
  stream.Read(network_);
  classes_ = ReadObjects<IRZClassDefinition>(stream);
  if (version < kWithDefinition) {
    // Agents are appended, so those of an earlier load must go.
    definition_ = Make<SPXRZLayerDefinition>();
    // A null tolerance still has its place in the stream, so it is read in any case and only the
    // setter is skipped.
    if (const auto tolerance = stream.Read<Ref<gp::LinearUnitValue>>()) Check(putref_SearchTolerance(tolerance->Get()));
    Check(putref_LocatorAgents(ReadObjects<IRZLocatorFeatureAgentDefinition>(stream)));
    Check(put_FindClosest(stream.Read<bool>()));
  }
  stream.Read(generic_properties_, solver_properties_);
  if (version >= kWithParameterValues)
    Check(put_AttributeParameterValues(stream.Read<Ref<IRZAttributeParameterValueArray>>()));
  if (version >= kWithTableViews) table_views_ = ReadObjects<gp::DataValue>(stream);
  if (version == kWithExcludeRestricted) Check(put_ExcludeRestrictedElements(stream.Read<bool>()));
  if (version >= kWithDefinition) {
    const Json json = Json::Parse(stream.Read<std::wstring>());
    definition_ = Make<SPXRZLayerDefinition>();
    definition_->DeserializeJSON(json, nullptr);
  }
}

void GPRZLayer::SerializeOldLocateSettings(XMLSerializeData& data) const {
  if (const Ref<gp::LinearUnitValue> tolerance = SearchToleranceValue()) data.Add(L"SearchRadius", tolerance);
  data.Add(L"FindClosest", LocatorFlag(&IRZLocatorDefinition::get_FindClosest));
  AddArray(data, L"LocatorFeatureAgents", L"RZLocatorFeatureAgent", FeatureAgentsOf(definition_->locator));
  data.Add(L"ExcludeRestrictedElements", LocatorFlag(&IRZLocatorDefinition::get_ExcludeRestrictedElements));
}

// The setters change definition_, so a new one is put in place first. A missing flag is taken as
// true, and a missing radius leaves the new definition's own tolerance.
void GPRZLayer::DeserializeOldLocateSettings(const XMLSerializeData& data) {
  definition_ = Make<SPXRZLayerDefinition>();
  if (Ref<gp::LinearUnitValue> tolerance; data.Read(L"SearchRadius", tolerance, L"GPLinearUnit") && tolerance) {
    Check(putref_SearchTolerance(tolerance->Get()));
  }
  Check(put_FindClosest(data.Get(L"FindClosest", true)));
  Check(putref_LocatorAgents(
      ReadArray<IRZLocatorFeatureAgentDefinition>(data, L"LocatorFeatureAgents", L"RZLocatorFeatureAgent")));
  Check(put_ExcludeRestrictedElements(data.Get(L"ExcludeRestrictedElements", true)));
}

void GPRZLayer::Serialize(XMLSerializeData& data) const {
  SerializeBase(data);
  if (IsEmpty()) return;
  if (network_) AddNetwork(data, *network_);
  AddArray(data, L"ClassDefinitions", L"RZClassDefinition", classes_);
  // The tests overlap on purpose of reading by older and newer programs alike: version 3 gets the
  // old locate elements and the parameter values, version 4 also the table views and the
  // definition, and version 300 all but the old elements.
  if (data.Version() < kFirstDocumentWithoutLocateElements) SerializeOldLocateSettings(data);
  data.Add(L"GenericProperties", generic_properties_).Add(L"SolverProperties", solver_properties_);
  if (data.Version() >= kFirstDocumentWithParameterElements) data.Add(L"AttributeParameterValues", parameter_values_);
  if (data.Version() < kFirstDocumentWithDefinition) return;
  AddArray(data, L"TableViews", L"GPTableView", table_views_);
  data.Add(L"RZLayerDefinition", definition_);
}

void GPRZLayer::Deserialize(const XMLSerializeData& data) {
  DeserializeBase(data);
  if (IsEmpty()) return;
  // The tools look each sublayer up by its name.
  if (std::ranges::find(Children(), nullptr) != Children().end())
    throw HrException(E_INVALIDARG, Format(L"The layer \"{}\" has an empty sublayer.", Name()));
  network_ = ReadNetwork(data);
  classes_ = ReadArray<IRZClassDefinition>(data, L"ClassDefinitions", L"RZClassDefinition");
  // Where a document has both shapes the definition wins, and the old locate elements are not
  // read.
  if (const auto definition = data.Get<Ref<SPXRZLayerDefinition>>(L"RZLayerDefinition")) {
    definition_ = definition;
  } else {
    DeserializeOldLocateSettings(data);
  }
  generic_properties_ = data.Get<Ref<PropertySet>>(L"GenericProperties");
  solver_properties_ = data.Get<Ref<PropertySet>>(L"SolverProperties");
  // Assigned only when found, so a missing element leaves parameter_values_ as it was.
  if (const auto values = data.Get<Ref<IRZAttributeParameterValueArray>>(L"AttributeParameterValues")) {
    parameter_values_ = values;
  }
  table_views_ = ReadArray<gp::DataValue>(data, L"TableViews", L"GPTableView");
  // Documents before version 4 hold the classes of the tables but not the tables, and a layer read from one keeps
  // them when it is written again, so only the classes that have a member are checked.
  FieldsOfClasses(E_INVALIDARG);
}

}  // namespace kovu
