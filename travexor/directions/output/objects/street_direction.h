/*
 * Declares the direction object that is filled through setters, read through getters and stored in
 * streams and XML. Length, time, type, turn and events live in the base, while this class adds the
 * shapes, the drive time, the running totals and the result elements. Elements are to be added
 * before callers start to fetch them.
 */
#pragma once

#include "travexor/directions/output/objects/maneuver_step.h"
#include "travexor/directions/output/objects/result_element_list.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/street_directions.h"

namespace kovu::DirectionsX {

/// One maneuver of a route, or the summary of them all. Its result elements and its offset from UTC are not stored.
class RZStreetDirection final
    : public Implements<ManeuverStep, IRZStreetDirection, IRZStreetDirection2, IRZStreetDirection3,
                        IRZStreetDirectionImpl, IRZStreetDirectionImpl2, IRZStreetDirectionImpl3> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZStreetDirection, L"RZStreetDirection"};
  // The number passed up is the first supported document version, so versions 0 and 1 are reported
  // as unsupported.
  RZStreetDirection() : Implements(kFirstDocumentWithDirections) {}

  HRESULT get_Length(double* length) override { return Give(length, length_); }
  HRESULT get_Time(double* time) override { return Give(time, time_); }
  HRESULT get_DriveTime(double* time) override { return Give(time, drive_time_); }
  HRESULT get_Envelope(Ref<Geometry>* envelope) override { return Give(envelope, envelope_); }
  HRESULT get_ManeuverPoint(Ref<Geometry>* point) override { return Give(point, point_); }
  // Counts elements added as values and as objects alike, without making any object.
  HRESULT get_ResultElementCount(int32_t* count) override { return Give(count, result_elements_.size()); }
  HRESULT get_ResultElement(int32_t index, Ref<IRZTraversalResultElement>* element) override;
  HRESULT get_CumulativeLength(double* length) override { return Give(length, cumulative_length_); }
  HRESULT get_EstimatedArrivalTime(OleDate* arrival) override { return Give(arrival, arrival_); }

  HRESULT get_PathIndex(int32_t* index) override { return Give(index, path_index_); }
  HRESULT put_PathIndex(int32_t index) override { return Keep(path_index_, index); }
  HRESULT put_DriveTime(double time) override { return Keep(drive_time_, time); }
  // E_UNEXPECTED for null or for a geometry that is not an envelope.
  HRESULT putref_Envelope(Geometry* envelope) override;
  HRESULT putref_ManeuverPoint(Geometry* point) override;
  // Shares one run of indexes with the overload for values: an object added first and values added
  // next get 0 and 1.
  HRESULT AddResultElement(IUnknown* element) override { return result_elements_.Add(element); }
  /// As an element object with these values would be, in less room.
  void AddResultElement(const RZDirectionsXResultElement::Values& values) { result_elements_.Add(values); }
  /// Room for as many more as will be added.
  void ReserveResultElements(size_t count) { result_elements_.Reserve(count); }
  HRESULT put_CumulativeLength(double length) override { return Keep(cumulative_length_, length); }
  // Goes through put_ETA, so the arrival time has one setter behind both names.
  HRESULT put_EstimatedArrivalTime(OleDate arrival) override { return put_ETA(arrival); }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  // Although const, it can replace a null event list with an empty one, from document version 4
  // on.
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

 private:
  // Kept in streams but not in XML, so a new object read from XML still has 0 here.
  int32_t path_index_ = 0;
  double cumulative_length_ = 0;
  double drive_time_ = 0;
  // Null until set, and then left out of XML altogether.
  Ref<Geometry> envelope_;
  Ref<Geometry> point_;
  ResultElementList result_elements_;
};

}  // namespace kovu::DirectionsX
