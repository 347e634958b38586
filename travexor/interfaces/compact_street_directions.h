/*
 * Describes compact directions through separate interfaces for reading and for writing, the latter
 * with "Impl" in their names. A container holds routes, a route holds directions and perhaps a
 * summary, and each direction carries its text and shape. The shape arrives either as a geometry,
 * which is compressed on demand, or as text that is compressed already. Results come back through
 * pointers, and the HRESULT tells whether the call succeeded.
 */
#pragma once

#include "travexor/interfaces/direction_parts.h"

// Turn-by-turn directions for transfer: each has one main text, and its shape as a compressed text.
namespace kovu {

struct IRZCompactStreetDirection : virtual IUnknown {
  // In COM an interface is fixed once clients use its IID. Further methods therefore go into a new
  // interface with a new IID, as the numbered ones below do.
  static constexpr Iid<IRZCompactStreetDirection> kIid{"{BA19E651-A488-44C1-9756-AE7205A5BF4E}"};

  virtual HRESULT get_Length(double* length) = 0;
  virtual HRESULT get_Time(double* time) = 0;
  virtual HRESULT get_Text(std::wstring* text) = 0;
  // After SetGeometry the first call does the compressing, so it can take longer than later ones.
  virtual HRESULT get_CompressedGeometry(std::wstring* text) = 0;
  virtual HRESULT get_ETA(OleDate* arrival) = 0;
};

// Adds no methods of its own but joins three interfaces under one IID. Virtual inheritance keeps a
// single IRZCompactStreetDirection in an object that reaches it by several paths.
struct IRZCompactStreetDirection2 : virtual IRZCompactStreetDirection,
                                    virtual IDirectionManeuver,
                                    virtual IDirectionTexts {
  static constexpr Iid<IRZCompactStreetDirection2> kIid{"{DA05A217-AEDE-4F37-9E16-03DFFE44D7D1}"};
};

struct IRZCompactStreetDirectionImpl : virtual IDirectionManeuverImpl {
  static constexpr Iid<IRZCompactStreetDirectionImpl> kIid{"{0026FCAB-B224-470F-A4FE-5BFE0ACCB5FE}"};

  virtual HRESULT put_Text(std::wstring_view text) = 0;
  /// Drops the geometry.
  virtual HRESULT put_CompressedGeometry(std::wstring_view text) = 0;
};

// Empty, yet it needs its own IID, since QueryInterface tells interfaces apart by that alone.
struct IRZCompactStreetDirectionImpl2 : virtual IRZCompactStreetDirectionImpl {
  static constexpr Iid<IRZCompactStreetDirectionImpl2> kIid{"{54D778AA-304B-4390-A0C5-E1CF093C6B20}"};
};

struct IRZCompactStreetDirectionImpl3 : virtual IRZCompactStreetDirectionImpl2 {
  static constexpr Iid<IRZCompactStreetDirectionImpl3> kIid{"{47300CCB-9A04-49C3-89F3-E97F938563AB}"};

  /// The shape to compress when the text is first asked for, and the finest steps to keep. An XY unit of 0, which a
  /// shape at the origin has, counts as 1.
  virtual HRESULT SetGeometry(Geometry* shape, double xy_unit, double z_unit, double m_unit) = 0;
  // Concerns the uncompressed shape from SetGeometry, which put_CompressedGeometry drops.
  virtual HRESULT get_Geometry(Ref<Geometry>* shape) = 0;
};

// The items have the base type. A reader that wants the maneuver or the other texts must query
// each one for IRZCompactStreetDirection2.
struct IRZCompactStreetDirectionArray : virtual IObjectArray<IRZCompactStreetDirection> {
  static constexpr Iid<IRZCompactStreetDirectionArray> kIid{"{268C1061-3615-49FE-9F40-C1FF73427DB8}"};
};

struct IRZCompactStreetDirectionSummary : virtual IUnknown {
  static constexpr Iid<IRZCompactStreetDirectionSummary> kIid{"{DC8F49E9-7106-4496-8CE7-7CC7A45C6849}"};

  virtual HRESULT get_TotalLength(double* length) = 0;
  virtual HRESULT get_TotalTime(double* time) = 0;
  virtual HRESULT get_TotalDriveTime(double* time) = 0;
  /// Null when unset.
  virtual HRESULT get_Envelope(Ref<Geometry>* envelope) = 0;
};

struct IRZCompactStreetDirectionSummaryImpl : virtual IUnknown {
  static constexpr Iid<IRZCompactStreetDirectionSummaryImpl> kIid{"{21822E87-90F2-4F67-8072-FA05313D116B}"};

  virtual HRESULT put_TotalLength(double length) = 0;
  virtual HRESULT put_TotalTime(double time) = 0;
  virtual HRESULT put_TotalDriveTime(double time) = 0;
  virtual HRESULT putref_Envelope(Geometry* envelope) = 0;
};

/// The compact directions of one route.
struct IRZCompactStreetDirections : virtual IUnknown {
  static constexpr Iid<IRZCompactStreetDirections> kIid{"{6C3130B6-7383-4A40-9683-2FFC3DB9785D}"};

  virtual HRESULT get_RouteID(int32_t* id) = 0;
  virtual HRESULT get_RouteName(std::wstring* name) = 0;
  virtual HRESULT get_DirectionCount(int32_t* count) = 0;
  virtual HRESULT get_Direction(int32_t index, Ref<IRZCompactStreetDirection>* direction) = 0;
  /// Null when unset.
  virtual HRESULT get_Summary(Ref<IRZCompactStreetDirectionSummary>* summary) = 0;
};

// All its methods are inherited; the IID of its own lets a caller ask for the compact kind in
// particular.
struct IRZCompactStreetDirectionsImpl : virtual IRouteDirectionsImpl {
  static constexpr Iid<IRZCompactStreetDirectionsImpl> kIid{"{04C2178D-0F04-4BA3-8673-6503CDED1CB3}"};
};

struct IRZCompactStreetDirectionsContainer : virtual IUnknown {
  static constexpr Iid<IRZCompactStreetDirectionsContainer> kIid{"{2C151265-5B78-4C27-BA3F-3071669538C2}"};

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT get_Item(int32_t index, Ref<IRZCompactStreetDirections>* route) = 0;
};

struct IRZCompactStreetDirectionsContainerImpl : virtual IUnknown {
  static constexpr Iid<IRZCompactStreetDirectionsContainerImpl> kIid{"{95AA2F83-4810-408F-9F82-D40F3278608F}"};

  // Takes any IUnknown, so the compiler can't catch an object of the wrong kind. Check the
  // HRESULT.
  virtual HRESULT Add(IUnknown* route) = 0;
  virtual HRESULT Clear() = 0;
};

}  // namespace kovu
