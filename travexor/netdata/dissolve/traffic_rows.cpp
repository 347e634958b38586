/*
 * Moves traffic rows from original edges onto dissolved ones. The constructor reads the join table
 * into memory, grouped by edge; AlongSingleEdge and AlongJoinedEdge then append to output_, and
 * Write inserts what has gathered there. On a joined edge the rows are shifted to their new
 * positions and chained while they meet and agree. The split flags work both ways: a set flag ends
 * a row at its junction, and a row that cannot continue across a junction sets one.
 */
#include "travexor/netdata/dissolve/traffic_rows.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/com/error.h"
#include "platform/store/insert_cursor.h"

namespace kovu {
namespace {

/// Positions that differ by less are the same place: those of two members meet exactly, as both come from one sum.
constexpr double kSamePosition = 1e-12;

int RequiredField(const Table& table, const std::wstring& name) {
  const int index = table.FieldIndex(name);
  if (index < 0)
    throw HrException(E_UNEXPECTED, L"The traffic table " + table.Name() + L" has no field " + name + L".");
  return index;
}

void Flag(std::vector<uint8_t>& split, int32_t junction) {
  if (junction > 0 && static_cast<size_t>(junction) < split.size()) split[static_cast<size_t>(junction)] = 1;
}

}  // namespace

DissolvedTraffic::DissolvedTraffic(Table& join_table, const std::vector<std::wstring>& agreeing,
                                   const std::wstring& summed)
    : fid_(RequiredField(join_table, L"EdgeFID")),
      from_(RequiredField(join_table, L"EdgeFrmPos")),
      to_(RequiredField(join_table, L"EdgeToPos")),
      summed_(summed.empty() ? -1 : RequiredField(join_table, summed)) {
  for (const std::wstring& name : agreeing) agreeing_.push_back(RequiredField(join_table, name));
  const Fields& fields = *join_table.GetFields();
  for (int field = 0; field < fields.Count(); ++field) names_.push_back(fields[field].name);
  const int count = fields.Count();
  // Values are kept for all fields in field order, so an index from RequiredField fits names_ and
  // the values of a stretch alike.
  for (Row& row : join_table.Search()) {
    Stretch stretch{.from = row.Double(from_, 0), .to = row.Double(to_, 1)};
    for (int field = 0; field < count; ++field) stretch.values.push_back(row.Value(field));
    rows_[row.Int64(fid_, -1)].push_back(std::move(stretch));
  }
}

void DissolvedTraffic::AlongSingleEdge(int64_t original, int32_t dissolved) {
  const auto found = rows_.find(original);
  if (found == rows_.end()) return;
  for (Stretch stretch : found->second) {
    stretch.edge = dissolved;
    output_.push_back(std::move(stretch));
  }
}

void DissolvedTraffic::AlongJoinedEdge(int32_t dissolved, std::span<const JoinedMember> members,
                                       std::span<const int32_t> junctions, std::vector<uint8_t>& split) {
  // The ascending pass goes first, so the flags it sets also end the descending rows at those
  // junctions.
  AlongJoinedEdge(dissolved, members, junctions, true, split);
  AlongJoinedEdge(dissolved, members, junctions, false, split);
}

/// The members are walked in the direction of travel, and so are the rows of each; a row continues the current one
/// when it starts where that ends, agrees with it, and no split junction lies between them.
void DissolvedTraffic::AlongJoinedEdge(int32_t dissolved, std::span<const JoinedMember> members,
                                       std::span<const int32_t> junctions, bool ascending,
                                       std::vector<uint8_t>& split) {
  std::optional<Stretch> current;
  const auto finish = [&] {
    if (current) output_.push_back(std::move(*current));
    current.reset();
  };
  // The junction between a member and the one visited before it, if any.
  const auto visit = [&](size_t k, std::optional<int32_t> junction) {
    std::vector<Stretch> rows = MemberRows(dissolved, members[k], ascending);
    if (rows.empty()) {
      // Flags the junction where coverage stops. With no row open there is nothing to break, so
      // consecutive members without rows set no flag.
      if (current && junction) Flag(split, *junction);
      finish();
      return;
    }
    const bool split_here =
        junction && *junction > 0 && static_cast<size_t>(*junction) < split.size() && split[*junction];
    for (size_t r = 0; r < rows.size(); ++r) {
      Stretch& row = rows[r];
      // Only a member's first row can touch the junction. A break between later rows lies inside
      // the member and needs no flag.
      const bool at_junction = r == 0 && junction;
      if (current && !(at_junction && split_here) && Continues(*current, row)) {
        Extend(*current, row);
        continue;
      }
      // Also reached when no row is open, so the junction where coverage resumes after a gap is
      // flagged too.
      if (at_junction) Flag(split, *junction);
      finish();
      current = std::move(row);
    }
  };
  if (ascending) {
    for (size_t k = 0; k < members.size(); ++k) visit(k, k > 0 ? std::optional(junctions[k - 1]) : std::nullopt);
  } else {
    // The test precedes the decrement, so the unsigned k runs from the last member down to 0, and
    // an empty list is skipped.
    for (size_t k = members.size(); k-- > 0;) {
      visit(k, k + 1 < members.size() ? std::optional(junctions[k]) : std::nullopt);
    }
  }
  finish();
}

/// The rows of a member that run in the direction, moved onto its stretch of the joined edge and sorted along it.
std::vector<DissolvedTraffic::Stretch> DissolvedTraffic::MemberRows(int32_t dissolved, const JoinedMember& member,
                                                                    bool ascending) const {
  std::vector<Stretch> rows;
  if (const auto found = rows_.find(member.original); found != rows_.end()) {
    for (const Stretch& row : found->second) {
      Stretch moved = row;
      moved.edge = dissolved;
      // On a member from 0.25 to 0.75, a row from 0.5 to 1 moves to 0.5 to 0.75. On one laid
      // backward, from 0.75 to 0.25, it becomes 0.5 to 0.25.
      moved.from = member.from + row.from * (member.to - member.from);
      moved.to = member.from + row.to * (member.to - member.from);
      // Judged after the move, since a member laid backward turns its rows round. A row whose ends
      // coincide counts as descending.
      if ((moved.to > moved.from) == ascending) rows.push_back(std::move(moved));
    }
  }
  std::ranges::sort(rows,
                    [&](const Stretch& a, const Stretch& b) { return ascending ? a.from < b.from : a.from > b.from; });
  return rows;
}

bool DissolvedTraffic::Continues(const Stretch& current, const Stretch& row) const {
  return std::abs(current.to - row.from) < kSamePosition && Agree(current, row);
}

void DissolvedTraffic::Extend(Stretch& current, const Stretch& row) const {
  current.to = row.to;
  // The other values stay those of the first row. The sum is stored as a double, and a value that
  // TryDouble cannot read counts as 0.
  if (summed_ >= 0) {
    current.values[summed_] =
        Variant(current.values[summed_].TryDouble().value_or(0) + row.values[summed_].TryDouble().value_or(0));
  }
}

// With no agreeing fields this holds for any pair, so rows then join wherever they meet.
bool DissolvedTraffic::Agree(const Stretch& a, const Stretch& b) const {
  return std::ranges::all_of(agreeing_, [&](int field) { return a.values[field] == b.values[field]; });
}

void DissolvedTraffic::Write(Table& output, int32_t edge_class) const {
  InsertCursor insert(output);
  Row& buffer = insert.buffer();
  const Fields& fields = *output.GetFields();
  std::vector<int> target;
  for (const std::wstring& name : names_) {
    const int field = fields.Find(name);
    // The ID field is left out, so the old object IDs are not copied into the output.
    target.push_back(field == fields.IdIndex() ? -1 : field);
  }
  const int fcid = fields.Find(L"EdgeFCID");
  for (const Stretch& stretch : output_) {
    buffer.Reset();
    for (size_t field = 0; field < stretch.values.size(); ++field) {
      if (target[field] >= 0) buffer.Set(target[field], stretch.values[field]);
    }
    if (fcid >= 0) buffer.Set(fcid, Variant(edge_class));
    // Set after the copied values, which still hold the original edge and positions. The indices
    // are not checked, so the output must have these three fields under the same names.
    buffer.Set(target[fid_], Variant(stretch.edge));
    buffer.Set(target[from_], Variant(stretch.from));
    buffer.Set(target[to_], Variant(stretch.to));
    insert.Insert();
  }
  insert.Flush();
}

}  // namespace kovu
