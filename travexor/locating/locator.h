#pragma once

#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/location.h"
#include "travexor/locating/map_tolerances.h"

namespace kovu {

struct NetworkSchema;
struct NetworkSource;

/// Finds the network locations of points, rows, lines and polygons by asking its agents in order. Its saved forms and
/// its clones hold the settings and the agents, but not the binding to a network.
class RZLocator final
    : public ZFClone<Unknown, IRZLocatorDefinition, IRZLocator, IRZNavigateLocator, IDocumentVersionSupport,
                     IXMLSerialize, IJSONObjectSerialize, ISPXPersistStream> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocator, L"RZLocator"};

  const std::vector<Ref<IRZLocatorAgent>>& Agents() const { return agents_; }
  /// Null until PrepareNavigator has made one.
  IRZNavigator* Navigator() const { return navigator_; }
  /// By source ID, the fields, parted by commas, that the agent of that source reads with each feature.
  void SetAgentAdditionalFields(const std::unordered_map<int32_t, std::wstring>& fields);

  HRESULT put_SnapTolerance(double tolerance) override;
  HRESULT get_SnapTolerance(double* tolerance) override { return Give(tolerance, snap_tolerance_); }
  HRESULT put_SnapToleranceUnits(Units units) override;
  HRESULT get_SnapToleranceUnits(Units* units) override { return Give(units, units_); }
  HRESULT get_MaxSnapTolerance(double* tolerance) override { return Give(tolerance, max_snap_tolerance_); }
  HRESULT put_MaxSnapTolerance(double tolerance) override;
  HRESULT put_ExcludeRestrictedElements(bool exclude) override { return Keep(exclude_restricted_, exclude); }
  HRESULT get_ExcludeRestrictedElements(bool* exclude) override { return Give(exclude, exclude_restricted_); }
  HRESULT put_FindClosest(bool) override { return S_OK; }
  HRESULT get_FindClosest(bool* closest) override { return Give(closest, true); }
  HRESULT putref_OutputSpatialReference(SpatialReference* reference) override {
    return Keep(output_reference_, reference);
  }
  HRESULT get_OutputSpatialReference(Ref<SpatialReference>* reference) override {
    return Give(reference, output_reference_);
  }
  HRESULT put_AllowAutoRelocate(bool allow) override { return Keep(allow_auto_relocate_, allow); }
  HRESULT get_AllowAutoRelocate(bool* allow) override { return Give(allow, allow_auto_relocate_); }

  HRESULT get_NetworkDataset(Ref<NetworkDataset>* network) override { return Give(network, network_); }
  HRESULT get_LocatorAgentCount(int32_t* count) override { return Give(count, agents_.size()); }
  HRESULT get_LocatorAgent(int32_t index, Ref<IRZLocatorAgent>* agent) override;
  HRESULT InitializeDefaults(NetworkDescription* element) override;
  HRESULT AddLocatorAgent(IRZLocatorAgent* agent) override;
  HRESULT RemoveLocatorAgent(int32_t index) override;
  HRESULT putref_NetworkDataset(NetworkDataset* network, Messages* messages) override;
  HRESULT PrepareNavigator(IRZContext* context, Messages* messages, TrackCancel* cancel) override;
  HRESULT WriteLocateSettings(IRZLocator* reference, bool include_tolerance, Json* section) override;

  /// Gives the caller's point a Z on a network that connects by Z, and takes it away on any other.
  HRESULT LocateEx(Geometry* point, CurbApproach curb_approach, LocateResult* result) override;
  HRESULT LocateRowEx(Row* row, CurbApproach curb_approach, LocateResult* result) override;
  HRESULT LocateGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator, CurbApproach curb_approach,
                         LocateResult* result) override;
  HRESULT LocateRanges(Geometry* line_or_polygon, Ref<IRZLocationRanges>* ranges) override;
  HRESULT LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) override;
  HRESULT QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) override;
  HRESULT QueryLocationPointWithOffset(IRZLocation* location, double offset, Units units,
                                       Ref<Geometry>* point) override;
  /// The platform has no geocoders, so every located address is unknown and none can be located.
  HRESULT QueryLocationAddress(IRZLocation* location, IUnknown* geocoder, std::wstring* address) override;
  HRESULT LocateAddress(std::wstring_view address, IUnknown* geocoder, Ref<IRZLocation>* location) override;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsDirty() const override { return true; }
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 private:
  using Question = std::function<HRESULT(IRZLocatorAgent& agent, double tolerance, LocateResult* answer)>;
  using ShapeQuery = HRESULT (IRZLocatorAgent::*)(IRZLocation*, Ref<Geometry>*);

  void Reset();
  void UpdateMapTolerances();
  bool HasAgentFor(const NetworkSource& source) const;
  /// Says whether any source had none.
  bool AddMissingAgents();
  bool HasSameAgentsAs(const RZLocator& other) const;

  bool UsesZ() const;
  /// A copy in the network's coordinates; null for a shape that is null, empty or has no place there.
  Ref<Geometry> ProjectToNetwork(const Geometry* shape) const;
  void HandNavigatorToAgents() const;
  /// Negative after the last round.
  double NextTolerance(double tolerance) const;
  LocateResult Search(CurbApproach curb_approach, const Question& ask) const;
  /// The answer of the first agent that has one.
  Ref<Geometry> AskAgents(ShapeQuery query, IRZLocation* location) const;

  Ref<SpatialReference> output_reference_;
  std::vector<Ref<IRZLocatorAgent>> agents_;
  double snap_tolerance_ = 0;
  double max_snap_tolerance_ = kDefaultMaxSnapMeters;
  Units units_ = Units::kMeters;
  bool exclude_restricted_ = true;
  bool allow_auto_relocate_ = true;

  Ref<NetworkDataset> network_;
  Ref<IRZNavigator> navigator_;
  /// Set while a network is bound, as are the two tolerances in its map units.
  std::optional<MapTolerances> tolerances_;
  double snap_tolerance_map_ = -1;
  double max_snap_tolerance_map_ = -1;
};

/// The sources that get no agent by default: the lines of public transit, which are entered only at their stops.
std::vector<std::wstring> CollectLocatorSourceNames(const NetworkSchema& schema);
bool IsExcludedSource(const NetworkSchema& schema, const NetworkSource& source);

}  // namespace kovu
