#pragma once

#include "platform/framework/property_set.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/simple_values.h"
#include "platform/network/network_description.h"
#include "travexor/base/unknown.h"
#include "travexor/gptools/framework/layer_value_definition.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/attribute_parameter.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {

/// An analysis layer as the value of a tool parameter: `As<GPRZLayer>(parameter.value)`. It describes the layer's
/// classes, network and settings, and holds none of its rows. Changing it does not change the layer.
///
/// The class definitions are in the order of the child layers, followed by the table views.
class GPRZLayer final : public gp::GPCompositeLayerBase<Unknown, IGPRZLayer, IGPRZLayer2, IGPRZLayerImpl,
                                                        IDocumentVersionSupport, IGPStandaloneTableCollection> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZLayer, L"GPRZLayer", ErrorSource::kNone};

  struct Member {
    Ref<gp::DataValue> value;
    /// Null for a member that has been given none.
    Ref<IRZClassDefinition> definition;
  };

  GPRZLayer();

  /// May be null.
  const Ref<NetworkDescription>& Network() const { return network_; }
  SPXRZLayerDefinition& LayerDefinition() const { return *definition_; }
  /// The child layers, then the table views.
  std::vector<Member> Members() const;
  /// By the exact name of a member, with or without that of the layer before it. Empty when there is none.
  std::wstring GetClassNameForSublayer(std::wstring_view name) const;

  // The locate settings of one class. It is given a locator of its own when a setting first differs from the default.
  // Without any locator the getters throw E_UNEXPECTED, and the setters answer false.
  Ref<IRZLocator> GetLocatorForClass(std::wstring_view class_name) const {
    return definition_->FindLocatorForClass(class_name);
  }
  gp::LinearUnit GetSearchToleranceForClass(std::wstring_view class_name) const;
  bool PutSearchToleranceForClass(std::wstring_view class_name, gp::LinearUnit tolerance);
  bool GetAllowAutoRelocateForClass(std::wstring_view class_name) const;
  bool PutAllowAutoRelocateForClass(std::wstring_view class_name, bool allow);
  /// Copies. Without a locator they are the network's default agents.
  LocatorAgents GetLocatorAgentsForClass(std::wstring_view class_name) const;
  bool PutLocatorAgentsForClass(std::wstring_view class_name, const LocatorAgents& agents);
  /// Answers whether the class has a locator of its own afterwards.
  bool PutLocatorForClass(std::wstring_view class_name, IRZLocator& locator);
  /// Replaces the default locator with a new one for the network.
  void InitializeDefaultLocator(NetworkDescription& network);

  HRESULT get_NetworkDataset(Ref<NetworkDescription>* network) override { return Give(network, network_); }
  HRESULT putref_NetworkDataset(NetworkDescription* network) override;
  HRESULT get_ClassDefinition(int32_t index, Ref<IRZClassDefinition>* definition) override;
  HRESULT AddClassDefinition(IRZClassDefinition* definition, Table* table) override;
  HRESULT get_ClassDefinitions(std::vector<Ref<IRZClassDefinition>>* definitions) override {
    return Give(definitions, classes_);
  }
  HRESULT putref_SearchTolerance(const gp::LinearUnit& tolerance) override;
  HRESULT get_SearchTolerance(gp::LinearUnit* tolerance) override;
  HRESULT putref_LocatorAgents(const LocatorAgents& agents) override;
  HRESULT get_LocatorAgents(LocatorAgents* agents) override;
  HRESULT put_FindClosest(bool closest) override;
  HRESULT get_FindClosest(bool* closest) override;
  HRESULT get_LayerDefinition(Ref<SPXRZLayerDefinition>* definition) override { return Give(definition, definition_); }
  HRESULT putref_LayerDefinition(SPXRZLayerDefinition* definition) override {
    return definition ? Keep(definition_, definition) : E_INVALIDARG;
  }
  HRESULT put_ExcludeRestrictedElements(bool exclude) override;
  HRESULT get_ExcludeRestrictedElements(bool* exclude) override;

  HRESULT get_GenericProperties(Ref<PropertySet>* properties) override {
    return GiveCopy(properties, generic_properties_);
  }
  HRESULT put_GenericProperties(PropertySet* properties) override { return KeepCopy(generic_properties_, properties); }
  HRESULT get_SolverProperties(Ref<PropertySet>* properties) override {
    return GiveCopy(properties, solver_properties_);
  }
  HRESULT put_SolverProperties(PropertySet* properties) override { return KeepCopy(solver_properties_, properties); }
  HRESULT get_AttributeParameterValues(Ref<IRZAttributeParameterValueArray>* values) override {
    return GiveCopy(values, parameter_values_);
  }
  HRESULT put_AttributeParameterValues(IRZAttributeParameterValueArray* values) override;

  HRESULT get_TableViews(std::vector<Ref<gp::DataValue>>* views) override { return Give(views, table_views_); }
  HRESULT putref_TableViews(const std::vector<Ref<gp::DataValue>>& views) override;

  /// Each takes the class definitions along.
  void Remove(size_t index) override;
  void Clear() override;
  /// The generic properties by their names, and "SolverProperties", "Network", "Locators", "Parameters" and the like.
  /// Without generic properties every answer is empty.
  Variant Describe(std::wstring_view property) const override;

  Ref<IClone> Clone() const override;
  void Assign(const IClone* source) override;
  bool IsEqual(const IClone* other) const override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  template <class T>
  HRESULT GiveCopy(Ref<T>* result, const Ref<T>& member) const {
    return Guard([&] { Out(result) = CloneOf(member); });
  }
  template <class T>
  HRESULT KeepCopy(Ref<T>& member, T* value) {
    SetModified();
    return Guard([&] { member = CloneOf(value); });
  }

  /// Null when there is none.
  Ref<IRZLocatorDefinition> DefaultLocator() const { return As<IRZLocatorDefinition>(definition_->locator); }
  HRESULT ChangeDefaultLocator(const std::function<void(IRZLocatorDefinition&)>& change);
  Ref<IRZLocatorDefinition> RequireLocatorForClass(std::wstring_view class_name) const;
  /// The class's own locator, which starts as a copy of the default one.
  Ref<IRZLocatorDefinition> OwnLocator(std::wstring_view class_name);
  /// Of the default locator; null when there is none.
  Ref<gp::LinearUnitValue> SearchToleranceValue() const;
  bool LocatorFlag(HRESULT (IRZLocatorDefinition::*getter)(bool*)) const;

  /// Those of the member of each class that has one. The stream form keeps each class with them, so a member that
  /// gives none throws `failure`, whether the layer is read or about to be saved.
  std::vector<Ref<Fields>> FieldsOfClasses(HRESULT failure) const;
  /// Copies that have the fields of their members; a class without a member throws E_UNEXPECTED.
  std::vector<Ref<IRZClassDefinition>> ClassesToSave() const;
  void SerializeOldLocateSettings(XMLSerializeData& data) const;
  void DeserializeOldLocateSettings(const XMLSerializeData& data);

  std::vector<Ref<IRZClassDefinition>> classes_;
  Ref<NetworkDescription> network_;
  Ref<PropertySet> generic_properties_;
  Ref<PropertySet> solver_properties_;
  std::vector<Ref<gp::DataValue>> table_views_;
  /// These two are never null.
  Ref<IRZAttributeParameterValueArray> parameter_values_;
  Ref<SPXRZLayerDefinition> definition_ = Make<SPXRZLayerDefinition>();
};

/// The data type of a parameter that takes or gives an analysis layer.
class GPRZLayerType final : public Implements<Unknown, IGPRZLayerType, IDocumentVersionSupport>,
                            public gp::CompositeLayerType {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZLayerType, L"GPRZLayerType", ErrorSource::kNone};

  GPRZLayerType();

  Ref<gp::Value> NewValue() const override { return Make<GPRZLayer>(); }
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
  Ref<IUnknown> ConvertToSupportedObject(DocumentVersion) const override { return gp::StringType(); }
};

}  // namespace kovu
