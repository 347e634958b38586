#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/framework/units.h"
#include "platform/network/network_types.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/enums.h"
#include "travexor/interfaces/object_array.h"

// The locator, which finds the network locations of inputs, and the agents that search for it.

namespace kovu {

class ForwardStar;
class Geometry;
class Json;
class Messages;
class NetworkDataset;
class NetworkDescription;
class Row;
class SpatialReference;
class TrackCancel;
struct IRZContext;
struct IRZGPSPoint;
struct IRZLocation;
struct IRZLocationRanges;
struct IRZLocatorAgent;

/// The outcome of locating one input.
struct LocateResult {
  /// An agent that finds nothing leaves this null; a locator gives a location that is not located.
  Ref<IRZLocation> location;
  /// Where the input met the network. Given only when a point, rather than a row, was located.
  Ref<Geometry> point;
  Ref<Row> source_feature;
  /// In map units, or in meters on a network that connects by Z; -1 when nothing was found.
  double distance = -1;
  /// From an agent: the distance of the nearest candidate that was passed over because it cannot be travelled.
  double nearest_rejected = std::numeric_limits<double>::max();
  /// From a locator: false when such a candidate lay nearer than the location.
  bool not_displaced = true;
  /// For a GPS point: the only direction that fits its bearing, and how far its latency moved it on.
  EdgeDirection direction = EdgeDirection::kNone;
  double distance_moved = 0;
};

/// Knows where a vehicle can go from a location, on the network as a solve sees it.
struct IRZNavigator : virtual IUnknown {
  static constexpr Iid<IRZNavigator> kIid{"{D2D8DF03-E7F6-4FEC-AB5F-69E025B8FED9}"};

  /// `along` and `against` say which directions to test, and receive the answers. The location may be shifted off a
  /// blocked part of its edge.
  virtual HRESULT IsNavigable(IRZLocation* location, ElementType type, bool* along, bool* against) = 0;
  /// Moves the location forward along the straightest road; `distance` is in the attribute's units. S_FALSE when it
  /// stays.
  virtual HRESULT NavigateLocation(IRZLocation* location, EdgeDirection direction, CurbApproach curb_approach,
                                   double distance, double* moved) = 0;
  /// Up to `max_deviation` degrees count as straight on. Works once.
  virtual HRESULT Initialize(ForwardStar* forward_star, int32_t attribute_id, double max_deviation) = 0;
};

struct IRZLocatorDefinition : virtual IUnknown {
  static constexpr Iid<IRZLocatorDefinition> kIid{"{8CD48569-B2B5-4270-BC4C-2D181D83805C}"};

  /// The tolerance of the first round of the search; 0 chooses one.
  virtual HRESULT put_SnapTolerance(double tolerance) = 0;
  virtual HRESULT get_SnapTolerance(double* tolerance) = 0;
  virtual HRESULT put_SnapToleranceUnits(Units units) = 0;
  virtual HRESULT get_SnapToleranceUnits(Units* units) = 0;
  virtual HRESULT get_MaxSnapTolerance(double* tolerance) = 0;
  virtual HRESULT put_MaxSnapTolerance(double tolerance) = 0;
  virtual HRESULT put_ExcludeRestrictedElements(bool exclude) = 0;
  virtual HRESULT get_ExcludeRestrictedElements(bool* exclude) = 0;
  /// Always true; the setter changes nothing.
  virtual HRESULT put_FindClosest(bool closest) = 0;
  virtual HRESULT get_FindClosest(bool* closest) = 0;
  virtual HRESULT putref_OutputSpatialReference(SpatialReference* spatial_reference) = 0;
  virtual HRESULT get_OutputSpatialReference(Ref<SpatialReference>* spatial_reference) = 0;
  virtual HRESULT put_AllowAutoRelocate(bool allow) = 0;
  virtual HRESULT get_AllowAutoRelocate(bool* allow) = 0;
};

/// Asks its agents with a growing tolerance and keeps the nearest answer.
struct IRZLocator : virtual IUnknown {
  static constexpr Iid<IRZLocator> kIid{"{ECA487A0-FCE8-462C-8DF2-37042DB4591C}"};

  virtual HRESULT get_NetworkDataset(Ref<NetworkDataset>* network) = 0;
  virtual HRESULT get_LocatorAgentCount(int32_t* count) = 0;
  virtual HRESULT get_LocatorAgent(int32_t index, Ref<IRZLocatorAgent>* agent) = 0;
  /// Replaces the agents with one for each locatable source, and the tolerances with the default ones.
  virtual HRESULT InitializeDefaults(NetworkDescription* element) = 0;
  /// The agent stays unbound until the next putref_NetworkDataset.
  virtual HRESULT AddLocatorAgent(IRZLocatorAgent* agent) = 0;
  virtual HRESULT RemoveLocatorAgent(int32_t index) = 0;
  /// Binds the locator and its agents. S_FALSE when that added or removed an agent.
  virtual HRESULT putref_NetworkDataset(NetworkDataset* network, Messages* messages) = 0;
  /// Makes the navigator that tells which elements are restricted. S_FALSE when the context's solver offers none.
  virtual HRESULT PrepareNavigator(IRZContext* context, Messages* messages, TrackCancel* cancel) = 0;
  /// The settings as one section of the locate settings: all of them, or those that differ from `reference`.
  virtual HRESULT WriteLocateSettings(IRZLocator* reference, bool include_tolerance, Json* section) = 0;
  /// S_FALSE for a point that is null, empty or cannot be projected.
  virtual HRESULT LocateEx(Geometry* point, CurbApproach curb_approach, LocateResult* result) = 0;
  virtual HRESULT LocateRowEx(Row* row, CurbApproach curb_approach, LocateResult* result) = 0;
  HRESULT Locate(Geometry* point, LocateResult* result) { return LocateEx(point, CurbApproach::kEitherSide, result); }
  HRESULT LocateRow(Row* row, LocateResult* result) { return LocateRowEx(row, CurbApproach::kEitherSide, result); }
  virtual HRESULT LocateRanges(Geometry* line_or_polygon, Ref<IRZLocationRanges>* ranges) = 0;
  virtual HRESULT LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) = 0;
  /// Nothing is written for a location that is not located.
  virtual HRESULT QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) = 0;
  /// The point moved off the edge, towards the location's side.
  virtual HRESULT QueryLocationPointWithOffset(IRZLocation* location, double offset, Units units,
                                               Ref<Geometry>* point) = 0;
  virtual HRESULT QueryLocationAddress(IRZLocation* location, IUnknown* geocoder, std::wstring* address) = 0;
  virtual HRESULT LocateAddress(std::wstring_view address, IUnknown* geocoder, Ref<IRZLocation>* location) = 0;
};

struct IRZNavigateLocator : virtual IUnknown {
  static constexpr Iid<IRZNavigateLocator> kIid{"{5CA70B3D-02A8-45C5-8E05-75D3E7C960B2}"};

  /// Locates by bearing as well as by distance. Without a navigator this is LocateRowEx of the point's row.
  virtual HRESULT LocateGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator, CurbApproach curb_approach,
                                 LocateResult* result) = 0;
};

/// One way of finding locations. Tolerances are in map units; S_FALSE means that the agent has no answer.
struct IRZLocatorAgent : virtual IUnknown {
  static constexpr Iid<IRZLocatorAgent> kIid{"{DB329EBE-6BAA-4596-8206-8DDC87A17B62}"};

  virtual HRESULT putref_NetworkDataset(NetworkDataset* network, Messages* messages) = 0;
  virtual HRESULT LocateEx(Geometry* point, double tolerance, CurbApproach curb_approach, LocateResult* result) = 0;
  virtual HRESULT LocateRowEx(Row* row, double tolerance, CurbApproach curb_approach, LocateResult* result) = 0;
  HRESULT Locate(Geometry* point, double tolerance, LocateResult* result) {
    return LocateEx(point, tolerance, CurbApproach::kEitherSide, result);
  }
  HRESULT LocateRow(Row* row, double tolerance, LocateResult* result) {
    return LocateRowEx(row, tolerance, CurbApproach::kEitherSide, result);
  }
  virtual HRESULT LocateRanges(Geometry* line_or_polygon, Ref<IRZLocationRanges>* ranges) = 0;
  virtual HRESULT LocateRowRanges(Row* row, Ref<IRZLocationRanges>* ranges) = 0;
  virtual HRESULT QueryLocationPoint(IRZLocation* location, Ref<Geometry>* point) = 0;
  /// The shape of the feature on which the location lies.
  virtual HRESULT QueryLocationShape(IRZLocation* location, Ref<Geometry>* shape) = 0;
};

struct IRZNavigateLocatorAgent : virtual IUnknown {
  static constexpr Iid<IRZNavigateLocatorAgent> kIid{};

  virtual HRESULT LocateGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator, double tolerance,
                                 CurbApproach curb_approach, LocateResult* result) = 0;
};

/// What the definitions of all locator agents have in common.
struct IRZLocatorAgentDefinition : virtual IRZAgentDefinition {
  static constexpr Iid<IRZLocatorAgentDefinition> kIid{"{50C28887-99D4-4F69-8EFB-B1AFE2046CDD}"};
};

struct IRZLocatorAgentDefinitionArray : virtual IObjectArray<IRZLocatorAgentDefinition> {
  static constexpr Iid<IRZLocatorAgentDefinitionArray> kIid{"{FF69FB44-46E7-4477-9FD9-5E2259E6D4E3}"};
};

/// The snap types of a feature agent. Any other value that is put counts as kSnapOn.
inline constexpr int32_t kSnapOff = 0;
inline constexpr int32_t kSnapOn = 4;

/// The agent that snaps to the features of one network source.
struct IRZLocatorFeatureAgentDefinition : virtual IRZLocatorAgentDefinition {
  static constexpr Iid<IRZLocatorFeatureAgentDefinition> kIid{"{011DC4A1-9D12-4BDB-871D-96E6DF3D6E32}"};

  /// The name of the source. E_INVALIDARG when the bound network has no such source to locate on.
  virtual HRESULT put_Name(std::wstring_view source) = 0;
  virtual HRESULT get_Name(std::wstring* source) = 0;
  virtual HRESULT put_SnapType(int32_t snap_type) = 0;
  virtual HRESULT get_SnapType(int32_t* snap_type) = 0;
  /// Subtypes are not used: the setters answer S_FALSE.
  virtual HRESULT put_UsesSubtype(bool uses_subtype) = 0;
  virtual HRESULT get_UsesSubtype(bool* uses_subtype) = 0;
  virtual HRESULT put_SubtypeCode(int32_t code) = 0;
  virtual HRESULT get_SubtypeCode(int32_t* code) = 0;
  virtual HRESULT put_WhereClause(std::wstring_view where) = 0;
  virtual HRESULT get_WhereClause(std::wstring* where) = 0;
};

struct IRZLocatorFeatureAgentDefinitionImpl : virtual IUnknown {
  static constexpr Iid<IRZLocatorFeatureAgentDefinitionImpl> kIid{};

  /// With a navigator the agent passes over what cannot be travelled.
  virtual HRESULT putref_Navigator(IRZNavigator* navigator) = 0;
  virtual HRESULT get_SourceID(int32_t* source_id) = 0;
  /// Further fields to read with each candidate feature.
  virtual HRESULT put_AdditionalFields(std::wstring_view fields) = 0;
};

/// The agent that takes the location which an input row already holds.
struct IRZLocatorLocationFieldsAgentDefinition : virtual IRZLocatorAgentDefinition {
  static constexpr Iid<IRZLocatorLocationFieldsAgentDefinition> kIid{};

  virtual HRESULT put_SourceIDFieldName(std::wstring_view field) = 0;
  virtual HRESULT get_SourceIDFieldName(std::wstring* field) = 0;
  virtual HRESULT put_OIDFieldName(std::wstring_view field) = 0;
  virtual HRESULT get_OIDFieldName(std::wstring* field) = 0;
  virtual HRESULT put_PositionFieldName(std::wstring_view field) = 0;
  virtual HRESULT get_PositionFieldName(std::wstring* field) = 0;
  virtual HRESULT put_SideFieldName(std::wstring_view field) = 0;
  virtual HRESULT get_SideFieldName(std::wstring* field) = 0;
  virtual HRESULT put_LocationRangesFieldName(std::wstring_view field) = 0;
  virtual HRESULT get_LocationRangesFieldName(std::wstring* field) = 0;
};

}  // namespace kovu
