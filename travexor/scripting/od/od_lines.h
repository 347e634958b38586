#pragma once

#include <cstdint>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/units.h"
#include "travexor/search/hybrid_rows.h"

namespace kovu {

class Table;

/// OD lines are never stored: they are made when read, from the cost matrix of the solve and the rows of its Origins
/// and Destinations classes. Several rows may stand at one location of the matrix, and each gets its own lines.

inline constexpr uint32_t kNoLineLimit = std::numeric_limits<uint32_t>::max();
inline constexpr double kNoLineCutoff = std::numeric_limits<double>::max();

/// An Origins row that stands at an origin of the matrix, with the limits of its own fields.
struct ODLineOrigin {
  uint32_t matrix_index = 0;
  uint32_t target_count = kNoLineLimit;  ///< The most lines of this origin.
  double cutoff = kNoLineCutoff;         ///< The largest impedance of its lines, in the impedance's units.
};

/// The rows of the two classes by the matrix's locations.
struct ODLineLookups {
  std::map<int32_t, ODLineOrigin> origins;        ///< By the row's object ID.
  std::multimap<uint32_t, int32_t> destinations;  ///< Object IDs by matrix destination, in ascending ID.

  /// The lines of every origin, as the walk gives them.
  int64_t CountReached(const HybridRows& matrix) const;
};

/// How the solve read the origins' "TargetDestinationCount" and cutoffs.
struct ODLineCounts {
  uint32_t by_default = kNoLineLimit;  ///< For an origin without a count.
  /// The search engine takes a count of 0, or one above the number of destinations, for the default; the classic
  /// search takes each count as it stands, so that 0 gives no lines.
  bool zero_is_default = true;
  /// The split count of the solve. Where the search engine splits the origins, it gives each all destinations,
  /// whatever the counts; the classic search takes the counts as ever.
  int32_t split_count = 0;
  /// For an origin without a cutoff, in the impedance's units. Rows at one location share their row of the matrix,
  /// which was searched as far as the largest cutoff among them.
  double default_cutoff = kNoLineCutoff;
};

/// Reads the rows of the classes: their location, curb approach, "TargetDestinationCount" and the cutoff field. A row
/// whose location is not in the matrix, or that the solve left out (its Status says so), has no lines. An origin's
/// lines end at its count as the solve read it, even where rows share a location.
ODLineLookups MakeODLineLookups(const HybridRows& matrix, Table& origins, Table& destinations,
                                std::wstring_view cutoff_field, ODLineCounts counts = {});

/// Walks the lines origin by origin in ascending object ID, and within an origin by ascending impedance; the rows at
/// one location follow each other. An origin's lines end at its target count, or at the first destination beyond
/// its cutoff. It keeps one origin's row of the matrix at a time.
class ODLineWalk {
 public:
  ODLineWalk(const HybridRows& matrix, const ODLineLookups& lookups);

  /// False after the last line.
  bool Next();

  int32_t origin_id() const { return origin_->first; }
  int32_t destination_id() const { return destination_id_; }
  /// From 1 within the origin.
  int32_t rank() const { return rank_; }
  /// The cost of the line by an attribute of the matrix, in the matrix's units.
  double cost(uint32_t attribute) const { return costs_[attribute][position_ - 1]; }

 private:
  void LoadOrigin();

  const HybridRows& matrix_;
  const ODLineLookups& lookups_;
  std::map<int32_t, ODLineOrigin>::const_iterator origin_;
  std::vector<uint32_t> reached_;
  CostLists costs_;
  size_t position_ = 0;  ///< One past the matrix destination being read.
  std::multimap<uint32_t, int32_t>::const_iterator next_row_, last_row_;
  int32_t rank_ = 0;
  int32_t destination_id_ = -1;
};

/// A column of an OD lines Arrow table.
struct ODLineColumn {
  enum class Kind { kOriginId, kOriginOid, kDestinationId, kDestinationOid, kDestinationRank, kCost };

  std::string name;
  Kind kind = Kind::kCost;
  uint32_t attribute = 0;  ///< Of a cost.
  Units from = Units::kUnknown;
  Units to = Units::kUnknown;
};

/// The script's object IDs of the rows that a solve loaded, by the rows' own IDs.
using InputIds = std::map<int32_t, int32_t>;

/// Writes the lines as an Arrow file with the columns in their order: IDs as int32, costs as float64. A batch holds
/// whole origins, at most `batch_capacity` rows unless one origin has more. An OID without an input ID is -1.
/// Returns the number of lines.
int64_t WriteODLinesArrowTable(const HybridRows& matrix, const ODLineLookups& lookups, const InputIds* origin_ids,
                               const InputIds* destination_ids, const std::vector<ODLineColumn>& columns,
                               const std::filesystem::path& path, uint64_t batch_capacity);

}  // namespace kovu
