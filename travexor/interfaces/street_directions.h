#pragma once

#include "travexor/interfaces/direction_parts.h"

// Turn-by-turn directions for display: a container holds routes, and a route holds directions and their summary.
namespace kovu {

struct IRZTraversalResultElement;

struct IRZStreetDirection : virtual IDirectionTexts {
  static constexpr Iid<IRZStreetDirection> kIid{"{52464C51-DB57-4F83-932C-69A0FC6888DB}"};

  virtual HRESULT get_Length(double* length) = 0;
  virtual HRESULT get_Time(double* time) = 0;
  virtual HRESULT get_DriveTime(double* time) = 0;
  /// Both are null when unset.
  virtual HRESULT get_Envelope(Ref<Geometry>* envelope) = 0;
  virtual HRESULT get_ManeuverPoint(Ref<Geometry>* point) = 0;
  /// The elements that the maneuver traverses. They are not stored with it.
  virtual HRESULT get_ResultElementCount(int32_t* count) = 0;
  virtual HRESULT get_ResultElement(int32_t index, Ref<IRZTraversalResultElement>* element) = 0;
};

struct IRZStreetDirection2 : virtual IRZStreetDirection {
  static constexpr Iid<IRZStreetDirection2> kIid{"{5EFC99FD-8F0E-42B4-B395-392BF5CCE24F}"};

  virtual HRESULT get_CumulativeLength(double* length) = 0;
  virtual HRESULT get_EstimatedArrivalTime(OleDate* arrival) = 0;
};

struct IRZStreetDirection3 : virtual IRZStreetDirection2, virtual IDirectionManeuver {
  static constexpr Iid<IRZStreetDirection3> kIid{"{B10AB69A-362B-4776-B997-D36C3A67E64F}"};
};

struct IRZStreetDirectionImpl : virtual IDirectionManeuverImpl {
  static constexpr Iid<IRZStreetDirectionImpl> kIid{"{3029D13E-1512-4DDB-BB8E-E2617C3D40E5}"};

  /// The leg between two stops that the direction belongs to, counted from 1.
  virtual HRESULT get_PathIndex(int32_t* index) = 0;
  virtual HRESULT put_PathIndex(int32_t index) = 0;
  virtual HRESULT put_DriveTime(double time) = 0;
  /// Both give E_UNEXPECTED for null and for a shape of another type.
  virtual HRESULT putref_Envelope(Geometry* envelope) = 0;
  virtual HRESULT putref_ManeuverPoint(Geometry* point) = 0;
  virtual HRESULT AddResultElement(IUnknown* element) = 0;
};

struct IRZStreetDirectionImpl2 : virtual IRZStreetDirectionImpl {
  static constexpr Iid<IRZStreetDirectionImpl2> kIid{"{4279A032-126C-41FE-BAA7-C5678EFA6C1B}"};

  virtual HRESULT put_CumulativeLength(double length) = 0;
  /// The same as put_ETA.
  virtual HRESULT put_EstimatedArrivalTime(OleDate arrival) = 0;
};

struct IRZStreetDirectionImpl3 : virtual IRZStreetDirectionImpl2 {
  static constexpr Iid<IRZStreetDirectionImpl3> kIid{"{7F8B2B89-768D-452B-992D-8AD8021E03E2}"};
};

struct IRZStreetDirectionArray : virtual IObjectArray<IRZStreetDirection> {
  static constexpr Iid<IRZStreetDirectionArray> kIid{"{9F60426B-9533-43A3-93B9-97948826722B}"};
};

/// The directions of one route.
struct IRZStreetDirections : virtual IUnknown {
  static constexpr Iid<IRZStreetDirections> kIid{"{3D852F49-6240-4B15-B3AF-E0BA9FBEDBDD}"};

  virtual HRESULT get_RouteID(int32_t* id) = 0;
  virtual HRESULT get_RouteName(std::wstring* name) = 0;
  virtual HRESULT get_DirectionCount(int32_t* count) = 0;
  virtual HRESULT get_Direction(int32_t index, Ref<IRZStreetDirection>* direction) = 0;
  /// Null when unset.
  virtual HRESULT get_Summary(Ref<IRZStreetDirection>* summary) = 0;
};

struct IRZStreetDirectionsImpl : virtual IRouteDirectionsImpl {
  static constexpr Iid<IRZStreetDirectionsImpl> kIid{"{E3C80C77-7FEF-459E-9636-CE07704D6490}"};

  /// In visiting order. An index out of range gives E_FAIL.
  virtual HRESULT get_StopNameCount(int32_t* count) = 0;
  virtual HRESULT get_StopName(int32_t index, std::wstring* name) = 0;
  virtual HRESULT AddStopName(std::wstring_view name) = 0;
};

struct IRZStreetDirectionsContainer : virtual IUnknown {
  static constexpr Iid<IRZStreetDirectionsContainer> kIid{"{7A0ECA83-6535-46B0-BB56-020CB3410D69}"};

  virtual HRESULT get_RouteDirectionsCount(int32_t* count) = 0;
  virtual HRESULT get_RouteDirections(int32_t index, Ref<IRZStreetDirections>* route) = 0;
  /// Writes the directions XML document in UTF-8.
  virtual HRESULT SaveXMLDocument(std::wstring_view path) = 0;
};

struct IRZStreetDirectionsContainerImpl : virtual IUnknown {
  static constexpr Iid<IRZStreetDirectionsContainerImpl> kIid{"{D98EA60F-AF1C-4FDC-8564-7D2048AB59E4}"};

  virtual HRESULT AddRouteDirections(IUnknown* route) = 0;
  virtual HRESULT RemoveAllRouteDirections() = 0;
  virtual HRESULT GetXMLDocumentText(std::wstring* text) = 0;
};

/// The namespace of every element of the directions XML document.
inline constexpr std::wstring_view kDirectionsXmlNamespace = L"urn:kovu:travexor:directions";

}  // namespace kovu
