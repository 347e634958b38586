#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "travexor/base/chained_hash_table.h"
#include "travexor/search/search_location.h"

namespace kovu {

class HybridRows;
class StepProgressor;
class TrackCancel;

/// From a location's `LocationID` to its origin or destination index in a cost matrix.
using RowIndex = ChainedHashTable<uint32_t>;

/// The inputs of one run of a MultiAStarSearch. All that it points to need only last through Solve, and every pointer
/// may be null. The barriers are those of the forward star.
struct SearchRequest {
  /// The side that is searched from, and the other side.
  std::span<const SearchLocation> origins;
  std::span<const SearchLocation> destinations;

  /// When false, travel leads from each destination to each origin, and the searches run against it.
  bool TravelFromOrigins = true;
  /// Keeps what PairCost and PairPath answer.
  bool KeepPairPaths = false;
  /// The OLE date at the origins: of departure, or of arrival when travel leads to them. 0 or less for none.
  TimeOfDay StartTime;
  /// Whether that time is UTC, to be converted to each edge's time zone.
  bool StartTimeIsUtc = false;

  /// The most important level that a search climbs to. A value that is no level counts as 1.
  int32_t TopHierarchyLevel = 1;
  /// Keeps the cost of a pair independent of the other inputs. Ignored in a run that depends on time.
  bool InputInvariantSearch = false;

  /// Receives each origin's row, with one value per attribute. Give all three or none.
  HybridRows* ResultRows = nullptr;
  const RowIndex* OriginRowIndex = nullptr;
  const RowIndex* DestinationRowIndex = nullptr;

  TrackCancel* track_cancel = nullptr;
  /// Steps once per origin and, in a hierarchical run, once per destination.
  StepProgressor* progressor = nullptr;
  /// Shown in this order as the work goes on; may be empty.
  std::span<const std::wstring> origin_messages;
  std::span<const std::wstring> destination_messages;
};

}  // namespace kovu
