#pragma once

// Where each original edge went: which dissolved edge holds it, and which stretch of that edge it covers.

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

namespace kovu {

/// Positions are fractions of the dissolved edge's length from its start; a member that runs against the dissolved
/// edge has `from` > `to`.
struct EdgeMapping {
  int32_t original = 0;
  int32_t dissolved = 0;
  double from = 0;
  double to = 1;
};

class EdgeMappings {
 public:
  /// An edge written unchanged.
  void AddSingle(int32_t original, int32_t dissolved);
  /// A member of a merged edge.
  void AddMerged(const EdgeMapping& mapping);

  /// Null for an edge that is in neither list.
  const EdgeMapping* Find(int64_t original) const;
  size_t size() const { return merged_.size() + single_.size(); }

  /// The OID mapping file: "OriginalOID,DissolvedOID,FromPosition,ToPosition", and ",FeatID" when any edge has a
  /// FEAT_ID; the members of merged edges first, then the edges written unchanged, each by original OID.
  void WriteCsv(std::ostream& file, const std::unordered_map<int32_t, std::string>& feat_ids);

 private:
  std::vector<EdgeMapping> merged_;
  std::vector<EdgeMapping> single_;
  std::unordered_map<int64_t, std::pair<bool, size_t>> index_;
};

/// "0.0", "1.0", or three decimals, of the value in single precision.
std::string FormatMappingPosition(double position);

}  // namespace kovu
