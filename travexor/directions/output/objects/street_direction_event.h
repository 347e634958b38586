/*
 * Declares the event object that a direction keeps in its event list; its texts and arrival time
 * come from the base, and it adds a point.
 */
#pragma once

#include "travexor/directions/output/objects/direction_step.h"
#include "travexor/interfaces/class_ids/directions.h"

namespace kovu::DirectionsX {

/// Something met along a maneuver: its texts, its place and its time.
class RZStreetDirectionEvent final
    : public Implements<DirectionStep, IRZStreetDirectionEvent, IRZStreetDirectionEventImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirectionEvent, L"RZStreetDirectionEvent"};
  // The same version from which a direction writes its events, so the two limits must move
  // together.
  RZStreetDirectionEvent() : Implements(kFirstDocumentWithEvents) {}

  HRESULT get_Point(Ref<Geometry>* point) override;
  HRESULT get_ETA(OleDate* arrival) override { return Give(arrival, arrival_); }
  HRESULT putref_Point(Geometry* point) override { return Keep(point_, point); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  // May be null, which get_Point reports as S_FALSE.
  Ref<Geometry> point_;
};

}  // namespace kovu::DirectionsX
