/*
 * Holds the total length, time and drive time of a route with its envelope. The setters go through
 * Change, which also works with the object's record of unsaved changes, and storing is done by the
 * four overrides.
 */
#pragma once

#include "travexor/directions/output/objects/stored_object.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/compact_street_directions.h"

namespace kovu::DirectionsX {

/// The totals and the extent of a route, for its compact directions.
class RZCompactStreetDirectionSummary final
    : public Implements<StoredObject, IRZCompactStreetDirectionSummary, IRZCompactStreetDirectionSummaryImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZCompactStreetDirectionSummary, L"RZCompactStreetDirectionSummary"};
  RZCompactStreetDirectionSummary() : Implements(kFirstDocumentWithCompactDirections) {}

  HRESULT get_TotalLength(double* length) override { return Give(length, length_); }
  HRESULT get_TotalTime(double* time) override { return Give(time, time_); }
  // A value of its own, not worked out from the total time, so whoever fills in the summary must
  // set both.
  HRESULT get_TotalDriveTime(double* time) override { return Give(time, drive_time_); }
  HRESULT get_Envelope(Ref<Geometry>* envelope) override { return Give(envelope, envelope_); }

  HRESULT put_TotalLength(double length) override { return Change(length_, length); }
  HRESULT put_TotalTime(double time) override { return Change(time_, time); }
  HRESULT put_TotalDriveTime(double time) override { return Change(drive_time_, time); }
  // Null is refused with E_POINTER and the earlier envelope stays, so an envelope once set cannot
  // be taken away here.
  HRESULT putref_Envelope(Geometry* envelope) override { return envelope ? Change(envelope_, envelope) : E_POINTER; }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  // Save and Load both use this number, and Load reads one fixed set of fields.
  static constexpr int16_t kVersion = 0;

  double length_ = 0;
  double time_ = 0;
  double drive_time_ = 0;
  // Null until it is set or loaded.
  Ref<Geometry> envelope_;
};

}  // namespace kovu::DirectionsX
