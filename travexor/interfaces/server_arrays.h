#pragma once

#include "platform/com/variant.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/object_array.h"
#include "travexor/interfaces/street_directions.h"

// The lists of values that the server's answers carry.

namespace kovu {

class StringArray;

// The values that a network description and a layer's parameters list. Their members belong to their classes.
struct IRZServerNetworkSource : virtual IUnknown {
  static constexpr Iid<IRZServerNetworkSource> kIid{"{719AC36B-C9DE-4D1D-ADF0-6E26FE378066}"};
};
struct IRZServerNetworkAttribute : virtual IUnknown {
  static constexpr Iid<IRZServerNetworkAttribute> kIid{"{CF573D24-3FFD-401A-B73A-3736DB98CA2C}"};
};
struct IRZServerTravelMode : virtual IUnknown {
  static constexpr Iid<IRZServerTravelMode> kIid{"{64B667AC-52DD-410C-BFF8-B28DC4F76B7E}"};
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

}  // namespace kovu
