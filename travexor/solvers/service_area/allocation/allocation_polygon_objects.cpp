/*
 * Offers the polygon generator to callers that work with COM interfaces and result codes. A
 * request is checked and turned into plain settings and ranges, the generator runs, and its
 * polygons go into an enumerator that hands them out one object at a time. Two uses stand side by
 * side: CreatePolygons works through `generator_`, while PrepareForLines fills `pieces_`, which
 * the edge piece queries then read, so it has to be called before them.
 */
#include "travexor/solvers/service_area/allocation/allocation_polygon_objects.h"

#include "platform/framework/gp_messages.h"
#include "platform/geometry/geometry.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/solvers/service_area/allocation/messages.h"
#include "travexor/solvers/service_area/allocation/traversal_reading.h"

namespace kovu {

namespace {

inline constexpr HRESULT kNoAccumulationRanges = MakeHResult(0x80045012);

std::vector<allocation::AccumulationRanges> RangesOf(const AllocationPolygonRequest& request) {
  std::vector<allocation::AccumulationRanges> facilities;
  for (const Ref<IPartitionAccumulationRanges>& entry : request.accumulation_ranges) {
    if (!entry) throw HrException(E_INVALIDARG);
    allocation::AccumulationRanges& facility = facilities.emplace_back();
    Check(entry->get_PartitionID(&facility.partition_id));
    const Ref<DoubleArray> ranges = Get(entry, &IPartitionAccumulationRanges::get_Ranges);
    // A missing array is no error here and leaves the facility without breaks.
    if (ranges) facility.ranges = ranges->Items();
  }
  return facilities;
}

allocation::GeneratorSettings SettingsOf(const AllocationPolygonRequest& request,
                                         allocation::TravelDirection direction) {
  allocation::GeneratorSettings settings;
  // Merging wins when both flags are set, and exclusive polygons are what remains when neither is.
  settings.mode = request.merge         ? allocation::FacilityPolygons::kMerged
                  : request.overlapping ? allocation::FacilityPolygons::kOverlapping
                                        : allocation::FacilityPolygons::kExclusive;
  settings.by_facility = !request.partition_field.empty();
  settings.rings = request.rings;
  settings.follow_edge_shapes = request.follow_edge_shapes;
  settings.trim_metres = request.trim_distance;
  settings.generalize_distance = request.generalize_distance;
  settings.direction = direction;
  settings.excluded_sources = request.excluded_source_ids;
  // Names are paired with ids by position. With three ids and two names the third id gets an empty
  // name, for which the generator uses its message for an unnamed location; names beyond the ids
  // are ignored.
  for (size_t k = 0; k < request.facility_ids.size(); ++k) {
    settings.facility_names.emplace_back(request.facility_ids[k],
                                         k < request.facility_names.size() ? request.facility_names[k] : L"");
  }
  settings.facility_class_name = request.facility_class_name;
  settings.track_cancel = request.track_cancel;
  return settings;
}

}  // namespace

HRESULT AllocationPolygon::Init(Geometry* polygon, double value, const Variant& facility_id) {
  if (!polygon) return E_INVALIDARG;
  polygon_ = polygon;
  value_ = value;
  facility_id_ = facility_id;
  return S_OK;
}

HRESULT EnumAllocationPolygon::Reset() {
  // A position of -1 means that there is nothing to read, and it must stay so until Add is called.
  // From any other position reading starts again at the first polygon.
  if (cursor_ != -1) cursor_ = 0;
  return S_OK;
}

// Each call makes a new object from the stored entry and moves on by one. At the end, or with
// nothing stored, the result is cleared and S_FALSE returned, which is a success code, so a loop
// must compare with S_OK to stop.
HRESULT EnumAllocationPolygon::Next(Ref<IAllocationPolygon>* polygon) {
  if (!polygon) return E_POINTER;
  if (cursor_ == -1 || cursor_ >= static_cast<int32_t>(polygons_.size())) {
    *polygon = nullptr;
    return S_FALSE;
  }
  const Entry& entry = polygons_[static_cast<size_t>(cursor_++)];
  const Ref<AllocationPolygon> next = Make<AllocationPolygon>();
  Check(next->Init(entry.polygon.get(), entry.value, entry.facility_id));
  *polygon = next;
  return S_OK;
}

HRESULT EnumAllocationPolygon::Add(Geometry* polygon, double value, const Variant& facility_id) {
  if (!polygon) return E_INVALIDARG;
  polygons_.push_back({polygon, value, facility_id});
  // Adding puts the reading position back to the first polygon, so an enumeration under way starts
  // over.
  cursor_ = 0;
  return S_OK;
}

// The enumerator is given out before the guarded work starts, so a failing call still leaves the
// caller with one that holds what was finished. `warning_issued` is only ever set to true here, so
// the caller has to clear it beforehand.
HRESULT AllocationPolygonGenerator::CreatePolygons(IUnknown* traversal_result, const AllocationPolygonRequest& request,
                                                   Messages* messages, bool* warning_issued,
                                                   Ref<IEnumAllocationPolygon>* result) {
  if (!result || !warning_issued) return E_POINTER;
  const Ref<RZTraversalResult> traversal = As<RZTraversalResult>(traversal_result);
  if (!traversal || !messages) return E_INVALIDARG;
  const Ref<EnumAllocationPolygon> polygons = Make<EnumAllocationPolygon>();
  *result = polygons;
  return Guard([&] {
    if (request.generalize_distance < 0) throw HrException(E_INVALIDARG);
    if (request.attribute_cost_field.empty() || request.cumulative_cost_field.empty()) throw HrException(E_INVALIDARG);
    if (request.partition_field.empty() && !request.merge) throw HrException(E_INVALIDARG);
    if (request.accumulation_ranges.empty()) {
      throw HrException(kNoAccumulationRanges, Message::NoAccumulationRanges());
    }
    // A merge reads the rows without their partition field, even when the request names one. The
    // reading stands outside the inner try block, so a failure here hands out no warnings or
    // polygons of the generator.
    const std::unique_ptr<allocation::TraversalData> data =
        allocation::ReadTraversalResult(*traversal, {request.attribute_cost_field, request.cumulative_cost_field,
                                                     request.merge ? std::wstring() : request.partition_field});
    const std::vector<allocation::AccumulationRanges> facilities = RangesOf(request);
    const allocation::GeneratorSettings settings = SettingsOf(request, data->direction);
    auto report_warnings = [&] {
      for (const std::wstring& warning : generator_.Warnings()) messages->AddWarning(warning);
      if (!generator_.Warnings().empty()) *warning_issued = true;
    };
    auto hand_out = [&](const std::vector<allocation::AllocationPolygon>& made) {
      for (const allocation::AllocationPolygon& polygon : made) {
        const Variant facility = polygon.facility_id ? Variant(*polygon.facility_id) : Variant::Null();
        polygons->Add(polygon.polygon.get(), polygon.value, facility);
      }
    };
    try {
      hand_out(generator_.CreatePolygons(data->input, facilities, settings));
    } catch (...) {
      // What was finished before the failure goes into the enumerator, and the warnings are
      // reported, before the failure is passed on.
      hand_out(generator_.TakeFinishedPolygons());
      report_warnings();
      throw;
    }
    report_warnings();
  });
}

HRESULT AllocationPolygonGenerator::PrepareForLines(IUnknown* traversal_result, std::wstring_view attribute_cost_field,
                                                    std::wstring_view cumulative_cost_field,
                                                    std::wstring_view partition_field, bool* warning_issued,
                                                    Messages* messages, Envelope* extent) {
  if (!extent) return E_POINTER;
  const Ref<RZTraversalResult> traversal = As<RZTraversalResult>(traversal_result);
  if (!traversal) return E_INVALIDARG;
  return Guard([&] {
    // Dropped first, so that a failure leaves no pieces of an earlier result for the queries to
    // answer from.
    pieces_.reset();
    // Declared outside the try block so that warnings gathered before a throw can still be
    // reported.
    std::vector<std::wstring> warnings;
    try {
      pieces_.emplace(*traversal,
                      allocation::TraversalFields{std::wstring(attribute_cost_field),
                                                  std::wstring(cumulative_cost_field), std::wstring(partition_field)},
                      warnings);
    } catch (...) {
      for (const std::wstring& warning : warnings) {
        if (messages) messages->AddWarning(warning);
        if (warning_issued) *warning_issued = true;
      }
      throw;
    }
    *extent = pieces_->Extent();
  });
}

// An object without a piece, or a call before PrepareForLines, is an ordinary answer: S_OK with
// `not_found` true and the other outputs untouched.
HRESULT AllocationPolygonGenerator::FindEdgePiece(int32_t object_id, bool* not_found, double* from_position,
                                                  double* to_position, double* from_cost, double* to_cost) {
  if (!not_found || !from_position || !to_position || !from_cost || !to_cost) return E_INVALIDARG;
  *not_found = true;
  const std::optional<allocation::EdgePiece> piece = pieces_ ? pieces_->Find(object_id) : std::nullopt;
  if (!piece) return S_OK;
  *not_found = false;
  *from_position = piece->from_position;
  *to_position = piece->to_position;
  *from_cost = piece->from_cost;
  *to_cost = piece->to_cost;
  return S_OK;
}

// Gives the upper bound for the index of GetEdgePiece; it is 0 while no pieces are prepared.
HRESULT AllocationPolygonGenerator::GetEdgePieceCount(int32_t object_id, int32_t* count) {
  return Give(count, pieces_ ? pieces_->Count(object_id) : 0);
}

// `index` counts from 0, so with two pieces 0 and 1 are accepted and 2 is refused. Unlike in
// FindEdgePiece, a missing piece is E_INVALIDARG here, with the outputs set to 0.
HRESULT AllocationPolygonGenerator::GetEdgePiece(int32_t object_id, int32_t index, double* from_position,
                                                 double* to_position, double* from_cost, double* to_cost) {
  if (!from_position || !to_position || !from_cost || !to_cost || index < 0) return E_INVALIDARG;
  *from_position = *to_position = *from_cost = *to_cost = 0;
  if (!pieces_ || static_cast<size_t>(index) >= pieces_->Count(object_id)) return E_INVALIDARG;
  const allocation::EdgePiece piece = pieces_->Get(object_id, static_cast<size_t>(index));
  *from_position = piece.from_position;
  *to_position = piece.to_position;
  *from_cost = piece.from_cost;
  *to_cost = piece.to_cost;
  return S_OK;
}

}  // namespace kovu
