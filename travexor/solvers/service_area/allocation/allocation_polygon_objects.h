/*
 * Declares the objects that carry allocation polygons and edge pieces across the interface
 * boundary, so that callers need not know the solver's own types. AllocationPolygonGenerator
 * answers two kinds of request. CreatePolygons hands its result back as an enumeration, whose
 * entries hold an outline, a break value and a facility. PrepareForLines instead fills pieces_,
 * the state behind the edge piece lookups, and has to come before them.
 * PartitionAccumulationRanges stands apart and pairs a partition with its array of ranges.
 */
#pragma once

// The objects through which callers outside the solvers ask for allocation polygons and read them.

#include <optional>
#include <vector>

#include "platform/com/calls.h"
#include "platform/com/object.h"
#include "platform/framework/arrays.h"
#include "travexor/interfaces/allocation_polygons.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/solvers/service_area/allocation/allocation_polygon_generator.h"
#include "travexor/solvers/service_area/allocation/traversed_edge_pieces.h"

namespace kovu {

class PartitionAccumulationRanges final : public Implements<Object, IPartitionAccumulationRanges> {
 public:
  static constexpr ClassInfo kClass{CLSID_PartitionAccumulationRanges, L"PartitionAccumulationRanges"};

  HRESULT put_PartitionID(int32_t id) override { return Keep(id_, id); }
  HRESULT get_PartitionID(int32_t* id) override { return Give(id, id_); }
  // The array is held by reference, not copied, so a later change to it by the caller shows here
  // too.
  HRESULT putref_Ranges(DoubleArray* ranges) override { return Keep(ranges_, Ref<DoubleArray>(ranges)); }
  HRESULT get_Ranges(Ref<DoubleArray>* ranges) override { return Give(ranges, ranges_); }

 private:
  int32_t id_ = 0;
  Ref<DoubleArray> ranges_;
};

class AllocationPolygon final : public Implements<Object, IAllocationPolygon, IAllocationPolygonImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_AllocationPolygon, L"AllocationPolygon"};

  HRESULT get_Polygon(Ref<Geometry>* polygon) override { return Give(polygon, polygon_); }
  HRESULT get_Value(double* value) override { return Give(value, value_); }
  HRESULT get_FacilityID(Variant* facility_id) override { return Give(facility_id, facility_id_); }
  // The three values arrive together, as the class has no single setters. Until then the polygon
  // is null and the value 0.
  HRESULT Init(Geometry* polygon, double value, const Variant& facility_id) override;

 private:
  Ref<Geometry> polygon_;
  double value_ = 0;
  Variant facility_id_;
};

class EnumAllocationPolygon final : public Implements<Object, IEnumAllocationPolygon, IEnumAllocationPolygonImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_EnumAllocationPolygon, L"EnumAllocationPolygon"};

  HRESULT get_Count(int32_t* count) override { return Give(count, polygons_.size()); }
  HRESULT Reset() override;
  HRESULT Next(Ref<IAllocationPolygon>* polygon) override;
  HRESULT Add(Geometry* polygon, double value, const Variant& facility_id) override;

 private:
  // The parts as Add receives them. No IAllocationPolygon is stored, although Next hands out that
  // type.
  struct Entry {
    Ref<Geometry> polygon;
    double value;
    Variant facility_id;
  };
  std::vector<Entry> polygons_;
  int32_t cursor_ = -1;  ///< -1 until something is added.
};

/// The polygons reachable within each break of each facility, from a traversal result.
class AllocationPolygonGenerator final
    : public Implements<Object, IAllocationPolygonGenerator, IAllocationPolygonGeneratorImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_AllocationPolygonGenerator, L"AllocationPolygonGenerator"};

  HRESULT CreatePolygons(IUnknown* traversal_result, const AllocationPolygonRequest& request, Messages* messages,
                         bool* warning_issued, Ref<IEnumAllocationPolygon>* result) override;

  // A further call replaces the pieces of the one before, so counts and indexes obtained earlier
  // no longer apply.
  HRESULT PrepareForLines(IUnknown* traversal_result, std::wstring_view attribute_cost_field,
                          std::wstring_view cumulative_cost_field, std::wstring_view partition_field,
                          bool* warning_issued, Messages* messages, Envelope* extent) override;
  HRESULT FindEdgePiece(int32_t object_id, bool* not_found, double* from_position, double* to_position,
                        double* from_cost, double* to_cost) override;
  HRESULT GetEdgePieceCount(int32_t object_id, int32_t* count) override;
  HRESULT GetEdgePiece(int32_t object_id, int32_t index, double* from_position, double* to_position, double* from_cost,
                       double* to_cost) override;

 private:
  // The namespace has to be spelled out: inside this class the bare name means the class itself.
  allocation::AllocationPolygonGenerator generator_;
  std::optional<allocation::TraversedEdgePieces> pieces_;  ///< Of the latest preparation for lines.
};

}  // namespace kovu
