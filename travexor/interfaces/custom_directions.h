#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/variant.h"
#include "platform/network/network_types.h"

// What a component sees that rewrites the directions of a network's routes.
//
// A getter answers S_FALSE, and leaves its result alone, for a value that the element does not have. All but the names
// refer to the route that is being described: once the component has returned, they answer E_UNEXPECTED.
namespace kovu {

class NetworkDataset;
class ObjectArray;
class StringArray;

enum class RouteElementKind : int32_t { kJunction = 0, kEdge = 1 };

enum class NamePart : int32_t {
  kDisplay = 0,
  kName = 1,
  kPrefixType = 2,
  kSuffixType = 3,
  kCompassDirection = 4,
  kPrefix = 5,
  kSuffix = 6,
  kPhrase = 7,
  kLanguage = 8,
};

/// One name of a street, junction, sign or landmark. Putting an empty text brings back the one that it was made with.
struct IRZElementName : virtual IUnknown {
  static constexpr Iid<IRZElementName> kIid{"{C774625D-2AC3-4BBB-B265-CF9EEA89BE15}"};

  virtual HRESULT get_Display(std::wstring* text) = 0;
  virtual HRESULT put_Display(std::wstring_view text) = 0;
  virtual HRESULT get_Name(std::wstring* text) = 0;
  virtual HRESULT put_Name(std::wstring_view text) = 0;
  virtual HRESULT get_CompassDirection(std::wstring* text) = 0;
  virtual HRESULT put_CompassDirection(std::wstring_view text) = 0;
  virtual HRESULT get_PrefixType(std::wstring* text) = 0;
  virtual HRESULT put_PrefixType(std::wstring_view text) = 0;
  virtual HRESULT get_Prefix(std::wstring* text) = 0;
  virtual HRESULT put_Prefix(std::wstring_view text) = 0;
  virtual HRESULT get_SuffixType(std::wstring* text) = 0;
  virtual HRESULT put_SuffixType(std::wstring_view text) = 0;
  virtual HRESULT get_Suffix(std::wstring* text) = 0;
  virtual HRESULT put_Suffix(std::wstring_view text) = 0;
  virtual HRESULT get_Phrase(std::wstring* text) = 0;
  virtual HRESULT put_Phrase(std::wstring_view text) = 0;
  virtual HRESULT get_Language(std::wstring* tag) = 0;
  virtual HRESULT put_Language(std::wstring_view tag) = 0;
  /// The name class; -1 for none.
  virtual HRESULT get_NameValue(int32_t* value) = 0;
  virtual HRESULT put_NameValue(int32_t value) = 0;
};

/// One maneuver or event. A new one answers E_UNEXPECTED until it is set from a cursor.
struct IRZDirectionPoint : virtual IUnknown {
  static constexpr Iid<IRZDirectionPoint> kIid{"{7011B063-BD60-4F08-A146-176003FB2248}"};

  /// These make it a blank point at the cursor's element.
  virtual HRESULT SetFromJunctionCursor(IUnknown* cursor) = 0;
  virtual HRESULT SetFromEdgeCursor(IUnknown* cursor) = 0;
  /// A point without a display text is dropped.
  virtual HRESULT put_DisplayText(std::wstring_view text) = 0;
  virtual HRESULT get_DisplayText(std::wstring* text) = 0;
  virtual HRESULT put_VoiceInstruction(std::wstring_view text) = 0;
  virtual HRESULT get_VoiceInstruction(std::wstring* text) = 0;
  virtual HRESULT put_ShortVoiceInstruction(std::wstring_view text) = 0;
  virtual HRESULT get_ShortVoiceInstruction(std::wstring* text) = 0;
  /// E_INVALIDARG for an arrival (50) or a departure (51).
  virtual HRESULT put_DirectionPointType(int32_t type) = 0;
  virtual HRESULT get_DirectionPointType(int32_t* type) = 0;
  /// Along the source feature, within the traveled stretch; 0 at a junction.
  virtual HRESULT put_Position(double position) = 0;
  virtual HRESULT get_Position(double* position) = 0;
  virtual HRESULT put_Name(IRZElementName* name) = 0;
  virtual HRESULT get_Name(Ref<IRZElementName>* name) = 0;
  virtual HRESULT put_AlternateName(IRZElementName* name) = 0;
  virtual HRESULT get_AlternateName(Ref<IRZElementName>* name) = 0;
  virtual HRESULT put_IntersectingNames(ObjectArray* names) = 0;
  virtual HRESULT get_IntersectingNames(Ref<ObjectArray>* names) = 0;
  virtual HRESULT put_BranchNames(ObjectArray* names) = 0;
  virtual HRESULT get_BranchNames(Ref<ObjectArray>* names) = 0;
  virtual HRESULT put_TowardNames(ObjectArray* names) = 0;
  virtual HRESULT get_TowardNames(Ref<ObjectArray>* names) = 0;
  virtual HRESULT put_ExitName(IRZElementName* name) = 0;
  virtual HRESULT get_ExitName(Ref<IRZElementName>* name) = 0;
  virtual HRESULT get_Azimuth(double* azimuth) = 0;
  /// Local time, and how many minutes that is ahead of UTC.
  virtual HRESULT get_ArrivalTime(CivilTime* time, double* utc_offset) = 0;
  /// Which exit of a roundabout is taken.
  virtual HRESULT get_ItemValue(int32_t* value) = 0;
  /// S_FALSE on an edge.
  virtual HRESULT IsAtJunction() = 0;
};

/// What traveled junctions, edges and turns have in common.
struct IRZRouteElement : virtual IUnknown {
  static constexpr Iid<IRZRouteElement> kIid{};

  virtual HRESULT get_ClassCode(int32_t* code) = 0;
  virtual HRESULT get_ElementID(int64_t* id) = 0;
  virtual HRESULT get_SourceID(int32_t* id) = 0;
  virtual HRESULT get_SourceOID(int32_t* id) = 0;
  /// Its row in the traversal result.
  virtual HRESULT get_TraversalOID(int32_t* id) = 0;
  virtual HRESULT get_CumulativeTime(double* time) = 0;
  virtual HRESULT get_CumulativeLength(double* length) = 0;
  virtual HRESULT get_CumulativeImpedance(double* impedance) = 0;
  virtual HRESULT get_SoftRestrictionNames(Ref<StringArray>* names) = 0;
};

/// The names of a junction or an edge. `fallback` stands in for a part that is empty and for a name that is not there.
struct IRZNamedElement : virtual IUnknown {
  static constexpr Iid<IRZNamedElement> kIid{};

  virtual HRESULT get_Names(Ref<ObjectArray>* names) = 0;
  virtual HRESULT get_NamePart(int32_t index, NamePart part, std::wstring_view fallback, std::wstring* text) = 0;
  virtual HRESULT get_NameParts(NamePart part, std::wstring_view fallback, Ref<StringArray>* texts) = 0;
};

struct IRZTurnElement : virtual IRZRouteElement {
  static constexpr Iid<IRZTurnElement> kIid{"{8FAF80B3-6CD5-4FA9-9EEA-51B747ABC6BE}"};
};

/// An edge at a junction that the route does not take, directed away from the junction.
struct IRZAdjacentEdge : virtual IRZNamedElement {
  static constexpr Iid<IRZAdjacentEdge> kIid{"{FCBCBE19-7467-42B1-8217-5B61ACFA0676}"};

  virtual bool IsAlong() = 0;
  /// The class and the length are there only if the recognizers have needed them.
  virtual HRESULT get_ClassCode(int32_t* code) = 0;
  virtual HRESULT get_Length(double* length) = 0;
  virtual HRESULT get_Bearings(double* start, double* end) = 0;
  virtual HRESULT get_ElementID(int64_t* id) = 0;
  virtual HRESULT get_SourceID(int32_t* id) = 0;
  virtual HRESULT get_SourceOID(int32_t* id) = 0;
  virtual HRESULT get_FromPosition(double* position) = 0;
  virtual HRESULT get_ToPosition(double* position) = 0;
};

/// A landmark from a table that refers to edges. A side is 1 for left, 2 for right and -1 for neither.
struct IRZReferenceLandmark : virtual IUnknown {
  static constexpr Iid<IRZReferenceLandmark> kIid{"{5FCDC082-1B5C-4B66-B8A7-C2B7E50E1961}"};

  virtual HRESULT get_Importance(int32_t* importance) = 0;
  virtual HRESULT get_Position(double* position) = 0;
  virtual HRESULT get_Side(int32_t* side) = 0;
  virtual HRESULT get_GuidanceType(int32_t* type) = 0;
  virtual HRESULT get_LandmarkName(Ref<IRZElementName>* name) = 0;
};

/// A landmark that was found near the route.
struct IRZSpatialLandmark : virtual IUnknown {
  static constexpr Iid<IRZSpatialLandmark> kIid{"{91867FD0-30C3-4014-BA43-606190A49A11}"};

  virtual HRESULT get_LandmarkName(Ref<IRZElementName>* name) = 0;
  virtual HRESULT get_Position(double* position) = 0;
  /// From the route, in meters.
  virtual HRESULT get_Distance(double* meters) = 0;
  virtual HRESULT get_Side(int32_t* side) = 0;
};

/// Stands on one junction or edge. Times are local, and come with their minutes ahead of UTC.
struct IRZRouteElementCursor : virtual IRZRouteElement, virtual IRZNamedElement {
  static constexpr Iid<IRZRouteElementCursor> kIid{"{B959EF7A-791F-4DA6-9C56-0466EF354B7F}"};

  virtual HRESULT NextElement(RouteElementKind kind, Ref<IRZRouteElementCursor>* cursor) = 0;
  virtual HRESULT PreviousElement(RouteElementKind kind, Ref<IRZRouteElementCursor>* cursor) = 0;
  virtual HRESULT get_ElementKind(RouteElementKind* kind) = 0;
  /// E_INVALIDARG when one of the points lies on another element.
  virtual HRESULT SetDirectionPoints(ObjectArray* points) = 0;
  /// The element's own array: a change to it is a change to the directions.
  virtual HRESULT get_DirectionPoints(Ref<ObjectArray>* points) = 0;
  virtual HRESULT get_SpatialLandmarks(Ref<ObjectArray>* landmarks) = 0;
  virtual HRESULT get_EstimatedArrivalTime(CivilTime* time, double* utc_offset) = 0;
  virtual HRESULT get_EstimatedDepartTime(CivilTime* time, double* utc_offset) = 0;
};

struct IRZRouteJunctionCursor : virtual IRZRouteElementCursor {
  static constexpr Iid<IRZRouteJunctionCursor> kIid{"{5B863A63-4C95-4F4A-A35D-1FB766B365E6}"};

  /// Each of these three is -1 for none.
  virtual HRESULT get_SignpostID(int32_t* id) = 0;
  virtual HRESULT get_RoadSplitID(int32_t* id) = 0;
  virtual HRESULT get_ArriveCurbApproach(int32_t* approach) = 0;
  virtual HRESULT get_AdjacentEdges(Ref<ObjectArray>* edges) = 0;
  virtual HRESULT get_ReferenceLandmark(Ref<IRZReferenceLandmark>* landmark) = 0;
  virtual HRESULT get_Turns(Ref<ObjectArray>* turns) = 0;
  virtual HRESULT get_Level(int32_t* level) = 0;
  virtual HRESULT get_TimeWindowStart(CivilTime* time, double* utc_offset) = 0;
  virtual HRESULT get_TimeWindowEnd(CivilTime* time, double* utc_offset) = 0;
  virtual HRESULT get_WaitTime(double* time) = 0;
  virtual HRESULT get_ViolationTime(double* time) = 0;
};

struct IRZRouteEdgeCursor : virtual IRZRouteElementCursor {
  static constexpr Iid<IRZRouteEdgeCursor> kIid{"{B257E492-FD31-4877-BA45-215886A35899}"};

  virtual bool IsAlong() = 0;
  virtual HRESULT get_FromPosition(double* position) = 0;
  virtual HRESULT get_ToPosition(double* position) = 0;
  /// The headings at its two ends, measured over a short and over a longer stretch.
  virtual HRESULT get_NearBearings(double* start, double* end) = 0;
  virtual HRESULT get_FarBearings(double* start, double* end) = 0;
  virtual HRESULT get_ReferenceLandmarks(Ref<ObjectArray>* landmarks) = 0;
  virtual HRESULT get_DrivingSide(int32_t* side) = 0;
  virtual HRESULT get_FromLevel(int32_t* level) = 0;
  virtual HRESULT get_ToLevel(int32_t* level) = 0;
  virtual HRESULT get_AdministrativeArea(std::wstring* area) = 0;
  virtual HRESULT get_FloorName(std::wstring* name) = 0;
  virtual HRESULT get_TimeZoneKey(int32_t* key) = 0;
};

/// One route. A null cursor or turn gives E_UNEXPECTED.
struct IRZDirectionsResultView : virtual IUnknown {
  static constexpr Iid<IRZDirectionsResultView> kIid{"{BB61A448-9EA1-472A-A5D7-0B9F94F66F33}"};

  virtual HRESULT get_RouteID(int32_t* id) = 0;
  virtual HRESULT get_RouteName(std::wstring* name) = 0;
  virtual HRESULT get_SoftRestrictionNames(Ref<StringArray>* names) = 0;
  /// Each gives the same array every time.
  virtual HRESULT get_JunctionCursors(Ref<ObjectArray>* cursors) = 0;
  virtual HRESULT get_EdgeCursors(Ref<ObjectArray>* cursors) = 0;
  /// Empties those two arrays for good.
  virtual HRESULT ReleaseCursors() = 0;

  virtual HRESULT PreviousEdge(IRZRouteElementCursor* cursor, Ref<IRZRouteEdgeCursor>* edge) = 0;
  virtual HRESULT NextEdge(IRZRouteElementCursor* cursor, Ref<IRZRouteEdgeCursor>* edge) = 0;
  virtual HRESULT PreviousJunction(IRZRouteElementCursor* cursor, Ref<IRZRouteJunctionCursor>* junction) = 0;
  virtual HRESULT NextJunction(IRZRouteElementCursor* cursor, Ref<IRZRouteJunctionCursor>* junction) = 0;
  virtual HRESULT AdjacentEdges(IRZRouteJunctionCursor* junction, Ref<ObjectArray>* edges) = 0;
  virtual HRESULT Turns(IRZRouteJunctionCursor* junction, Ref<ObjectArray>* turns) = 0;
  virtual HRESULT TurnFromEdge(IRZTurnElement* turn, Ref<IRZRouteEdgeCursor>* edge) = 0;
  virtual HRESULT TurnToEdge(IRZTurnElement* turn, Ref<IRZRouteEdgeCursor>* edge) = 0;

  /// The field that the element's source maps to a key. An unknown key leaves the value alone, with S_OK.
  virtual HRESULT ElementFieldValue(IRZRouteElementCursor* cursor, std::wstring_view key, Variant* value) = 0;
  /// The value of a network attribute on any element. Only edges have a direction.
  virtual HRESULT QueryNetworkElement(ElementType type, ElementId id, EdgeDirection direction, int32_t attribute_id,
                                      Variant* value) = 0;
};

/// The component itself; see NetworkDataset::SetCustomDirections.
struct IRZCustomDirections : virtual IUnknown {
  static constexpr Iid<IRZCustomDirections> kIid{"{F45A2D52-9BC2-4498-8B68-3E1E2A022068}"};

  /// Once for each run.
  virtual HRESULT Initialize(NetworkDataset* network, bool* takes_part) = 0;
  /// Once for each route, to edit its direction points.
  virtual HRESULT Generate(IRZDirectionsResultView* route) = 0;
};

}  // namespace kovu
