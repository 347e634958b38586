#pragma once

/// The rows of the signpost, road split and landmark tables that lie on one route, and their attachment to it.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "travexor/directions/core/model/route.h"

namespace kovu::travexor::directions {

/// A stretch of an edge feature, in the direction from `from_position` to `to_position`.
struct edge_reference {
  int64_t soid = kNoId;  ///< `kNoId`: not used.
  int32_t sid = kNoId;   ///< A source ID (`SourceIdForClassId`), not a class ID; `kNoId` matches any source.
  double from_position = 0;
  double to_position = 1;
};

struct signpost_street_record {
  int64_t signpost_id = kNoId;
  edge_reference edge;
  int32_t sequence = 0;
};

struct road_split_record {
  int64_t id = kNoId;
  edge_reference edge;  ///< The edge that splits.
  std::array<edge_reference, 3> branches;
};

struct landmark_record {
  int32_t table_id = kNoId;
  int64_t object_id = kNoId;
  int32_t landmark_id = kNoId;
  int32_t side = 3;  ///< In the digitized direction: 1 left, 2 right, 3 both.
  int32_t importance = 0;
  guidance_type guidance = guidance_type::turn;
  edge_reference first_edge;
  edge_reference second_edge;
  LanguageTag language;
  double confirmation_position = 0;
};

/// Filled by the data access while it begins a route.
class route_record_cache {
 public:
  route_record_cache(LanguageTag language, directions_route& route) : language_(language), route_(route) {}

  /// "EdgeFID IN (17,4,9)", for the signpost streets and the road splits; empty for a route without edges.
  std::wstring BuildEdgeFidWhereClause() const { return WhereClause(L"EdgeFID"); }
  /// "Edge1FID IN (17,4,9)", for the landmarks.
  std::wstring BuildEdge1FidWhereClause() const { return WhereClause(L"Edge1FID"); }

  void AddSourceClass(int32_t source_id, int32_t class_id);
  /// `kNoId` for a class that is no network source.
  int32_t SourceIdForClassId(int32_t class_id) const;

  void AddSignpostStreetRecord(const signpost_street_record& record);
  void AddRoadSplitRecord(const road_split_record& record);
  void AddLandmarkRecord(const landmark_record& record);

  /// Ties the records to the route's elements. Those that match nothing are left unused.
  void AttachRouteRecords() const;

 private:
  using Feature = std::pair<int32_t, int64_t>;  ///< Source ID and object ID.

  std::wstring WhereClause(std::wstring_view field_name) const;

  LanguageTag language_;
  directions_route& route_;
  std::map<int32_t, int32_t> sources_by_class_;
  std::map<int64_t, std::vector<signpost_street_record>> signpost_streets_;  ///< Each in sequence order.
  std::map<Feature, std::set<int64_t>> signposts_;
  std::multimap<Feature, road_split_record> road_splits_;
  std::multimap<Feature, landmark_record> landmarks_;
};

}  // namespace kovu::travexor::directions
