#pragma once

#include <memory>

#include "travexor/directions/data/solve_result.h"

namespace kovu::DirectionsX {

/// Reads the network and the solve result for the core, during one run and on its thread. What the platform throws
/// inside the core's operations leaves them as a `code_exception`, with the description as the thread's error info.
class DataAccess final : public data_access {
 public:
  /// Binds the network's sources and directions tables and the tables of the solve. The context must outlive it.
  explicit DataAccess(const DirectionsRouteContext& context);
  ~DataAccess() override;

  /// Settles the time, length and restriction attributes of this run, and logs what is wrong with them.
  void ApplyDirectionsAttributes(directions_messages& issues);
  /// Names the row of the route class that `begin_route` reads next.
  void SetRouteRow(Row* row);

  NetworkDataset& network() const { return *context_.network; }
  const SolveResult& result() const { return result_; }
  /// The `sid` that facilities and incidents carry on a route; both kNoId for the other kinds of analysis.
  int32_t FacilitiesClassId() const;
  int32_t IncidentsClassId() const;
  /// The field that the element's source maps to a key, for the direction of travel; none when it has no such key.
  std::optional<Variant> GetElementFieldValue(position element, std::wstring_view key) const;

  void begin_route(directions_route& route) override;
  void load_adjacency_names(directions_route& route, adjacency& edge) override;
  void compute_adjacency_azimuth(adjacency& edge) override;
  void load_adjacency_azimuth(adjacency& edge) override;
  void load_adjacency_length(adjacency& edge) override;
  void complete_adjacency(adjacency& edge) override;
  signpost_record read_signpost(int64_t signpost_id) override;
  void load_reference_landmark(landmark_item& landmark) override;
  const AbbreviationMap& voice_dictionary(const VoiceDictionaryKey& key) override;
  double utc_offset_minutes(int32_t timezone_id, double utc_time) override;
  double local_to_utc(int32_t timezone_id, double local_time) override;
  /// Networks hold historical traffic only, which closes no road.
  std::optional<edge_extent> closure_extent(const edge_element&) override { return std::nullopt; }
  /// Throws E_ABORT once the user of the route context has cancelled.
  void check_cancel() override { ThrowIfCancelled(context_.cancel); }

 private:
  struct Readers;

  directions_route& ActiveRoute() const;
  void SetSingleJunctionTimeZone(directions_route& route) const;

  const DirectionsRouteContext& context_;
  SolveResult result_;
  std::unique_ptr<Readers> readers_;
  Ref<Row> route_row_;
  directions_route* active_route_ = nullptr;
};

}  // namespace kovu::DirectionsX
