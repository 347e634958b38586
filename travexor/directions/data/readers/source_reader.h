#pragma once

#include "platform/network/network_dataset.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/directions/core/access/landmark_search.h"
#include "travexor/directions/data/readers/measured_shape.h"

namespace kovu::DirectionsX {

/// Reads the features of one edge or junction source of the network, and the landmarks beside them.
class SourceReader {
 public:
  /// Fills in `fields`, which must outlive it.
  SourceReader(const NetworkDataset& network, const NetworkSource& source, source_schema& fields);

  /// Whether its features say anything beyond their shapes.
  bool HasNames() const { return !fields_.street_names.empty() || fields_.country_region.is_mapped(); }

  /// With its shape and the fields that directions use; null when it is gone.
  Ref<Row> FetchSourceFeature(int64_t object_id);

  /// One for each set of street name fields, not yet composed.
  name_list ReadNameItems(const Row& feature, directions_route& route) const;
  std::optional<CountryRegion> ReadCountryRegion(const Row& feature) const;
  /// Gives consecutive route edges on the feature its names, levels, floor, area and country.
  void ReadFeatureProperties(const Row& feature, position_range edges) const;
  /// Offers the landmarks near the shape to those edges and their junctions.
  void SearchRunLandmarks(const MeasuredShape& shape, position_range edges) const;

 private:
  using AttachLandmark = void (*)(const landmark_search_context&, const LandmarkCandidate&, double);

  void ReadSourceDirections(const SourceDirections& directions);
  void ReadSourceLandmarks(Workspace& workspace, const SourceDirections& directions);
  void ApplyShield(const Row& feature, directions_route& route, name_record& name) const;
  void CollectLandmarkCandidates(Table& table, const SourceLandmarkEntry& entry, const MeasuredShape& shape,
                                 position_range edges, AttachLandmark attach) const;

  Ref<Table> table_;
  source_schema& fields_;
  const ShieldSettings* shields_ = nullptr;
  field shield_type_;
  field shield_number_;
  std::vector<Ref<Table>> landmark_classes_;  ///< Of both lists of landmark entries, in their order.
  std::optional<RandomAccessCursor> features_;
  Ref<Row> last_feature_;
};

}  // namespace kovu::DirectionsX
