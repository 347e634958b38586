/*
 * Sorts original edges into two lists, members of merged edges and edges kept unchanged, with one
 * hash index that finds an edge in either by list and position. Adding fills list and index
 * together, lookups go through the index, and writing the CSV sorts both lists in place and then
 * rebuilds the index.
 */
#include "travexor/netdata/dissolve/edge_mappings.h"

#include <fmt/format.h>

#include <algorithm>

namespace kovu {

void EdgeMappings::AddSingle(int32_t original, int32_t dissolved) {
  index_[original] = {false, single_.size()};
  single_.push_back({original, dissolved, 0, 1});
}

void EdgeMappings::AddMerged(const EdgeMapping& mapping) {
  index_[mapping.original] = {true, merged_.size()};
  merged_.push_back(mapping);
}

// The pointer leads into a vector, so a later Add or WriteCsv can leave it dangling or on another
// edge.
const EdgeMapping* EdgeMappings::Find(int64_t original) const {
  const auto found = index_.find(original);
  if (found == index_.end()) return nullptr;
  const auto [merged, at] = found->second;
  return merged ? &merged_[at] : &single_[at];
}

std::string FormatMappingPosition(double position) {
  // Narrowing comes before the tests: 0.99999999 becomes 1 and prints "1.0", while 0.9999 stays
  // below 1 and prints "1.000".
  const float value = static_cast<float>(position);
  if (value == 0) return "0.0";
  if (value == 1) return "1.0";
  return fmt::format("{:.3f}", value);
}

void EdgeMappings::WriteCsv(std::ostream& file, const std::unordered_map<int32_t, std::string>& feat_ids) {
  const bool with_feat_ids = !feat_ids.empty();
  const auto feat_id = [&](int32_t oid) {
    if (!with_feat_ids) return std::string();
    const auto found = feat_ids.find(oid);
    return "," + (found == feat_ids.end() ? std::string() : found->second);
  };
  file << "OriginalOID,DissolvedOID,FromPosition,ToPosition" << (with_feat_ids ? ",FeatID" : "") << "\r\n";
  for (std::vector<EdgeMapping>* list : {&merged_, &single_}) {
    std::ranges::sort(*list, {}, &EdgeMapping::original);
    for (const EdgeMapping& mapping : *list) {
      file << mapping.original << ',' << mapping.dissolved << ',' << FormatMappingPosition(mapping.from) << ','
           << FormatMappingPosition(mapping.to) << feat_id(mapping.original) << "\r\n";
    }
  }
  // Sorting moved the entries, so positions stored earlier no longer fit.
  index_.clear();
  for (size_t i = 0; i < merged_.size(); ++i) index_[merged_[i].original] = {true, i};
  for (size_t i = 0; i < single_.size(); ++i) index_[single_[i].original] = {false, i};
}

}  // namespace kovu
