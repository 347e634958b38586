#pragma once

#include <string>

#include "platform/com/ref.h"

// What tools, scripts and servers use to get from a tool value to the analysis behind it.

namespace kovu {

class AnalysisMapLayer;
class NetworkDataset;
class NetworkDescription;
class SpatialReference;
class Table;
struct IGPRZLayer;
struct IRZLayer;

namespace gp {
class Environment;
class Value;
}  // namespace gp

/// Each answers E_FAIL for a value that is not what it looks for.
struct IGPRZUtilities : virtual IUnknown {
  static constexpr Iid<IGPRZUtilities> kIid{"{DD8AABD5-1A7F-4BF7-8480-326900F49B55}"};

  /// Of a network or an analysis layer. `message` is the number of a tool message that explains a failure, or 0.
  virtual HRESULT GetNetworkDataElement(const gp::Value* value, gp::Environment& environment,
                                        Ref<NetworkDescription>* network, int32_t* message) = 0;
  virtual HRESULT FindRZLayer(const gp::Value* value, gp::Environment& environment, Ref<IRZLayer>* layer) = 0;
  virtual HRESULT GetGPRZLayer(const gp::Value* value, Ref<IGPRZLayer>* layer) = 0;
  /// The layer of the map, whose data can be opened.
  virtual HRESULT GetLayerDataset(const gp::Value* value, gp::Environment& environment,
                                  Ref<AnalysisMapLayer>* layer) = 0;
};

struct IGPRZUtilitiesImpl : virtual IUnknown {
  static constexpr Iid<IGPRZUtilitiesImpl> kIid{"{D6275EA9-CFCC-4F3B-A36B-8ABA533C4455}"};

  /// Between a snap type and its keyword. E_FAIL for one that is not known, and E_POINTER for an empty keyword.
  virtual HRESULT KeywordToPartFlags(std::wstring_view keyword, int32_t* flags) = 0;
  virtual HRESULT PartFlagsToKeyword(int32_t flags, std::wstring* keyword) = 0;
  virtual HRESULT OpenSiblingFeatureClass(NetworkDescription* network, std::wstring_view name,
                                          Ref<Table>* features) = 0;
  /// `source` is a Table or a Cursor.
  virtual HRESULT LoadRowsIntoClass(IUnknown* source, Table* target) = 0;
  /// -1 for a code that has no tool message.
  virtual HRESULT MapHResultToMessageId(HRESULT code, int32_t* message) = 0;
  /// Writes the levels, subgraphs and beacon values of hierarchy generation into the edge sources, and the attributes
  /// that read them into the schema; the network is to be built again afterwards. E_INVALIDARG for null.
  virtual HRESULT GenerateHierarchy(NetworkDataset* network) = 0;
  /// The fast-traffic display data of the network, drawn in `reference` with shapes generalised by the tolerance:
  /// the display class in `display`, or S_FALSE and null for a network that has no traffic table. E_INVALIDARG for
  /// a null network or spatial reference or an empty attribute name, and E_POINTER for a null `display`.
  virtual HRESULT BuildFastTrafficData(NetworkDataset* network, std::wstring_view traffic_attribute,
                                       SpatialReference* reference, double tolerance_meters,
                                       std::wstring_view excluded_countries, Ref<Table>* display) = 0;
};

}  // namespace kovu
