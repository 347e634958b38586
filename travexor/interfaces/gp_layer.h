#pragma once

#include <vector>

#include "platform/com/ref.h"

// The tool value that stands for an analysis layer. It is a gp::CompositeLayerValue too.

namespace kovu {

class NetworkDescription;
class PropertySet;
class SPXRZLayerDefinition;
class Table;
struct IRZAttributeParameterValueArray;
struct IRZClassDefinition;
struct IRZLocatorFeatureAgentDefinition;
struct IRZSolver;

namespace gp {
class DataValue;
struct LinearUnit;
}  // namespace gp

/// The agents of a locator: one for each network source.
using LocatorAgents = std::vector<Ref<IRZLocatorFeatureAgentDefinition>>;

/// The locate settings are those of the default locator. Without one they answer S_FALSE and change nothing.
struct IGPRZLayer : virtual IUnknown {
  static constexpr Iid<IGPRZLayer> kIid{"{50D92590-06F5-4AA4-BF93-1CC78D5B2B06}"};

  virtual HRESULT get_NetworkDataset(Ref<NetworkDescription>* network) = 0;
  virtual HRESULT putref_NetworkDataset(NetworkDescription* network) = 0;
  /// Those of the child layers come first, then those of the table views.
  virtual HRESULT get_ClassDefinition(int32_t index, Ref<IRZClassDefinition>* definition) = 0;
  /// Appends a copy, which takes the fields of `table` unless that is null.
  virtual HRESULT AddClassDefinition(IRZClassDefinition* definition, Table* table) = 0;
  virtual HRESULT get_ClassDefinitions(std::vector<Ref<IRZClassDefinition>>* definitions) = 0;
  virtual HRESULT putref_SearchTolerance(const gp::LinearUnit& tolerance) = 0;
  virtual HRESULT get_SearchTolerance(gp::LinearUnit* tolerance) = 0;
  /// Appends to the agents that are there.
  virtual HRESULT putref_LocatorAgents(const LocatorAgents& agents) = 0;
  /// The agents themselves, not copies.
  virtual HRESULT get_LocatorAgents(LocatorAgents* agents) = 0;
  virtual HRESULT put_FindClosest(bool closest) = 0;
  virtual HRESULT get_FindClosest(bool* closest) = 0;
};

struct IGPRZLayer2 : virtual IGPRZLayer {
  static constexpr Iid<IGPRZLayer2> kIid{"{BCC1BB95-6B2B-4B03-892D-C0D73F50E289}"};

  /// Shared with the caller. Tools stage their locate settings in its locators.
  virtual HRESULT get_LayerDefinition(Ref<SPXRZLayerDefinition>* definition) = 0;
  virtual HRESULT putref_LayerDefinition(SPXRZLayerDefinition* definition) = 0;
  virtual HRESULT put_ExcludeRestrictedElements(bool exclude) = 0;
  virtual HRESULT get_ExcludeRestrictedElements(bool* exclude) = 0;
};

/// The getters give copies and the setters keep copies. A property set may be null.
struct IGPRZLayerImpl : virtual IUnknown {
  static constexpr Iid<IGPRZLayerImpl> kIid{"{A0CA142C-7020-4C2F-AF33-405F70281C2E}"};

  /// The settings that all solvers have, and those of the solver's kind.
  virtual HRESULT get_GenericProperties(Ref<PropertySet>* properties) = 0;
  virtual HRESULT put_GenericProperties(PropertySet* properties) = 0;
  virtual HRESULT get_SolverProperties(Ref<PropertySet>* properties) = 0;
  virtual HRESULT put_SolverProperties(PropertySet* properties) = 0;
  virtual HRESULT get_AttributeParameterValues(Ref<IRZAttributeParameterValueArray>* values) = 0;
  virtual HRESULT put_AttributeParameterValues(IRZAttributeParameterValueArray* values) = 0;
};

/// The values of the classes that have no shapes.
struct IGPStandaloneTableCollection : virtual IUnknown {
  static constexpr Iid<IGPStandaloneTableCollection> kIid{"{42C4E289-F938-4ED9-8069-939785862176}"};

  virtual HRESULT get_TableViews(std::vector<Ref<gp::DataValue>>* views) = 0;
  virtual HRESULT putref_TableViews(const std::vector<Ref<gp::DataValue>>& views) = 0;
};

/// Marks the data type of those values.
struct IGPRZLayerType : virtual IUnknown {
  static constexpr Iid<IGPRZLayerType> kIid{"{5123612E-B13A-4D5D-854E-F9EBD272CD41}"};
};

struct IGPRZSolverPropertiesImpl : virtual IUnknown {
  static constexpr Iid<IGPRZSolverPropertiesImpl> kIid{"{260AA252-390F-47E4-B380-CDF0F757851D}"};

  /// Copies the solver's settings into the value's two property sets.
  virtual HRESULT WriteSolverSettings(IRZSolver* solver, IGPRZLayer* layer) = 0;
};

}  // namespace kovu
