/*
 * Fills the graph's historical traffic from two tables. The profile table is read first, since
 * each row of the join table names its day profiles by object ID and these must be turned into
 * profile indexes. Join rows are then matched to the edges of a feature, and their minutes and
 * profiles are gathered in vectors that go to the graph only after the last row. The graph must
 * already have its edges and arcs, and the edge drafts must be numbered as its edges are.
 */
#include "platform/network/builder/traffic_tables.h"

#include <algorithm>
#include <cmath>
#include <ranges>
#include <unordered_map>
#include <vector>

#include "platform/com/ole_date.h"
#include "platform/framework/text.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu::network_builder {
namespace {

using ProfileIndexes = std::unordered_map<int64_t, uint32_t>;

// Every field that stands from the first slice field to the last in the table's order is read as a
// slice. Returns the index of each usable profile by its object ID.
ProfileIndexes AddProfiles(BuildContext& build, const HistoricalTraffic& traffic) {
  const Ref<Table> table = build.workspace().OpenTable(traffic.profile_table);
  const int first = table->FieldIndex(traffic.first_slice_field);
  const int last = table->FieldIndex(traffic.last_slice_field);
  if (last < first) {
    throw HrException(E_INVALIDARG,
                      Format(L"In \"{}\" the last time slice comes before the first.", traffic.profile_table));
  }
  // The slices past midnight would never be used: most often the table has shorter slices than the template says.
  const int slices = last - first + 1;
  // A day may be filled exactly: from 06:00, 216 slices of 5 minutes make 360 + 1080 = 1440 and
  // pass, while 217 fail. The 64-bit product keeps large slice lengths from overflowing.
  if (traffic.first_slice_minute + int64_t{slices} * traffic.slice_minutes > static_cast<int64_t>(kMinutesPerDay)) {
    throw HrException(
        E_INVALIDARG,
        Format(L"In \"{}\" {} time slices of {} minutes from {:02}:{:02} run past midnight.", traffic.profile_table,
               slices, traffic.slice_minutes, traffic.first_slice_minute / 60, traffic.first_slice_minute % 60));
  }
  ProfileIndexes indexes;
  std::vector<double> factors;
  ForEachRow(build, *table, [&](const Row& row) {
    std::vector<double> profile;
    for (int field = first; field <= last; ++field) profile.push_back(row.Double(field, 1));
    if (!std::ranges::all_of(profile, [](double factor) { return factor > 0 && std::isfinite(factor); })) {
      throw BadFeature{L"A speed factor is not a finite number above zero."};
    }
    // Index and factors are added together, and only after the checks, so a rejected row leaves no
    // gap: with 96 slices, profile 2 has its factors from 192 on.
    indexes.emplace(row.Id(), indexes.size());
    factors.insert(factors.end(), profile.begin(), profile.end());
  });
  build.graph().slices_per_profile = slices;
  build.graph().speed_factors = build.Keep(std::move(factors));
  return indexes;
}

// Turns join rows into traffic for arcs. It holds its results itself until Store is called.
class JoinReader {
 public:
  JoinReader(BuildContext& build, const HistoricalTraffic& traffic, const Table& table, ProfileIndexes profiles,
             std::span<const EdgeDraft> edges)
      : build_(build),
        graph_(build.graph()),
        edges_(edges),
        profiles_(std::move(profiles)),
        class_field_(table.FieldIndex(L"EdgeFCID")),
        oid_field_(table.FieldIndex(L"EdgeFID")),
        from_field_(table.FieldIndex(L"EdgeFrmPos")),
        to_field_(table.FieldIndex(L"EdgeToPos")),
        minutes_field_(table.FieldIndex(traffic.free_flow_minutes_field)),
        arc_traffic_(graph_.ArcCount(), kNoIndex) {
    for (const std::wstring& name : traffic.day_profile_fields) day_fields_.push_back(table.FieldIndex(name));
  }

  /// A row serves the edges whose middle lies in its stretch, and shares its minutes among them by length: by their
  /// shares of the feature's costs, which on a geographic system follow the ground where positions are in degrees.
  void Read(const Row& row) {
    // A row that runs from the higher position to the lower describes travel in the other
    // direction: the order of the two picks the arc, while `low` and `high` pick the edges.
    const double from = row.Double(from_field_);
    const double to = row.Double(to_field_, 1);
    const double minutes = row.Double(minutes_field_, -1);
    if (!(minutes >= 0) || !std::isfinite(minutes)) throw BadFeature{L"The free-flow minutes are missing or negative."};
    const std::vector<uint32_t> week = ProfilesOf(row);
    const double low = std::min(from, to), high = std::max(from, to);
    const int32_t source = EdgeSourceOf(row);
    if (row.IsNull(oid_field_)) throw BadFeature{L"EdgeFID is empty."};
    const auto edges = graph_.EdgesOfFeature(source, row.Int64(oid_field_));
    // Elsewhere the shares are the positions, and the stretch is measured as it stands, so that the minutes do not
    // move by a rounding of the sum.
    const double stretch = build_.spatial_reference()->IsGeographic() ? GroundShare(edges, low, high) : high - low;
    std::vector<EdgeIndex> served;
    for (const EdgeIndex edge : edges) {
      const double middle = (graph_.edge_from[edge] + graph_.edge_to[edge]) / 2;
      // The upper bound is left out so that adjoining rows do not both claim an edge: with rows 0
      // to 0.5 and 0.5 to 1, an edge whose middle is 0.5 goes to the second alone.
      if (!(middle >= low && middle < high)) continue;
      // Of two rows for one stretch the later one would silently take the place of the earlier.
      if (arc_traffic_[graph_.ArcOf(edge, to < from)] != kNoIndex) {
        throw BadFeature{L"An earlier row gives traffic to the same edge in this direction."};
      }
      served.push_back(edge);
    }
    if (served.empty()) throw BadFeature{L"The row matches no edge of the network."};
    // Nothing is written until each matching edge has passed the check above, so a rejected row
    // leaves no traffic on some of its edges.
    for (const EdgeIndex edge : served) {
      arc_traffic_[graph_.ArcOf(edge, to < from)] = static_cast<uint32_t>(free_flow_minutes_.size());
      // An edge gets minutes for its whole length even if the row covers only part of it: 2
      // minutes over 0.4 to 0.6 on an undivided line with share 1 give 2 * 1 / 0.2 = 10. On a
      // geographic system the stretch can measure 0 on the ground, which must not be divided by.
      free_flow_minutes_.push_back(stretch > 0 ? minutes * edges_[edge].share / stretch : 0);
      day_profiles_.insert(day_profiles_.end(), week.begin(), week.end());
    }
  }

  // Call it once, after the last row, as it moves the vectors out of the reader.
  void Store() {
    graph_.arc_traffic = build_.Keep(std::move(arc_traffic_));
    graph_.free_flow_minutes = build_.Keep(std::move(free_flow_minutes_));
    graph_.day_profiles = build_.Keep(std::move(day_profiles_));
  }

 private:
  /// The part of the feature's length on the ground that lies between two positions on it.
  double GroundShare(std::ranges::iota_view<EdgeIndex, EdgeIndex> edges, double low, double high) const {
    double share = 0;
    for (const EdgeIndex edge : edges) {
      const double start = graph_.edge_from[edge], end = graph_.edge_to[edge];
      // An edge's share is taken as spread evenly along it. For low 0.25 and high 0.75, an edge
      // from 0 to 0.5 with share 0.4 adds 0.2 and one from 0.5 to 1 with share 0.6 adds 0.3, so
      // the result is 0.5. A positive overlap implies that the edge's ends differ, so the division
      // below cannot be by zero.
      const double overlap = std::min(high, std::max(start, end)) - std::max(low, std::min(start, end));
      if (overlap > 0) share += edges_[edge].share * overlap / std::abs(end - start);
    }
    return share;
  }

  int32_t EdgeSourceOf(const Row& row) const {
    if (row.IsNull(class_field_)) throw BadFeature{L"EdgeFCID is empty."};
    const int32_t class_id = row.Int(class_field_);
    const int32_t source = build_.EdgeSourceOfClass(class_id);
    if (source == 0) throw BadFeature{Format(L"EdgeFCID {} is the class of no edge source of the network.", class_id)};
    return source;
  }

  std::vector<uint32_t> ProfilesOf(const Row& row) const {
    std::vector<uint32_t> week;
    for (const int field : day_fields_) {
      const auto profile = profiles_.find(row.Int64(field, -1));
      // An empty field leaves its day without a profile, but an ID that is not among the usable
      // profiles, such as one whose factors were rejected, costs the whole row.
      if (profile == profiles_.end() && !row.IsNull(field)) {
        throw BadFeature{Format(L"There is no usable profile {}.", row.Int64(field))};
      }
      week.push_back(profile == profiles_.end() ? kNoIndex : profile->second);
    }
    return week;
  }

  BuildContext& build_;
  Graph& graph_;
  std::span<const EdgeDraft> edges_;
  ProfileIndexes profiles_;
  int class_field_;
  int oid_field_;
  int from_field_;
  int to_field_;
  int minutes_field_;
  std::vector<int> day_fields_;
  // For each arc, the index of its entry in `free_flow_minutes_`, or kNoIndex without traffic. The
  // same index, times the number of day fields, finds the start of its week in `day_profiles_`.
  std::vector<uint32_t> arc_traffic_;
  std::vector<double> free_flow_minutes_;
  std::vector<uint32_t> day_profiles_;
};

}  // namespace

void AddTraffic(BuildContext& build, const HistoricalTraffic& traffic, std::span<const EdgeDraft> edges) {
  const Ref<Table> table = build.workspace().OpenTable(traffic.join_table);
  JoinReader reader(build, traffic, *table, AddProfiles(build, traffic), edges);
  ForEachRow(build, *table, [&](const Row& row) { reader.Read(row); });
  reader.Store();
}

}  // namespace kovu::network_builder
