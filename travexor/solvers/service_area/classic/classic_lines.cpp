#include "travexor/solvers/service_area/classic/classic_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>

#include "platform/framework/arrays.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "platform/store/insert_cursor.h"
#include "travexor/base/stopwatch.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/service_area/allocation/allocation_polygon_objects.h"
#include "travexor/solvers/service_area/allocation/messages.h"
#include "travexor/solvers/service_area/classic/facility_preparation.h"
#include "travexor/solvers/service_area/classic/first_reached.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"
#include "travexor/solvers/service_area/classic/service_area_output.h"
#include "travexor/solvers/service_area/classic/timed_restrictions.h"
#include "travexor/solvers/service_area/messages.h"

namespace kovu::sa {
namespace {

/// A break this close to the end of a range does not cut it.
constexpr double kBreakTolerance = 0.0001;
constexpr double kNoCost = std::numeric_limits<double>::epsilon();
/// The allocation could not hold the pieces of an edge.
inline constexpr HRESULT kAllocationOutOfMemory = MakeHResult(0x80045014);
constexpr uint32_t kRowsPerPoll = 1024;

int RequireField(const Table& table, std::wstring_view name, HRESULT code = E_UNEXPECTED) {
  const int field = table.FindField(name);
  if (field >= 0) return field;
  if (code == E_INVALIDARG) throw HrException(code, Message::InvalidArgument);
  throw HrException(code, Message::UnexpectedError);
}

/// A piece of a traversal row as the allocation hands it out.
using AllocatedPiece = CostRange;

/// The part of an edge row's shape that a piece of it covers.
struct EdgePieceShape {
  Ref<Geometry> shape;
  /// The piece's share of the row, and the share of the row travelled before it.
  double ratio = 1;
  double before = 0;
};

/// The part of an edge row's shape that a piece covers; the whole shape where the piece is the whole row.
EdgePieceShape ExtractAllocatedEdgePiece(const Geometry& shape, double edge_from, double edge_to,
                                         const AllocatedPiece& piece) {
  const double length = std::abs(edge_from - edge_to);
  const double ratio = length < 1e-6 ? 1 : std::abs(piece.to_position - piece.from_position) / length;
  if (length < 1e-6 || std::abs(ratio - 1) < 1e-6 || ratio > 1) return {shape.Copy()};
  const double before = std::abs(piece.from_position - edge_from) / length;
  Ref<Geometry> part = shape.SubCurve(before, std::abs(piece.to_position - edge_from) / length);
  if (!part || part->IsEmpty()) return {shape.Copy()};
  return {part, ratio, before};
}

/// Where an Edges row of the traversal result holds what the lines read.
struct EdgeRowFields {
  int facility = -1;
  int attr = -1;  ///< Of the impedance.
  int cumul = -1;
  int from_position = -1;
  int to_position = -1;
  int source_id = -1;
  int source_oid = -1;
};

/// The SALines rows of the Edges rows of a traversal result.
class LineWriter {
 public:
  LineWriter(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
             const std::vector<Ref<IPartitionAccumulationRanges>>& ranges, RZTraversalResult& traversal)
      : session_(session),
        settings_(settings),
        facilities_(facilities),
        traversal_(traversal),
        table_(*session.GetInputClass(kSALinesClass)),
        edges_(*traversal.ElementClass(ElementType::kEdge)),
        reference_(table_.GetSpatialReference()),
        // Twice the XY resolution: a shorter piece that costs nothing is no line.
        tolerance_(reference_ ? 2 * reference_->XYResolution() : 0),
        facility_names_(ReadFacilityNames(*facilities.table)),
        progressor_(session.cancel()) {
    for (const Ref<IPartitionAccumulationRanges>& range : ranges) {
      const Ref<DoubleArray> values = Get(range, &IPartitionAccumulationRanges::get_Ranges);
      breaks_[Get(range, &IPartitionAccumulationRanges::get_PartitionID)] =
          values ? values->Items() : std::vector<double>{};
    }
    FindFields();
  }

  /// `searched_apart`: facilities were searched in more than one search, whose rows may overlap.
  void WriteLines(bool searched_apart) {
    Get(&traversal_, &IRZResult::get_Properties)
        ->SetProperty(L"TravelDirection", std::wstring(settings_.FromFacility() ? L"TRAVEL_FROM" : L"TRAVEL_TO"));
    if (!settings_.overlap_lines) {
      allocation_ = Make<AllocationPolygonGenerator>();
      bool warned = false;
      Envelope extent;
      Check(allocation_->PrepareForLines(&traversal_, Prefixed(kAttrPrefix, impedance_),
                                         Prefixed(kCumulPrefix, impedance_), L"FacilityID", &warned,
                                         &session_.messages(), &extent));
    }
    // The rows' shapes are cut from the edges' features; a source that cannot give them leaves its rows out.
    progressor_->SetMessage(Message::InferringTraversedGeometry);
    traversal_.PopulateElementShapes(L"", session_.cancel());
    progressor_->Start(static_cast<int64_t>(facilities_.records.size()));
    if (searched_apart && !settings_.overlap_lines) ShareOutOverlappingRows();
    WriteLineFeatures();
    WarnOfUnreached();
    if (lost_measures_) session_.Warn(S_OK, Message::MeasuresBeyondDomain(table_.AliasName()));
  }

 private:
  void FindFields() {
    impedance_ = session_.impedance().name;
    facility_field_ = RequireField(table_, L"FacilityID");
    from_cost_field_ = RequireField(table_, Prefixed(L"FromCumul_", impedance_));
    to_cost_field_ = RequireField(table_, Prefixed(L"ToCumul_", impedance_));
    row_ = {.facility = RequireField(edges_, L"FacilityID"),
            .attr = RequireField(edges_, Prefixed(kAttrPrefix, impedance_)),
            .cumul = RequireField(edges_, Prefixed(kCumulPrefix, impedance_)),
            .from_position = RequireField(edges_, kFromPositionField),
            .to_position = RequireField(edges_, kToPositionField),
            .source_id = RequireField(edges_, kSourceIDField),
            .source_oid = RequireField(edges_, kSourceOIDField)};
    const std::vector<std::pair<int, int>> on_rows = FindAccumulationFieldPairs(edges_, true);
    const std::vector<std::pair<int, int>> on_lines = FindAccumulationFieldPairs(table_, false);
    for (size_t k = 0; k < on_rows.size(); ++k) {
      accumulations_.push_back({on_rows[k].first, on_rows[k].second, on_lines[k].first, on_lines[k].second});
    }
    const int source_id = table_.FindField(kSourceIDField), source_oid = table_.FindField(kSourceOIDField);
    const int from = table_.FindField(L"FromPosition"), to = table_.FindField(L"ToPosition");
    if (settings_.include_source_information && source_id >= 0 && source_oid >= 0 && from >= 0 && to >= 0) {
      source_fields_ = {source_id, source_oid, from, to};
      for (const NetworkSource& source : session_.network().schema().sources) {
        if (const std::optional<int32_t> id = GetTraversalSourceID(traversal_, source.name)) {
          network_source_of_[*id] = source.id;
        }
      }
    }
  }

  /// For each accumulated attribute beside the impedance, its fields in the class: "Attr_" and "Cumul_" on the
  /// traversal rows, "FromCumul_" and "ToCumul_" on the lines. E_INVALIDARG where one is missing.
  std::vector<std::pair<int, int>> FindAccumulationFieldPairs(const Table& table, bool traversal) const {
    std::vector<std::pair<int, int>> pairs;
    for (const NetworkAttribute* attribute : session_.attributes().Reported()) {
      if (attribute->name == impedance_) continue;
      pairs.emplace_back(
          RequireField(table, Prefixed(traversal ? kAttrPrefix : L"FromCumul_", attribute->name), E_INVALIDARG),
          RequireField(table, Prefixed(traversal ? kCumulPrefix : L"ToCumul_", attribute->name), E_INVALIDARG));
    }
    return pairs;
  }

  /// Where the rows of separate searches overlap on a feature, each stretch goes to the row that reaches it at the
  /// least cost: a facility that gets somewhere first keeps it.
  void ShareOutOverlappingRows() {
    struct Ranges {
      std::vector<int32_t> rows;
      std::vector<AllocatedPiece> ranges;
    };
    std::map<std::pair<int32_t, int32_t>, Ranges> by_feature;
    for (const Row& row : edges_.Search()) {
      const AllocatedPiece range = WholeRow(row);
      if (range.from_position == range.to_position) continue;
      Ranges& on = by_feature[{row.Int(row_.source_id, -1), row.Int(row_.source_oid, -1)}];
      on.rows.push_back(row.Id32());
      on.ranges.push_back(range);
    }
    // The stretches are shared out from the cheaper ends, which toward the facilities are the rows' last.
    const bool from_facility = settings_.FromFacility();
    const auto turned = [&](AllocatedPiece range) {
      if (!from_facility) std::swap(range.from_position, range.to_position);
      return range;
    };
    for (auto& [feature, on] : by_feature) {
      if (on.rows.size() < 2) continue;
      std::ranges::transform(on.ranges, on.ranges.begin(), turned);
      std::vector<std::vector<AllocatedPiece>> kept = LeastCostStretches(on.ranges);
      for (size_t k = 0; k < on.rows.size(); ++k) {
        const bool whole = kept[k].size() == 1 && kept[k][0].from_position == on.ranges[k].from_position &&
                           kept[k][0].to_position == on.ranges[k].to_position;
        std::ranges::transform(kept[k], kept[k].begin(), turned);
        if (!whole) shared_out_[on.rows[k]] = std::move(kept[k]);
      }
    }
  }

  AllocatedPiece WholeRow(const Row& row) const {
    const double cost = row.Double(row_.cumul);
    return {row.Double(row_.from_position), row.Double(row_.to_position), cost - row.Double(row_.attr), cost};
  }

  void WriteLineFeatures() {
    for (const LocationRecord& record : facilities_.records) reached_.emplace(record.object_id, false);
    InsertCursor cursor(table_);
    uint32_t rows = 0;
    for (const Row& row : edges_.Search()) {
      if (rows++ % kRowsPerPoll == 0) session_.ThrowIfCancelled();
      ShowProgressOf(row.Int(row_.facility, -1));
      WriteRow(row, cursor);
    }
    progressor_->Step();
    // A buffered row that fails is only seen here.
    cursor.Flush();
  }

  /// Which facility's lines are being written, or, where ranges are merged, that lines are.
  void ShowProgressOf(int32_t facility) {
    if (shown_facility_ && (*shown_facility_ == facility || settings_.merge_similar_ranges)) return;
    if (shown_facility_) progressor_->Step();
    shown_facility_ = facility;
    const auto name = facility_names_.find(facility);
    progressor_->SetMessage(settings_.merge_similar_ranges || name == facility_names_.end()
                                ? Message::WritingLines(table_.AliasName())
                                : Message::WritingClassFor(table_.AliasName(), name->second));
  }

  void WriteRow(const Row& row, InsertCursor& cursor) {
    const int32_t facility = row.Int(row_.facility, -1);
    reached_[facility] = true;
    const AllocatedPiece whole = WholeRow(row);
    if (const auto shared = shared_out_.find(row.Id32()); shared != shared_out_.end()) {
      for (const AllocatedPiece& piece : shared->second) WritePiece(row, piece, &whole, cursor);
      return;
    }
    if (!allocation_) {
      WritePiece(row, whole, nullptr, cursor);
      return;
    }
    int32_t count = 0;
    const HRESULT counted = allocation_->GetEdgePieceCount(row.Id32(), &count);
    if (counted == kAllocationOutOfMemory) Check(counted);
    if (Failed(counted)) return;
    for (int32_t i = 0; i < count; ++i) {
      AllocatedPiece piece{};
      const HRESULT got =
          allocation_->GetEdgePiece(row.Id32(), i, &piece.from_position, &piece.to_position, &piece.low, &piece.high);
      if (got == kAllocationOutOfMemory) Check(got);
      if (Failed(got)) return;
      WritePiece(row, piece, &whole, cursor);
    }
  }

  /// `edge` is the whole row where the piece comes from the allocation.
  void WritePiece(const Row& row, const AllocatedPiece& piece, const AllocatedPiece* edge, InsertCursor& cursor) {
    // A range of no length is where an added cost lifts the total on the way; it covers no street to draw.
    if (piece.from_position == piece.to_position) return;
    const Ref<Geometry> row_shape = row.Shape();
    if (!row_shape) return;
    const EdgePieceShape cut =
        edge ? ExtractAllocatedEdgePiece(*row_shape, edge->from_position, edge->to_position, piece)
             : EdgePieceShape{row_shape};
    const int32_t facility = row.Int(row_.facility, -1);
    const TraversedRange range{piece.from_position, piece.to_position, piece.low, piece.high};
    const bool from_facility = settings_.FromFacility();
    for (const LinePiece& line :
         LinePiecesOf(range, BreaksOf(facility), settings_.split_lines_at_breaks, from_facility)) {
      Ref<Geometry> part = Shape(*cut.shape, line, piece);
      if (!part) continue;
      Row& out = cursor.buffer();
      out.Set(facility_field_, facility);
      out.Set(from_cost_field_, line.from_cost);
      out.Set(to_cost_field_, line.to_cost);
      // The share of the row before the piece's cheaper end, which toward the facilities is the row's last.
      const double cheaper_end = from_facility ? cut.before : 1 - cut.before - cut.ratio;
      for (const Accumulation& pair : accumulations_) {
        const double attr = row.Double(pair.attr);
        const double start = row.Double(pair.cumul) - attr + attr * cheaper_end, span = attr * cut.ratio;
        const double a0 = start + span * line.span.from, a1 = start + span * line.span.to;
        out.Set(pair.from, from_facility ? a0 : a1);
        out.Set(pair.to, from_facility ? a1 : a0);
      }
      if (source_fields_) {
        const auto network_source = network_source_of_.find(row.Int(row_.source_id, -1));
        out.Set((*source_fields_)[0], network_source != network_source_of_.end() ? network_source->second : -1);
        out.Set((*source_fields_)[1], row.Int(row_.source_oid, -1));
        out.Set((*source_fields_)[2], line.from_position);
        out.Set((*source_fields_)[3], line.to_position);
      }
      out.SetShape(part);
      cursor.Insert();
    }
  }

  std::span<const double> BreaksOf(int32_t facility) const {
    if (const auto found = breaks_.find(facility); found != breaks_.end()) return found->second;
    if (breaks_.size() == 1 && breaks_.begin()->first == -1) return breaks_.begin()->second;
    return {};
  }

  /// The stretch of a row's shape, which runs in the direction of travel, that a line covers; null when it is too
  /// short to be a line.
  Ref<Geometry> Shape(const Geometry& shape, const LinePiece& line, const AllocatedPiece& piece) {
    const double span = std::abs(piece.high - piece.low);
    if (shape.IsEmpty()) {
      if (span < kNoCost) return nullptr;
      return shape.Copy();
    }
    // The spans count from the cheaper end, which toward the facilities is the shape's last.
    const bool from_facility = settings_.FromFacility();
    Ref<Geometry> part = from_facility ? shape.SubCurve(line.span.from, line.span.to)
                                       : shape.SubCurve(1 - line.span.to, 1 - line.span.from);
    if (!part || part->IsEmpty()) return nullptr;
    if (part->Length() < tolerance_ && span < kNoCost) return nullptr;
    part->SetSpatialReference(reference_);
    if (settings_.output_lines == OutputLineType::kTrueShapeWithMeasure) {
      part->SetHasM(true);
      const bool fits =
          !reference_ || reference_->MDomain().IsEmpty() ||
          (reference_->MDomain().Contains(line.from_cost) && reference_->MDomain().Contains(line.to_cost));
      if (fits) {
        part->SetMeasures(line.from_cost, line.to_cost);
      } else {
        part->DropMeasures();
        lost_measures_ = true;
      }
    } else {
      part->DropMeasures();
    }
    const GeometryDef* definition = table_.GetGeometryDef();
    if (!definition || !definition->has_z) part->SetHasZ(false);
    return part;
  }

  /// A facility that reaches nothing is told of; searched alone, its service area is missing and the solve partial.
  void WarnOfUnreached() {
    for (const LocationRecord& record : facilities_.records) {
      if (reached_[record.object_id]) continue;
      session_.Warn(
          S_OK, Message::AllEdgesExcluded(facility_names_[static_cast<int32_t>(record.object_id)], facilities_.Name()));
      if (!allocation_) session_.MarkPartial();
    }
  }

  struct Accumulation {
    int attr;  ///< On the traversal rows.
    int cumul;
    int from;  ///< On the lines.
    int to;
  };

  SolveSession& session_;
  const ServiceAreaSettings& settings_;
  const ClassLocations& facilities_;
  RZTraversalResult& traversal_;
  Table& table_;
  Table& edges_;
  Ref<SpatialReference> reference_;
  double tolerance_;
  std::wstring impedance_;
  std::unordered_map<int32_t, std::vector<double>> breaks_;
  Ref<AllocationPolygonGenerator> allocation_;

  int facility_field_ = -1;
  int from_cost_field_ = -1;
  int to_cost_field_ = -1;
  std::vector<Accumulation> accumulations_;
  /// SourceID, SourceOID, FromPosition and ToPosition, where the lines carry them.
  std::optional<std::array<int, 4>> source_fields_;
  std::unordered_map<int32_t, int32_t> network_source_of_;
  EdgeRowFields row_;

  /// The pieces of rows that overlap those of other searches, by row.
  std::unordered_map<int32_t, std::vector<AllocatedPiece>> shared_out_;
  std::unordered_map<int32_t, bool> reached_;
  std::unordered_map<int32_t, std::wstring> facility_names_;
  std::optional<int32_t> shown_facility_;
  bool lost_measures_ = false;
  DetachedProgressor progressor_;
};

class ClassicLineSolve {
 public:
  ClassicLineSolve(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                   const std::vector<BreakValues>& breaks)
      : session_(session),
        settings_(settings),
        facilities_(facilities),
        breaks_(breaks),
        star_(session.forward_star()),
        traversal_(session, settings.FromFacility()),
        accumulated_(traversal_.AccumulatedIds()),
        names_(ReadFacilityNames(*facilities.table)),
        progressor_(session.cancel()) {}

  /// Fills the traversal result; answers whether the facilities were searched in more than one search.
  bool Run() {
    star_.SetHierarchyLimit(ForwardStar::kNoHierarchyLimit);
    size_t searches = facilities_.records.size();
    if (settings_.overlap_lines) {
      SetupProgressor(progressor_, searches, true);
      for (uint32_t f = 0; f < facilities_.records.size(); ++f) SolveFacility(f);
    } else {
      const std::map<double, std::vector<FacilityLocationRecord>> groups = FacilitiesByCutoff();
      searches = groups.size();
      // Two steps a search, as for facilities searched alone.
      SetupProgressor(progressor_, searches, true);
      progressor_->SetMessage(Message::ComputingServiceArea);
      for (const auto& [cutoff, at] : groups) {
        Write(at, cutoff, facilities_.records[static_cast<uint32_t>(at.front().facility_id)]);
      }
    }
    traversal_.Finish();
    return searches > 1;
  }

 private:
  NetworkSearchSettings SearchSettings(double limit, const LocationRecord& first) const {
    const double time = session_.UtcTimeOfDay(facilities_.Name(), first);
    return {.impedance_id = session_.impedance().id,
            .accumulated_ids = accumulated_,
            .timed_restrictions = TimedRestrictions(session_),
            .largest_cutoff = limit,
            .partial_edge_costs = session_.barriers().changes_costs,
            .start_time = time > 0 ? time : -1,
            .start_time_is_utc = time > 0};
  }

  void Write(std::span<const FacilityLocationRecord> at, double limit, const LocationRecord& first) {
    std::vector<ServiceAreaLineRecord> records;
    std::vector<double> totals;
    std::vector<ReachedPiece> pieces;
    const NetworkSearchSettings settings = SearchSettings(limit, first);
    {
      const Stopwatch::Lap lap(session_.metrics().search);
      ServiceAreaNetworkSearch(star_, session_.cancel()).Run(at, settings, records, &totals, pieces);
    }
    session_.ThrowIfCancelled();
    progressor_->Step();
    traversal_.StartTime = settings.start_time > 0 ? settings.start_time : 0;
    for (const FacilityLocationRecord& facility : at) {
      const auto f = static_cast<uint32_t>(facility.facility_id);
      if (facility.start_cost <= facility.cutoff) traversal_.StartFacility(facilities_.records[f], f);
    }
    traversal_.WriteReachedEdges(pieces);
    progressor_->Step();
  }

  void SolveFacility(uint32_t f) {
    const LocationRecord& record = facilities_.records[f];
    const auto name = names_.find(record.object_id);
    progressor_->SetMessage(Message::ComputingServiceAreaFor(name != names_.end() ? name->second : L""));
    const double cutoff = breaks_[f].largest;
    const FacilityLocationRecord at[] = {FacilityLocationOf(record, f, cutoff)};
    Write(at, cutoff, record);
  }

  /// The facilities that one search serves, by their cutoff. A search gives each place to the facility that gets
  /// there first, which may go no further than its cutoff: one that may go further is searched apart, so that it goes
  /// on where the other stops.
  std::map<double, std::vector<FacilityLocationRecord>> FacilitiesByCutoff() const {
    std::map<double, std::vector<FacilityLocationRecord>> groups;
    for (uint32_t f = 0; f < facilities_.records.size(); ++f) {
      groups[breaks_[f].largest].push_back(FacilityLocationOf(facilities_.records[f], f, breaks_[f].largest));
    }
    return groups;
  }

  SolveSession& session_;
  const ServiceAreaSettings& settings_;
  const ClassLocations& facilities_;
  const std::vector<BreakValues>& breaks_;
  ForwardStar& star_;
  RZServiceAreaOutput traversal_;
  std::vector<int32_t> accumulated_;
  std::unordered_map<int32_t, std::wstring> names_;
  DetachedProgressor progressor_;
};

}  // namespace

std::vector<LineSpan> ComputeBreakSplitFractions(std::span<const double> breaks, double low, double high) {
  const double span = std::abs(high - low);
  std::vector<LineSpan> spans;
  for (size_t k = 0; k < breaks.size(); ++k) {
    // The band starts at the break before, unless the range starts inside it.
    const double from = k > 0 && breaks[k - 1] >= low ? std::abs(breaks[k - 1] - low) / span : 0;
    const bool at_end = std::abs(breaks[k] - high) < kBreakTolerance;
    if (at_end || breaks[k] > high) {
      spans.push_back({from, 1});
      break;
    }
    if (breaks[k] > low) spans.push_back({from, std::abs(breaks[k] - low) / span});
  }
  if (spans.empty()) spans.push_back({0, 1});
  return spans;
}

std::optional<TraversedRange> RangeUpToCutoff(const ServiceAreaLineRecord& record, double cutoff, bool from_facility) {
  const double low = record.from_cost;
  if (low >= cutoff) return std::nullopt;
  const double high = std::min(record.to_cost, cutoff);
  const double kept = record.to_cost > low ? (high - low) / (record.to_cost - low) : 1;
  const double near = record.from_source_position;
  const double far = near + (record.to_source_position - near) * kept;
  // Toward the facilities a range is travelled from its far end.
  return TraversedRange{.from_position = from_facility ? near : far,
                        .to_position = from_facility ? far : near,
                        .low = low,
                        .high = high,
                        .kept = kept};
}

std::vector<LinePiece> LinePiecesOf(const TraversedRange& range, std::span<const double> breaks, bool split,
                                    bool from_facility) {
  const std::vector<LineSpan> spans =
      split ? ComputeBreakSplitFractions(breaks, range.low, range.high) : std::vector<LineSpan>{{0, 1}};
  const double p0 = range.from_position, d = range.to_position - range.from_position;
  const auto cost = [&](double t) { return range.low + std::abs(range.high - range.low) * t; };
  std::vector<LinePiece> pieces;
  for (const LineSpan& span : spans) {
    if (from_facility) {
      pieces.push_back({cost(span.from), cost(span.to), p0 + d * span.from, p0 + d * span.to, span});
    } else {
      // The cheaper end lies at the range's end.
      pieces.push_back({cost(span.to), cost(span.from), p0 + d * (1 - span.to), p0 + d * (1 - span.from), span});
    }
  }
  return pieces;
}

std::vector<Ref<IPartitionAccumulationRanges>> FacilityBreakRanges(const ServiceAreaSettings& settings,
                                                                   const ClassLocations& facilities,
                                                                   const std::vector<BreakValues>& breaks,
                                                                   const BreakValues& defaults) {
  const auto make = [](int32_t id, const std::vector<double>& values) {
    const auto range = Make<PartitionAccumulationRanges>();
    Check(range->put_PartitionID(id));
    Check(range->putref_Ranges(Make<DoubleArray>(values).get()));
    return Ref<IPartitionAccumulationRanges>(range);
  };
  if (settings.merge_similar_ranges) return {make(-1, defaults.values)};
  std::vector<Ref<IPartitionAccumulationRanges>> ranges;
  for (size_t f = 0; f < facilities.records.size(); ++f) {
    ranges.push_back(make(static_cast<int32_t>(facilities.records[f].object_id), breaks[f].values));
  }
  return ranges;
}

void SolveLines(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                const std::vector<BreakValues>& breaks, const BreakValues& defaults) {
  const bool searched_apart = ClassicLineSolve(session, settings, facilities, breaks).Run();
  const auto traversal = As<RZTraversalResult>(Get(&session.context(), &IRZContext::get_Result));
  LineWriter(session, settings, facilities, FacilityBreakRanges(settings, facilities, breaks, defaults), *traversal)
      .WriteLines(searched_apart);
}

}  // namespace kovu::sa
