#include "travexor/solvers/service_area/classic/classic_lines.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>

#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "platform/store/insert_cursor.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/service_area/allocation/messages.h"
#include "travexor/solvers/service_area/classic/service_area_network_search.h"
#include "travexor/solvers/service_area/messages.h"
#include "travexor/solvers/service_area/source_features.h"

namespace kovu::sa {
namespace {

/// A break this close to the end of a range does not cut it.
constexpr double kBreakTolerance = 0.0001;
constexpr double kNoCost = std::numeric_limits<double>::epsilon();

int RequireField(const Table& table, std::wstring_view name) {
  const int field = table.FindField(name);
  if (field < 0) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
  return field;
}

/// SALines rows, with their shapes cut from the edges' features.
class ClassicLineRows {
 public:
  ClassicLineRows(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                  Table& table)
      : session_(session),
        settings_(settings),
        facilities_(facilities),
        table_(table),
        reference_(table.GetSpatialReference()),
        facility_field_(RequireField(table, L"FacilityID")),
        source_id_field_(table.FindField(kSourceIDField)),
        source_oid_field_(table.FindField(kSourceOIDField)),
        from_position_field_(table.FindField(L"FromPosition")),
        to_position_field_(table.FindField(L"ToPosition")),
        from_cost_field_(RequireField(table, L"FromCumul_" + std::wstring(session.impedance().name))),
        to_cost_field_(RequireField(table, L"ToCumul_" + std::wstring(session.impedance().name))),
        // Twice the XY resolution: a shorter piece that costs nothing is no line.
        tolerance_(reference_ ? 2 * reference_->XYResolution() : 0),
        cursor_(table),
        features_(session.network()) {
    with_sources_ = settings.include_source_information && source_id_field_ >= 0 && source_oid_field_ >= 0 &&
                    from_position_field_ >= 0 && to_position_field_ >= 0;
  }

  void Write(const ServiceAreaLineRecord& record, const BreakValues& breaks) {
    const std::vector<LinePiece> pieces =
        LinePiecesOf(record, breaks.values, breaks.largest, settings_.split_lines_at_breaks, settings_.FromFacility());
    if (pieces.empty()) return;
    const Ref<Row> feature = features_.Find(static_cast<int32_t>(record.source_id), record.source_oid);
    const Ref<Geometry> shape = feature ? feature->Shape() : nullptr;
    if (!shape) return;
    for (const LinePiece& piece : pieces) {
      Ref<Geometry> line = Shape(*shape, piece);
      if (!line) continue;
      Row& row = cursor_.buffer();
      row.Set(facility_field_, facilities_.records[piece.facility].object_id);
      row.Set(from_cost_field_, piece.from_cost);
      row.Set(to_cost_field_, piece.to_cost);
      if (with_sources_) {
        row.Set(source_id_field_, static_cast<int32_t>(record.source_id));
        row.Set(source_oid_field_, static_cast<int32_t>(record.source_oid));
        row.Set(from_position_field_, piece.from_position);
        row.Set(to_position_field_, piece.to_position);
      }
      row.SetShape(line);
      cursor_.Insert();
    }
  }

  /// A buffered row that fails is only seen here.
  void Finish() {
    cursor_.Flush();
    if (lost_measures_) session_.Warn(S_OK, Message::MeasuresBeyondDomain(table_.AliasName()));
  }

 private:
  /// The piece of the feature in the direction of travel, or null when it is too short to be a line.
  Ref<Geometry> Shape(const Geometry& shape, const LinePiece& piece) {
    const double span = std::abs(piece.to_cost - piece.from_cost);
    if (shape.IsEmpty()) {
      if (span < kNoCost) return nullptr;
      return shape.Copy();
    }
    Ref<Geometry> line = shape.SubCurve(std::min(piece.from_position, piece.to_position),
                                        std::max(piece.from_position, piece.to_position));
    if (!line || line->IsEmpty()) return nullptr;
    if (line->Length() < tolerance_ && span < kNoCost) return nullptr;
    if (piece.from_position > piece.to_position) line->Reverse();
    line->SetSpatialReference(reference_);
    if (settings_.output_lines == OutputLineType::kTrueShapeWithMeasure) {
      line->SetHasM(true);
      const bool fits =
          !reference_ || reference_->MDomain().IsEmpty() ||
          (reference_->MDomain().Contains(piece.from_cost) && reference_->MDomain().Contains(piece.to_cost));
      if (fits) {
        line->SetMeasures(piece.from_cost, piece.to_cost);
      } else {
        line->DropMeasures();
        lost_measures_ = true;
      }
    } else {
      line->DropMeasures();
    }
    const GeometryDef* definition = table_.GetGeometryDef();
    if (!definition || !definition->has_z) line->SetHasZ(false);
    return line;
  }

  SolveSession& session_;
  const ServiceAreaSettings& settings_;
  const ClassLocations& facilities_;
  Table& table_;
  Ref<SpatialReference> reference_;
  int facility_field_;
  int source_id_field_;
  int source_oid_field_;
  int from_position_field_;
  int to_position_field_;
  int from_cost_field_;
  int to_cost_field_;
  bool with_sources_ = false;
  double tolerance_;
  bool lost_measures_ = false;
  InsertCursor cursor_;
  SourceFeatures features_;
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
        rows_(session, settings, facilities, *session.GetInputClass(kSALinesClass)),
        reached_(facilities.records.size(), false),
        progressor_(session.cancel()) {}

  void Run() {
    star_.SetHierarchyLimit(ForwardStar::kNoHierarchyLimit);
    if (settings_.overlap_lines) {
      progressor_->Start(static_cast<int64_t>(facilities_.records.size()));
      for (uint32_t f = 0; f < facilities_.records.size(); ++f) SolveFacility(f);
    } else {
      progressor_->Start(1);
      progressor_->SetMessage(Message::ComputingServiceArea);
      SolveAllFacilities();
    }
    rows_.Finish();
    WarnOfUnreached();
  }

 private:
  NetworkSearchSettings SearchSettings(double limit, const LocationRecord& first) const {
    const double time = session_.UtcTimeOfDay(facilities_.Name(), first);
    return {.impedance_id = session_.impedance().id,
            .largest_cutoff = limit,
            .partial_edge_costs = session_.barriers().changes_costs,
            .start_time = time > 0 ? time : -1,
            .start_time_is_utc = time > 0};
  }

  void Write(std::span<const FacilityLocation> at, double limit, const LocationRecord& first) {
    std::vector<ServiceAreaLineRecord> records;
    ServiceAreaNetworkSearch(star_, session_.cancel()).Run(at, SearchSettings(limit, first), records);
    session_.ThrowIfCancelled();
    for (const ServiceAreaLineRecord& record : records) {
      reached_[record.facility_id] = true;
      rows_.Write(record, breaks_[record.facility_id]);
    }
  }

  void SolveFacility(uint32_t f) {
    const LocationRecord& record = facilities_.records[f];
    const Ref<Row> row = facilities_.table->GetRow(record.object_id);
    progressor_->SetMessage(Message::ComputingServiceAreaFor(row ? LocationName(*row) : L""));
    const double cutoff = breaks_[f].largest;
    const FacilityLocation at[] = {FacilityLocationOf(record, f, cutoff)};
    Write(at, cutoff, record);
    progressor_->Step();
  }

  void SolveAllFacilities() {
    std::vector<FacilityLocation> at;
    double limit = 0;
    for (uint32_t f = 0; f < facilities_.records.size(); ++f) {
      limit = std::max(limit, breaks_[f].largest);
      at.push_back(FacilityLocationOf(facilities_.records[f], f, breaks_[f].largest));
    }
    Write(at, limit, facilities_.records[0]);
    progressor_->Step();
  }

  /// A facility that reaches nothing is told of; searched alone, its service area is missing and the solve partial.
  void WarnOfUnreached() {
    for (size_t f = 0; f < reached_.size(); ++f) {
      if (reached_[f]) continue;
      const Ref<Row> row = facilities_.table->GetRow(facilities_.records[f].object_id);
      session_.Warn(S_OK, Message::AllEdgesExcluded(row ? LocationName(*row) : L"", facilities_.Name()));
      if (settings_.overlap_lines) session_.MarkPartial();
    }
  }

  SolveSession& session_;
  const ServiceAreaSettings& settings_;
  const ClassLocations& facilities_;
  const std::vector<BreakValues>& breaks_;
  ForwardStar& star_;
  ClassicLineRows rows_;
  std::vector<bool> reached_;
  DetachedProgressor progressor_;
};

}  // namespace

std::vector<LineSpan> SplitAtBreaks(std::span<const double> breaks, double low, double high) {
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

std::vector<LinePiece> LinePiecesOf(const ServiceAreaLineRecord& record, std::span<const double> breaks, double cutoff,
                                    bool split, bool from_facility) {
  // The search's records start at the end nearer the facility, the cheaper one, and the last of them run on past the
  // cutoff: they end there.
  const double low = record.from_cost;
  if (low >= cutoff) return {};
  const double near = record.from_source_position;
  double high = record.to_cost, far = record.to_source_position;
  if (high > cutoff) {
    far = near + (far - near) * (cutoff - low) / (high - low);
    high = cutoff;
  }
  const std::vector<LineSpan> spans = split ? SplitAtBreaks(breaks, low, high) : std::vector<LineSpan>{{0, 1}};
  std::vector<LinePiece> pieces;
  for (const LineSpan& span : spans) {
    const auto cost = [&](double t) { return low + std::abs(high - low) * t; };
    const auto position = [&](double t) { return near + (far - near) * t; };
    if (from_facility) {
      pieces.push_back({record.facility_id, cost(span.from), cost(span.to), position(span.from), position(span.to)});
    } else {
      pieces.push_back({record.facility_id, cost(span.to), cost(span.from), position(span.to), position(span.from)});
    }
  }
  return pieces;
}

void WriteClassicLines(SolveSession& session, const ServiceAreaSettings& settings, const ClassLocations& facilities,
                       const std::vector<BreakValues>& breaks) {
  // The classic search carries the impedance alone.
  for (const NetworkAttribute* attribute : session.attributes().Reported()) {
    if (attribute != &session.impedance()) NotAvailable(L"accumulated attributes on classic service-area lines");
  }
  ClassicLineSolve(session, settings, facilities, breaks).Run();
}

}  // namespace kovu::sa
