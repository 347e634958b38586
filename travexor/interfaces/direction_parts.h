#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ole_date.h"
#include "platform/com/ref.h"
#include "travexor/interfaces/object_array.h"

// What street directions and compact street directions have in common. Each "Impl" interface fills an object.
namespace kovu {

class Geometry;
class ObjectArray;

/// The numbers are stored.
enum class DirectionsManeuverType : int32_t {
  kUnknown = 0,
  kStop = 1,
  kStraight = 2,
  kBearLeft = 3,
  kBearRight = 4,
  kTurnLeft = 5,
  kTurnRight = 6,
  kSharpLeft = 7,
  kSharpRight = 8,
  kUTurn = 9,
  kFerry = 10,
  kRoundabout = 11,
  kHighwayMerge = 12,
  kHighwayExit = 13,
  kHighwayChange = 14,
  kForkCenter = 15,
  kForkLeft = 16,
  kForkRight = 17,
  kDepart = 18,
  kTripItem = 19,
  kEndOfFerry = 20,
  kRampRight = 21,
  kRampLeft = 22,
  kTurnLeftRight = 23,
  kTurnRightLeft = 24,
  kTurnRightRight = 25,
  kTurnLeftLeft = 26,
  kPedestrianRamp = 27,
  kElevator = 28,
  kEscalator = 29,
  kStairs = 30,
  kDoorPassage = 31,
};

/// What a text tells. The numbers are stored.
enum class DirectionsStringType : int32_t {
  kGeneral = 0,
  kDepart = 1,
  kArrive = 2,
  kLength = 3,
  kTime = 4,
  kSummary = 5,
  kTimeWindow = 6,
  kViolationTime = 7,
  kWaitTime = 8,
  kServiceTime = 9,
  kEstimatedArrivalTime = 10,
  kCumulativeLength = 11,
  kStreetName = 12,
  kAltName = 13,
  kBranch = 14,
  kToward = 15,
  kCrossStreet = 16,
  kExit = 17,
};

/// The texts of a direction or an event. An index out of range gives E_INVALIDARG.
struct IDirectionTexts : virtual IUnknown {
  static constexpr Iid<IDirectionTexts> kIid{};

  virtual HRESULT get_StringCount(int32_t* count) = 0;
  virtual HRESULT get_String(int32_t index, std::wstring* text) = 0;
  virtual HRESULT get_StringType(int32_t index, DirectionsStringType* type) = 0;
};

/// Fills what directions of both kinds and events share.
struct IDirectionStepImpl : virtual IUnknown {
  static constexpr Iid<IDirectionStepImpl> kIid{};

  virtual HRESULT AddString(std::wstring_view text, DirectionsStringType type) = 0;
  /// In local time.
  virtual HRESULT put_ETA(OleDate arrival) = 0;
  /// Local time minus UTC, in days.
  virtual HRESULT put_UTCOffset(double days) = 0;
  /// E_FAIL until it is set.
  virtual HRESULT get_UTCOffset(double* days) = 0;
};

/// The turn that a direction of either kind describes. Angles are in degrees.
struct IDirectionManeuver : virtual IUnknown {
  static constexpr Iid<IDirectionManeuver> kIid{};

  virtual HRESULT get_ManeuverType(DirectionsManeuverType* type) = 0;
  virtual HRESULT get_TurnAngle(double* angle) = 0;
  virtual HRESULT get_DepartBearing(double* bearing) = 0;
  virtual HRESULT get_GeneralBearing(double* bearing) = 0;
  /// The direction's own list of RZStreetDirectionEvent; may be null.
  virtual HRESULT get_Events(Ref<ObjectArray>* events) = 0;
};

struct IDirectionManeuverImpl : virtual IDirectionStepImpl {
  static constexpr Iid<IDirectionManeuverImpl> kIid{};

  virtual HRESULT put_Length(double length) = 0;
  virtual HRESULT put_Time(double time) = 0;
  virtual HRESULT put_ManeuverType(DirectionsManeuverType type) = 0;
  virtual HRESULT put_TurnAngle(double angle) = 0;
  virtual HRESULT put_DepartBearing(double bearing) = 0;
  virtual HRESULT put_GeneralBearing(double bearing) = 0;
  virtual HRESULT putref_Events(ObjectArray* events) = 0;
};

/// Fills the directions of one route, of either kind.
struct IRouteDirectionsImpl : virtual IUnknown {
  static constexpr Iid<IRouteDirectionsImpl> kIid{};

  virtual HRESULT put_RouteID(int32_t id) = 0;
  virtual HRESULT put_RouteName(std::wstring_view name) = 0;
  virtual HRESULT putref_Summary(IUnknown* summary) = 0;
  virtual HRESULT AddDirection(IUnknown* direction) = 0;
};

/// Something met along a maneuver, such as a landmark or a border.
struct IRZStreetDirectionEvent : virtual IDirectionTexts {
  static constexpr Iid<IRZStreetDirectionEvent> kIid{"{F3F22972-0D49-4316-B89C-8C3CE6FBEA4E}"};

  /// S_FALSE when there is none.
  virtual HRESULT get_Point(Ref<Geometry>* point) = 0;
  virtual HRESULT get_ETA(OleDate* arrival) = 0;
};

struct IRZStreetDirectionEventImpl : virtual IDirectionStepImpl {
  static constexpr Iid<IRZStreetDirectionEventImpl> kIid{"{711B9037-9DF4-4909-A8D3-EA5BC7B22882}"};

  virtual HRESULT putref_Point(Geometry* point) = 0;
};

struct IRZStreetDirectionEventArray : virtual IObjectArray<IRZStreetDirectionEvent> {
  static constexpr Iid<IRZStreetDirectionEventArray> kIid{"{026845B2-A71D-45B6-85A5-64F6DBBF77B9}"};
};

}  // namespace kovu
