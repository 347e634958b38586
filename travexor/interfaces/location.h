#pragma once

#include <cstdint>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/network/network_types.h"
#include "travexor/interfaces/enums.h"

// Places on the network, and the rows that store them.

namespace kovu {

class Geometry;
class Row;

/// A position on one feature of a network source. The setters accept any value.
struct IRZLocation : virtual IUnknown {
  static constexpr Iid<IRZLocation> kIid{"{109C0D16-C677-4B96-B5C4-6B17E8D234D2}"};

  virtual HRESULT put_SourceID(int32_t source_id) = 0;
  virtual HRESULT get_SourceID(int32_t* source_id) = 0;
  virtual HRESULT put_SourceOID(int32_t source_oid) = 0;
  virtual HRESULT get_SourceOID(int32_t* source_oid) = 0;
  /// A fraction of the feature's length.
  virtual HRESULT put_PosAlong(double position) = 0;
  virtual HRESULT get_PosAlong(double* position) = 0;
  virtual HRESULT put_SideOfEdge(SideOfEdge side) = 0;
  virtual HRESULT get_SideOfEdge(SideOfEdge* side) = 0;
  /// Whether all four values are in range.
  virtual HRESULT get_IsLocated(bool* located) = 0;
};

/// Marks an object that has a saved form but does not belong in a map document.
struct INoPersistInLumarqDocument : virtual IUnknown {
  static constexpr Iid<INoPersistInLumarqDocument> kIid{};
};

/// The junctions and the parts of edges that a line or a polygon covers.
struct IRZLocationRanges : virtual IUnknown {
  static constexpr Iid<IRZLocationRanges> kIid{};

  virtual HRESULT get_JunctionCount(int32_t* count) = 0;
  virtual HRESULT AddJunction(ElementId junction) = 0;
  virtual HRESULT QueryJunction(int32_t index, ElementId* junction) = 0;
  virtual HRESULT get_EdgeRangeCount(int32_t* count) = 0;
  /// `from` and `to` are fractions of the edge element, in ascending order.
  virtual HRESULT AddEdgeRange(ElementId edge, EdgeDirection direction, double from, double to) = 0;
  /// Whole edges come before partial ones.
  virtual HRESULT QueryEdgeRange(int32_t index, ElementId* edge, EdgeDirection* direction, double* from,
                                 double* to) = 0;
  /// Leaves the located mark as it is.
  virtual HRESULT Clear() = 0;
  /// Says that the ranges have been worked out, even if they cover nothing.
  virtual HRESULT get_Located(bool* located) = 0;
  virtual HRESULT put_Located(bool located) = 0;
};

/// A row with the location fields. Each operation answers S_FALSE when the table lacks a field that it needs.
struct IRZLocationObject : virtual IUnknown {
  static constexpr Iid<IRZLocationObject> kIid{"{EE2DAB62-5F22-4B41-8D59-1AF69BFE825B}"};

  /// A location that differs from the stored one empties the snap fields.
  virtual HRESULT put_Location(IRZLocation* location) = 0;
  virtual HRESULT get_Location(Ref<IRZLocation>* location) = 0;
  /// Fills the caller's location.
  virtual HRESULT QueryLocation(IRZLocation* location) = 0;
  /// A null point or a negative distance clears the location.
  virtual HRESULT SetSnapInfo(Geometry* point, double meters, bool on_closest) = 0;
  virtual HRESULT ClearLocation() = 0;
};

/// A row with the blob field "Locations". S_FALSE without that field or a value in it.
struct IRZLocationRangesObject : virtual IUnknown {
  static constexpr Iid<IRZLocationRangesObject> kIid{"{8B98EDA5-A568-4E34-96CB-F1F8301B69B7}"};

  virtual HRESULT put_LocationRanges(IRZLocationRanges* ranges) = 0;
  virtual HRESULT get_LocationRanges(Ref<IRZLocationRanges>* ranges) = 0;
};

/// An input row read as a GPS fix. Each value is a double, or null when the row has no usable one.
struct IRZGPSPoint : virtual IUnknown {
  static constexpr Iid<IRZGPSPoint> kIid{"{D3058422-72C4-45B8-BA2C-44725A1A2171}"};

  virtual HRESULT get_Point(Ref<Geometry>* point) = 0;
  /// Degrees, from 0 to below 360.
  virtual HRESULT get_Bearing(Variant* bearing) = 0;
  virtual HRESULT get_NavLatency(Variant* latency) = 0;
  virtual HRESULT get_BearingTol(Variant* tolerance) = 0;
  /// S_FALSE for a null row, or when the rows have no points.
  virtual HRESULT Load(Row* row) = 0;
  virtual HRESULT get_Row(Ref<Row>* row) = 0;
};

}  // namespace kovu
