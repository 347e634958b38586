#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/geometry/envelope.h"

namespace kovu {

class Geometry;
class DoubleArray;
class Messages;
class TrackCancel;

/// One facility ("partition", as the traversed rows name it) with the accumulated costs at which it wants polygons.
struct IPartitionAccumulationRanges : virtual IUnknown {
  static constexpr Iid<IPartitionAccumulationRanges> kIid{"{BE3FC9B7-9BCE-457B-AC0C-ADBB8D9BCEBD}"};

  virtual HRESULT put_PartitionID(int32_t id) = 0;
  virtual HRESULT get_PartitionID(int32_t* id) = 0;
  /// Null clears them.
  virtual HRESULT putref_Ranges(DoubleArray* ranges) = 0;
  virtual HRESULT get_Ranges(Ref<DoubleArray>* ranges) = 0;
};

/// One polygon of a generation, with its break and its facility (null when polygons are merged).
struct IAllocationPolygon : virtual IUnknown {
  static constexpr Iid<IAllocationPolygon> kIid{"{FCE27A79-B814-4126-93A6-1A4A2C8CD0DB}"};

  virtual HRESULT get_Polygon(Ref<Geometry>* polygon) = 0;
  virtual HRESULT get_Value(double* value) = 0;
  virtual HRESULT get_FacilityID(Variant* facility_id) = 0;
};

struct IAllocationPolygonImpl : virtual IUnknown {
  static constexpr Iid<IAllocationPolygonImpl> kIid{"{09B9E2D5-8E91-485F-A242-E4B55EF0EB24}"};

  /// E_INVALIDARG for a null polygon.
  virtual HRESULT Init(Geometry* polygon, double value, const Variant& facility_id) = 0;
};

/// The polygons of a generation, largest breaks first.
struct IEnumAllocationPolygon : virtual IUnknown {
  static constexpr Iid<IEnumAllocationPolygon> kIid{"{B8891ABC-DAFD-4AC7-BC01-0D0792E04DE0}"};

  virtual HRESULT get_Count(int32_t* count) = 0;
  virtual HRESULT Reset() = 0;
  /// S_FALSE and null after the last.
  virtual HRESULT Next(Ref<IAllocationPolygon>* polygon) = 0;
};

struct IEnumAllocationPolygonImpl : virtual IUnknown {
  static constexpr Iid<IEnumAllocationPolygonImpl> kIid{"{03BA7722-C581-44A5-B500-6EB2D2FEC994}"};

  /// E_INVALIDARG for a null polygon. Restarts the enumeration.
  virtual HRESULT Add(Geometry* polygon, double value, const Variant& facility_id) = 0;
};

/// What a generation is asked for besides the traversal result.
struct AllocationPolygonRequest {
  std::wstring attribute_cost_field;   ///< The piece's own cost.
  std::wstring cumulative_cost_field;  ///< The cost accumulated at the piece's end.
  bool overlapping = false;
  bool merge = false;
  std::wstring partition_field;              ///< May be empty only when merging.
  double trim_distance = 100;                ///< Metres; not negative.
  std::vector<std::wstring> facility_names;  ///< Beside `facility_ids`.
  std::vector<int32_t> facility_ids;
  std::vector<Ref<IPartitionAccumulationRanges>> accumulation_ranges;  ///< One per facility; at least one.
  bool rings = true;
  bool follow_edge_shapes = false;
  std::vector<int32_t> excluded_source_ids;
  TrackCancel* track_cancel = nullptr;
  std::wstring output_name;
  std::wstring facility_class_name;  ///< Named in warnings.
  double generalize_distance = 0;    ///< Map units; not negative.
};

/// Polygons reachable within each break of each facility, from the edges that a solve traversed.
struct IAllocationPolygonGenerator : virtual IUnknown {
  static constexpr Iid<IAllocationPolygonGenerator> kIid{"{47A13526-C2EC-4295-8E37-A320503C6698}"};

  /// Warnings go to `messages` and set `warning_issued`. A failure part way leaves the polygons made so far in the
  /// enumerator; exclusive polygons are made only once all facilities are clipped against each other, so a failure
  /// before that leaves none.
  virtual HRESULT CreatePolygons(IUnknown* traversal_result, const AllocationPolygonRequest& request,
                                 Messages* messages, bool* warning_issued, Ref<IEnumAllocationPolygon>* result) = 0;
};

/// The traversed pieces of each Edges row, for the service-area solver's lines.
struct IAllocationPolygonGeneratorImpl : virtual IUnknown {
  static constexpr Iid<IAllocationPolygonGeneratorImpl> kIid{"{282B9211-9831-4BC8-B671-67114AD3F3EA}"};

  /// Reads the result's edges; `extent` is everything reached. A result without edges adds the warning "No edges were
  /// traversed." and fails with 0x8004513A.
  virtual HRESULT PrepareForLines(IUnknown* traversal_result, std::wstring_view attribute_cost_field,
                                  std::wstring_view cumulative_cost_field, std::wstring_view partition_field,
                                  bool* warning_issued, Messages* messages, Envelope* extent) = 0;
  /// The first piece of the row; `not_found` when there is none, the outputs then untouched.
  virtual HRESULT FindEdgePiece(int32_t object_id, bool* not_found, double* from_position, double* to_position,
                                double* from_cost, double* to_cost) = 0;
  virtual HRESULT GetEdgePieceCount(int32_t object_id, int32_t* count) = 0;
  /// E_INVALIDARG beyond the count.
  virtual HRESULT GetEdgePiece(int32_t object_id, int32_t index, double* from_position, double* to_position,
                               double* from_cost, double* to_cost) = 0;
};

}  // namespace kovu
