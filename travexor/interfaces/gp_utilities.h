#pragma once

#include <string>

#include "platform/com/ref.h"

// What tools, scripts and servers use to get from a tool value to the analysis behind it.

namespace kovu {

class AnalysisMapLayer;
class NetworkDataset;
class Messages;
class NetworkDescription;
class SpatialReference;
class StringArray;
class Table;
class TrackCancel;
struct IGPRZLayer;
struct IRZContextSource;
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
  /// The display data of a network's traffic: a feature class named for the network and "_FastTraffic" in its
  /// workspace, with the lines of `traffic_attribute`, generalized by `tolerance_meters`, less the countries listed;
  /// S_FALSE and null for a network that has no traffic table. E_INVALIDARG for a null network or spatial reference
  /// or an empty attribute name, E_POINTER for a null out.
  virtual HRESULT BuildFastTrafficLayers(NetworkDataset* network, std::wstring_view traffic_attribute,
                                         SpatialReference* spatial_reference, double tolerance_meters,
                                         std::wstring_view excluded_countries, Ref<Table>* display) = 0;
  /// Writes the levels, subgraphs and beacon values of hierarchy generation into the edge sources, and the attributes
  /// that read them into the schema; the network is to be built again afterwards. E_INVALIDARG for null.
  virtual HRESULT GenerateHierarchy(NetworkDataset* network) = 0;
};

/// What a tool makes of the directions of an analysis layer. The layers are analysis map layers.
struct IGPRZDirectionsUtilitiesImpl : virtual IUnknown {
  static constexpr Iid<IGPRZDirectionsUtilitiesImpl> kIid{"{34BFAA66-0177-483E-B95D-7CB90633A5B3}"};

  /// The languages and styles that directions can be written in, each with the default first. Either out may be null;
  /// S_FALSE when both are. E_INVALIDARG for a null network.
  virtual HRESULT GetDirectionsLanguagesAndStyles(NetworkDescription* network, Ref<StringArray>* languages,
                                                  Ref<StringArray>* styles) = 0;
  /// Writes the directions text of the layer's routes into a new feature class at `path`, replacing one that is there.
  /// The layer is solved first when it has no traversal result. With `as_is`, the layer's context is taken as it
  /// stands and the class is left empty. E_UNEXPECTED when the layer has no routes to describe.
  virtual HRESULT WriteDirectionsTable(IRZContextSource* layer, std::wstring_view path, bool as_is, Messages* messages,
                                       Ref<Table>* directions) = 0;
  /// Writes the layer's solved routes as shareable route data: a ZIP archive at `path` of a database of that stem.
  /// `travel_mode` is the JSON text of the solve's travel mode; a null `output_reference` keeps the network's
  /// coordinate system. With `directions`, the layer's direction points and lines go with them.
  virtual HRESULT ExportRouteData(IRZContextSource* layer, std::wstring_view path, bool overwrite,
                                  std::wstring_view travel_mode, SpatialReference* output_reference, bool directions,
                                  Messages* messages) = 0;
};

}  // namespace kovu
