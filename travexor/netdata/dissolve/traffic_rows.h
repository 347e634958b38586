#pragma once

// The rows of a network's traffic join tables, carried along dissolved edges. A row covers a stretch of one edge in one
// direction; on a joined edge the rows of consecutive members that agree become one row over their joint stretch.

#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/variant.h"
#include "platform/network/network_schema.h"
#include "platform/store/table.h"

namespace kovu {

/// A member of a joined edge: where the positions 0 and 1 of the original edge lie on the joined one.
struct JoinedMember {
  int64_t original = 0;
  double from = 0;
  double to = 1;
};

class DissolvedTraffic {
 public:
  /// Reads every row of a join table. Rows agree when the fields `agreeing` hold the same values; those of the field
  /// `summed`, if one is named, then add up.
  DissolvedTraffic(Table& join_table, const std::vector<std::wstring>& agreeing, const std::wstring& summed = {});
  /// Historical traffic: rows agree when their profile of each day is the same, and their free-flow minutes add up.
  DissolvedTraffic(Table& join_table, const HistoricalTraffic& settings)
      : DissolvedTraffic(join_table, settings.day_profile_fields, settings.free_flow_minutes_field) {}

  bool Covers(int64_t edge) const { return rows_.contains(edge); }

  /// The rows of an edge that is kept whole, under its new object ID.
  void AlongSingleEdge(int64_t original, int32_t dissolved);
  /// The rows of the members of a joined edge, in both directions. `junctions[k - 1]` lies between members k - 1 and
  /// k; one flagged in `split` ends the rows there, and one where rows cannot continue is flagged, so that the output
  /// network splits the edge again at it.
  void AlongJoinedEdge(int32_t dissolved, std::span<const JoinedMember> members, std::span<const int32_t> junctions,
                       std::vector<uint8_t>& split);

  /// Inserts the rows into the output copy of the join table, whose edges are of the class `edge_class`.
  void Write(Table& output, int32_t edge_class) const;

 private:
  /// A row with its values, of which only the stretch is changed.
  struct Stretch {
    std::vector<Variant> values;
    int32_t edge = 0;
    double from = 0;
    double to = 1;
  };

  void AlongJoinedEdge(int32_t dissolved, std::span<const JoinedMember> members, std::span<const int32_t> junctions,
                       bool ascending, std::vector<uint8_t>& split);
  std::vector<Stretch> MemberRows(int32_t dissolved, const JoinedMember& member, bool ascending) const;
  /// Whether the row goes on from where the current one ends, with the same values.
  bool Continues(const Stretch& current, const Stretch& row) const;
  bool Agree(const Stretch& a, const Stretch& b) const;
  /// Takes the row into the current one: its end, and its value of the summed field added up.
  void Extend(Stretch& current, const Stretch& row) const;

  std::vector<std::wstring> names_;  ///< Of the join table's fields, by their index.
  int fid_ = -1;
  int from_ = -1;
  int to_ = -1;
  int summed_ = -1;
  std::vector<int> agreeing_;
  std::unordered_map<int64_t, std::vector<Stretch>> rows_;  ///< By original edge, in the table's order.
  std::vector<Stretch> output_;
};

}  // namespace kovu
