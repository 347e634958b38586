/*
 * Collects table records by the feature they start on and later matches them to the route's edges
 * in one walk. The where clauses name the features whose rows are of interest, and the source
 * classes translate class IDs into the source IDs used as keys. Everything has to be added before
 * `AttachRouteRecords` runs, which looks up each edge and leaves the fitting to the attach
 * functions.
 */
#include "travexor/directions/core/access/route_record_cache.h"

#include <algorithm>

#include "travexor/directions/core/access/record_attachment.h"

namespace kovu::travexor::directions {

std::wstring route_record_cache::WhereClause(std::wstring_view field_name) const {
  std::wstring ids;
  for (position edge : route_.edges()) {
    const position before = edge.previous_edge();
    // Only repeats in a row are skipped: edges on 17, 17, 4, 17 give "17,4,17". A repeated ID does
    // not change what IN selects.
    if (before && before.edge().soid == edge.edge().soid) continue;
    if (before) ids += L',';
    ids += std::to_wstring(edge.edge().soid);
  }
  return ids.empty() ? ids : std::wstring(field_name) + L" IN (" + ids + L")";
}

void route_record_cache::AddSourceClass(int32_t source_id, int32_t class_id) {
  // The first source added for a class stays, as `emplace` does not overwrite.
  if (class_id != kNoId) sources_by_class_.emplace(class_id, source_id);
}

int32_t route_record_cache::SourceIdForClassId(int32_t class_id) const {
  const auto found = sources_by_class_.find(class_id);
  return found == sources_by_class_.end() ? kNoId : found->second;
}

void route_record_cache::AddSignpostStreetRecord(const signpost_street_record& record) {
  // The set keeps a signpost with several streets on one feature from being tried more than once
  // for the same edge.
  signposts_[{record.edge.sid, record.edge.soid}].insert(record.signpost_id);
  std::vector<signpost_street_record>& streets = signpost_streets_[record.signpost_id];
  // Keeps the streets in sequence order whatever order the rows come in; those with equal numbers
  // stay in order of arrival.
  streets.insert(std::ranges::upper_bound(streets, record.sequence, {}, &signpost_street_record::sequence), record);
}

void route_record_cache::AddRoadSplitRecord(const road_split_record& record) {
  road_splits_.emplace(Feature{record.edge.sid, record.edge.soid}, record);
}

void route_record_cache::AddLandmarkRecord(const landmark_record& record) {
  landmarks_.emplace(Feature{record.first_edge.sid, record.first_edge.soid}, record);
}

void route_record_cache::AttachRouteRecords() const {
  for (position edge : route_.edges()) {
    // A feature that the route travels in several pieces is looked up for each piece, and the
    // positions in the records decide which of them fits.
    const Feature feature{edge.edge().sid, edge.edge().soid};
    // Where no source has a class ID, signposts go by the object ID alone.
    const auto signs = signposts_.find(sources_by_class_.empty() ? Feature{kNoId, feature.second} : feature);
    if (signs != signposts_.end()) {
      for (int64_t id : signs->second) AttachSignpost(signpost_streets_.at(id), edge);
    }
    for (auto [split, end] = road_splits_.equal_range(feature); split != end; ++split)
      AttachRoadSplit(split->second, edge);
    for (auto [landmark, end] = landmarks_.equal_range(feature); landmark != end; ++landmark) {
      AttachReferenceLandmark(landmark->second, edge, language_);
    }
  }
}

}  // namespace kovu::travexor::directions
