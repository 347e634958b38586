#pragma once

#include <vector>

#include "platform/com/ref.h"

// The tool value that stands for an analysis layer. It is a gp::CompositeLayerValue too.
namespace kovu {

class NetworkDescription;
class PropertySet;
class Table;
struct AnalysisDefinition;
struct IRZAttributeParameterValueArray;
struct IRZClassDefinition;
struct IRZSolver;

namespace gp {
class DataValue;
}

struct IGPRZLayer : virtual IUnknown {
  static constexpr Iid<IGPRZLayer> kIid{"{50D92590-06F5-4AA4-BF93-1CC78D5B2B06}"};

  virtual HRESULT get_NetworkDataset(Ref<NetworkDescription>* network) = 0;
  virtual HRESULT putref_NetworkDataset(NetworkDescription* network) = 0;
  /// Appends a copy, which takes the fields of `table` unless that is null.
  virtual HRESULT AddClassDefinition(IRZClassDefinition* definition, Table* table) = 0;
};

struct IGPRZLayer2 : virtual IGPRZLayer {
  static constexpr Iid<IGPRZLayer2> kIid{"{BCC1BB95-6B2B-4B03-892D-C0D73F50E289}"};

  /// Shares the definition's locators, in which tools stage their locate settings.
  virtual HRESULT putref_LayerDefinition(const AnalysisDefinition& definition) = 0;
};

struct IGPRZLayerImpl : virtual IUnknown {
  static constexpr Iid<IGPRZLayerImpl> kIid{"{A0CA142C-7020-4C2F-AF33-405F70281C2E}"};

  /// A copy, or null.
  virtual HRESULT get_GenericProperties(Ref<PropertySet>* properties) = 0;
  virtual HRESULT put_AttributeParameterValues(IRZAttributeParameterValueArray* values) = 0;
};

/// The values of the classes that have no shapes.
struct IGPStandaloneTableCollection : virtual IUnknown {
  static constexpr Iid<IGPStandaloneTableCollection> kIid{"{42C4E289-F938-4ED9-8069-939785862176}"};

  virtual HRESULT putref_TableViews(const std::vector<Ref<gp::DataValue>>& views) = 0;
};

struct IGPRZSolverPropertiesImpl : virtual IUnknown {
  static constexpr Iid<IGPRZSolverPropertiesImpl> kIid{"{260AA252-390F-47E4-B380-CDF0F757851D}"};

  /// Copies the solver's settings into the value's two property sets.
  virtual HRESULT WriteSolverSettings(IRZSolver* solver, IGPRZLayer* layer) = 0;
};

}  // namespace kovu
