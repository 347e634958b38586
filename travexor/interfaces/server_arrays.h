#pragma once

#include "platform/com/variant.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/object_array.h"
#include "travexor/interfaces/street_directions.h"

// The lists of values that the server's answers carry.

namespace kovu {

class StringArray;

/// One source of a network dataset, as the server describes it.
struct IRZServerNetworkSource : virtual IUnknown {
  static constexpr Iid<IRZServerNetworkSource> kIid{"{719AC36B-C9DE-4D1D-ADF0-6E26FE378066}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT get_ID(int32_t* id) = 0;
  /// 0 network source, 1 system junction, 2 junction feature, 3 edge feature, 4 turn feature.
  virtual HRESULT get_SourceType(int32_t* type) = 0;
  /// 1 junction, 2 edge, 3 turn.
  virtual HRESULT get_ElementType(int32_t* type) = 0;
};

/// One attribute of a network dataset, as the server describes it.
struct IRZServerNetworkAttribute : virtual IUnknown {
  static constexpr Iid<IRZServerNetworkAttribute> kIid{"{CF573D24-3FFD-401A-B73A-3736DB98CA2C}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  /// A network units code.
  virtual HRESULT get_Units(int32_t* units) = 0;
  /// 0 integer, 1 float, 2 double, 3 boolean.
  virtual HRESULT get_DataType(int32_t* type) = 0;
  /// 0 cost, 1 descriptor, 2 restriction, 3 hierarchy.
  virtual HRESULT get_UsageType(int32_t* type) = 0;
  virtual HRESULT get_ParameterNames(Ref<StringArray>* names) = 0;
  /// Empty when it has no parameter of restriction usage.
  virtual HRESULT get_RestrictionUsageParameterName(std::wstring* name) = 0;
  virtual HRESULT get_TrafficSupport(int32_t* support) = 0;
  virtual HRESULT get_TimeNeutralAttributeName(std::wstring* name) = 0;
};

/// One travel mode that a client may choose.
struct IRZServerTravelMode : virtual IUnknown {
  static constexpr Iid<IRZServerTravelMode> kIid{"{64B667AC-52DD-410C-BFF8-B28DC4F76B7E}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT get_ItemID(std::wstring* id) = 0;
  virtual HRESULT get_ImpedanceAttributeName(std::wstring* name) = 0;
  virtual HRESULT get_TimeAttributeName(std::wstring* name) = 0;
  virtual HRESULT get_DistanceAttributeName(std::wstring* name) = 0;
  /// A copy.
  virtual HRESULT get_RestrictionAttributeNames(Ref<StringArray>* names) = 0;
  virtual HRESULT get_AttributeParameterValues(Ref<IUnknown>* values) = 0;
  virtual HRESULT get_UseHierarchy(bool* use) = 0;
  virtual HRESULT get_RestrictUTurns(int32_t* policy) = 0;
  virtual HRESULT get_OutputGeometryPrecision(Variant* precision) = 0;
  virtual HRESULT get_OutputGeometryPrecisionUnits(int32_t* units) = 0;
  virtual HRESULT get_Type(std::wstring* type) = 0;
  virtual HRESULT get_Description(std::wstring* description) = 0;
};

struct IRZCandidateFieldMapArray;

/// One input field of an analysis class: its default and the other names under which it may arrive.
struct IRZCandidateFieldMap : virtual IUnknown {
  static constexpr Iid<IRZCandidateFieldMap> kIid{"{79B805D9-D0DA-426B-81FF-049F0FD9CEDE}"};

  virtual HRESULT get_FieldName(std::wstring* name) = 0;
  virtual HRESULT put_FieldName(std::wstring_view name) = 0;
  virtual HRESULT get_DefaultValue(Variant* value) = 0;
  virtual HRESULT put_DefaultValue(const Variant& value) = 0;
  /// Null when there are none.
  virtual HRESULT get_CandidateFieldNames(Ref<StringArray>* names) = 0;
  virtual HRESULT putref_CandidateFieldNames(StringArray* names) = 0;
};

/// The input fields of one analysis class.
struct IRZClassCandidateFieldMap : virtual IUnknown {
  static constexpr Iid<IRZClassCandidateFieldMap> kIid{"{9585A306-8A38-49F6-A025-C9B572952781}"};

  virtual HRESULT get_RZClassName(std::wstring* name) = 0;
  virtual HRESULT put_RZClassName(std::wstring_view name) = 0;
  virtual HRESULT putref_CandidateFieldMaps(IRZCandidateFieldMapArray* maps) = 0;
  /// Null when there are none.
  virtual HRESULT get_CandidateFieldMaps(Ref<IRZCandidateFieldMapArray>* maps) = 0;
};

/// The directions of each route of an answer.
struct IRZStreetDirectionsArray : virtual IObjectArray<IRZStreetDirections> {
  static constexpr Iid<IRZStreetDirectionsArray> kIid{"{9E2F3D98-07BC-4C7B-98BD-8382259DF650}"};
};

struct IRZCompactStreetDirectionsArray : virtual IObjectArray<IRZCompactStreetDirections> {
  static constexpr Iid<IRZCompactStreetDirectionsArray> kIid{"{4347B686-43EE-4815-9DA5-B5D82963AF0C}"};
};

struct IRZServerNetworkSourceArray : virtual IObjectArray<IRZServerNetworkSource> {
  static constexpr Iid<IRZServerNetworkSourceArray> kIid{"{29CAFF29-E1B3-4F23-8C6D-0557681C4346}"};
};

struct IRZServerNetworkAttributeArray : virtual IObjectArray<IRZServerNetworkAttribute> {
  static constexpr Iid<IRZServerNetworkAttributeArray> kIid{"{6854C2AB-4B08-4B3F-A70A-23C03C09BC9F}"};
};

struct IRZServerTravelModeArray : virtual IObjectArray<IRZServerTravelMode> {
  static constexpr Iid<IRZServerTravelModeArray> kIid{"{4C6EB3D2-9D46-4AD2-A9E3-3F3CAD4D98F0}"};
};

struct IRZClassCandidateFieldMapArray : virtual IObjectArray<IRZClassCandidateFieldMap> {
  static constexpr Iid<IRZClassCandidateFieldMapArray> kIid{"{5CE15DAA-F112-4182-BD0D-83E51B090CF5}"};
};

struct IRZCandidateFieldMapArray : virtual IObjectArray<IRZCandidateFieldMap> {
  static constexpr Iid<IRZCandidateFieldMapArray> kIid{"{6373DF31-B60C-4AD4-ABAC-6F7F3CBE1495}"};
};

/// What a network offers for directions.
struct IRZServerNetworkDirections : virtual IUnknown {
  static constexpr Iid<IRZServerNetworkDirections> kIid{"{DFC2EF22-9BD7-47F2-A831-CF63DE106B7A}"};

  virtual HRESULT get_AvailableStyleNames(Ref<StringArray>* names) = 0;
  virtual HRESULT get_SupportedLanguages(Ref<StringArray>* languages) = 0;
};

/// The network behind a published layer: its attributes, sources, directions and travel modes.
struct IRZServerNetworkDescription : virtual IUnknown {
  static constexpr Iid<IRZServerNetworkDescription> kIid{"{607EF894-4FC1-4884-BB4F-DFCBA1CB1F81}"};

  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT get_NetworkAttributes(Ref<IRZServerNetworkAttributeArray>* attributes) = 0;
  virtual HRESULT get_NetworkSources(Ref<IRZServerNetworkSourceArray>* sources) = 0;
  /// Null for a layer whose kind has no directions.
  virtual HRESULT get_NetworkDirections(Ref<IRZServerNetworkDirections>* directions) = 0;
  /// An OLE date.
  virtual HRESULT get_BuildTime(double* time) = 0;
  /// 0 unbuilt, 1 built, 2 empty.
  virtual HRESULT get_State(int32_t* state) = 0;
  /// 0 none, 1 elevation fields, 2 Z coordinates.
  virtual HRESULT get_ElevationModel(int32_t* model) = 0;
  virtual HRESULT get_TravelModes(Ref<IRZServerTravelModeArray>* modes) = 0;
  /// The item ID of the default travel mode.
  virtual HRESULT get_DefaultTravelMode(std::wstring* id) = 0;
  /// 0 none, 1 historical, 2 live, 3 both.
  virtual HRESULT get_TrafficSupport(int32_t* support) = 0;
};

}  // namespace kovu
