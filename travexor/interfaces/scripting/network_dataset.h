#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ole_date.h"
#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "travexor/interfaces/scripting/catalog_path.h"

namespace kovu {

class Geometry;
class TravelMode;

/// The fixed fields of the network element cursors. An edge cursor has all but kEdgeEids, a junction cursor kEid,
/// kSourceId, kSourceOid and the four of the travel mode, a turn cursor those and kEdgeEids.
enum class NetworkElementField : int32_t {
  kEid,
  kSourceId,
  kSourceOid,
  kFromPosition,
  kToPosition,
  kDirection,
  kFromJunction,
  kToJunction,
  kEdgeEids,
  kIsRestricted,
  kCost,
  kTime,
  kDistance,
};
inline constexpr int32_t kNetworkElementFieldCount = 13;

/// One row of a network element cursor. The cursor fills only what was asked for; the three costs are cleared for
/// every row, the rest keeps what it held. The same attribute values are refilled for every row.
///
/// An edge's "EID" is directed: edge e is 2e - 1 along its source feature and 2e against it. So are edge_eids.
struct NetworkElementRow {
  int64_t eid = 0;
  int32_t source_id = 0;
  int64_t source_oid = 0;
  double from_position = 0;
  double to_position = 0;
  bool direction = false;  ///< The edge runs along its source feature.
  int64_t from_junction = 0;
  int64_t to_junction = 0;
  std::vector<int64_t> edge_eids;  ///< A turn's edges, in the order of travel.
  bool is_restricted = false;      ///< Some prohibiting restriction of the travel mode holds on the element.
  Variant cost;
  Variant time;
  Variant distance;
  std::vector<Variant> attribute_values;  ///< Of the attributes named, in their order.
};

/// What a network element cursor reads. Every member may be left out, but not both `eids` and `area_of_interest`.
struct NetworkElementQuery {
  std::optional<std::vector<std::wstring>> field_names;
  std::vector<std::wstring> attribute_names;
  /// A UTC time at which edges and junctions are evaluated, each in its own time zone; turns take no time.
  std::optional<OleDate> time;
  /// Only these elements, in this order; directed IDs for edges.
  std::optional<std::vector<int64_t>> eids;
  /// Needed for ISRESTRICTED, COST, TIME and DISTANCE. Its parameter values stay set on the network.
  Ref<TravelMode> travel_mode;
  /// Only the elements of source features that meet it.
  Ref<const Geometry> area_of_interest;
};

/// Reads the edges, junctions or turns of a network one row at a time. A cursor is read once.
struct IGPRZNetworkElementCursor : virtual IUnknown {
  static constexpr Iid<IGPRZNetworkElementCursor> kIid{"{8D0A5E63-4C8B-4B8A-9B2E-0F4D6C1A7E52}"};

  /// The fixed fields that this kind of element has, in their order.
  virtual HRESULT get_Fields(std::vector<NetworkElementField>* fields) = 0;
  /// For each field of NetworkElementField, its place among the names asked for, or -1.
  virtual HRESULT GetFieldPositions(std::vector<int32_t>* positions, int32_t* field_count,
                                    int32_t* attribute_count) = 0;
  /// S_FALSE after the last row.
  virtual HRESULT NextRow(NetworkElementRow* row) = 0;
};

/// A network dataset as scripts see it.
struct IGPRZNetworkDataset : virtual IUnknown {
  static constexpr Iid<IGPRZNetworkDataset> kIid{"{1DDA52F6-75A6-453A-B433-3046770DE534}"};

  /// Takes an open network dataset.
  virtual HRESULT Initialize(IUnknown* network_dataset) = 0;
  virtual HRESULT get_NetworkDataset(Ref<IUnknown>* network_dataset) = 0;

  /// True for a built network; false for one never built and for one whose sources or description changed since.
  virtual HRESULT get_StatusFlag(bool* built) = 0;
  /// In UTC.
  virtual HRESULT get_BuildTime(OleDate* time) = 0;
  virtual HRESULT get_EdgeCount(int64_t* count) = 0;
  virtual HRESULT get_JunctionCount(int64_t* count) = 0;
  virtual HRESULT get_TurnCount(int64_t* count) = 0;
  /// The names of the feature classes of its sources.
  virtual HRESULT get_DatasetNames(std::vector<std::wstring>* names) = 0;
  /// The feature class of a source, by the source's ID.
  virtual HRESULT get_SourceCatalogPath(int32_t source_id, Ref<IGPRZCatalogPath>* path) = 0;

  virtual HRESULT CreateEdgeCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) = 0;
  virtual HRESULT CreateJunctionCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) = 0;
  /// A turn cursor takes no time.
  virtual HRESULT CreateTurnCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) = 0;

  /// Writes Edges.csv, Junctions.csv, Turns.csv and Adjacencies.csv into the folder, or numbered chunks of them, with
  /// attribute values at the UTC `time` (0 for none) under the travel mode's parameter values. Writes nothing for a
  /// network that is not built.
  /// Merges custom evaluators and custom directions (JSON texts; "{}" removes one) into the definition's custom
  /// settings, sets the service ID of its service settings when it has any, stores the definition of the network at
  /// `catalog_path` (empty for this one), and builds it again when asked. Nothing given leaves that part alone.
  virtual HRESULT UpdateNetworkDefinition(std::wstring_view catalog_path,
                                          const std::optional<std::wstring>& custom_evaluators,
                                          const std::optional<std::wstring>& custom_directions, bool rebuild,
                                          const std::optional<std::wstring>& service_id) = 0;

  virtual HRESULT ExportCSVFiles(std::wstring_view folder, OleDate time, TravelMode* travel_mode) = 0;
};

}  // namespace kovu
