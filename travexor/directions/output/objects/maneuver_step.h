#pragma once

#include "travexor/directions/output/objects/direction_step.h"

namespace kovu::DirectionsX {

/// The base of both kinds of direction: a step with its length, its time, its turn and the events along it.
class ManeuverStep : public Implements<DirectionStep, IDirectionManeuver, IDirectionManeuverImpl> {
 public:
  HRESULT get_ManeuverType(DirectionsManeuverType* type) override { return Give(type, type_); }
  HRESULT get_TurnAngle(double* angle) override { return Give(angle, turn_angle_); }
  HRESULT get_DepartBearing(double* bearing) override { return Give(bearing, depart_bearing_); }
  HRESULT get_GeneralBearing(double* bearing) override { return Give(bearing, general_bearing_); }
  HRESULT get_Events(Ref<ObjectArray>* events) override { return Give(events, events_); }

  HRESULT put_Length(double length) override { return Keep(length_, length); }
  HRESULT put_Time(double time) override { return Keep(time_, time); }
  HRESULT put_ManeuverType(DirectionsManeuverType type) override { return Keep(type_, type); }
  HRESULT put_TurnAngle(double angle) override { return Keep(turn_angle_, angle); }
  HRESULT put_DepartBearing(double bearing) override { return Keep(depart_bearing_, bearing); }
  HRESULT put_GeneralBearing(double bearing) override { return Keep(general_bearing_, bearing); }
  HRESULT putref_Events(ObjectArray* events) override { return Keep(events_, events); }

 protected:
  using Implements::Implements;

  void SerializeType(XMLSerializeData& data) const;
  void SerializeAnglesAndEvents(XMLSerializeData& data) const;
  /// Reads the length, the time, the texts and what the two above write.
  void DeserializeManeuver(const XMLSerializeData& data);

  double length_ = 0;
  double time_ = 0;
  DirectionsManeuverType type_ = DirectionsManeuverType::kUnknown;
  double turn_angle_ = 0;
  double depart_bearing_ = 0;
  double general_bearing_ = 0;
  /// XML always has a list, and the direction keeps the one that it wrote.
  mutable Ref<ObjectArray> events_;
};

}  // namespace kovu::DirectionsX
