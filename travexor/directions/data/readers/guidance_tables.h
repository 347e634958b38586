#pragma once

#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/directions/core/access/route_record_cache.h"
#include "travexor/directions/data/core_names.h"

namespace kovu::DirectionsX {

/// The network's tables that refer to its edges: signposts, road splits and reference landmarks.
class GuidanceTables {
 public:
  /// Opens those that the network has and binds their blocks of the schema, which must outlive it.
  GuidanceTables(const NetworkDataset& network, DirectionsSchema& schema);

  /// Ties the rows that lie on the route to its elements.
  void ReadRouteSignposts(LanguageTag language, directions_route& route) const;

  signpost_record LoadSignpost(int64_t signpost_id, directions_route& route);
  /// Leaves the landmark of an unknown table as it is.
  void ReadLandmarkTexts(landmark_item& landmark, directions_route& route) const;

 private:
  void ReadSignpostStreetRows(const std::wstring& where, route_record_cache& records) const;
  void ReadRoadSplitRows(const std::wstring& where, route_record_cache& records) const;
  void ReadLandmarkRows(const std::wstring& where, route_record_cache& records) const;

  DirectionsSchema& schema_;
  std::optional<RandomAccessCursor> signposts_;
  Ref<Table> signpost_streets_;
  Ref<Table> road_splits_;
  std::vector<Ref<Table>> landmark_tables_;  ///< In the order of the schema's.
};

}  // namespace kovu::DirectionsX
