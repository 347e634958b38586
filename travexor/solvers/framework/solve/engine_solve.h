#pragma once

#include <span>
#include <vector>

#include "engines/search/cancel.h"
#include "engines/search/metrics.h"
#include "engines/search/search_location.h"
#include "engines/search/search_time.h"
#include "engines/search/view.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {

/// What the search engine needs of a solve. It holds the progressor for as long as it lives.
///
///     Solve_base engine(session);
///     rz::Rt_search search(engine.view(), engine.impedance_id(), engine.cancel());
class Solve_base {
 public:
  explicit Solve_base(SolveSession& session);

  SolveSession& session() const { return session_; }
  /// The network under the solver's U-turn policy, restrictions, parameter values and barriers.
  const rz::tn::View& view() const { return view_; }
  int32_t impedance_id() const { return session_.impedance().id; }
  /// The accumulated attributes other than the impedance.
  std::vector<int32_t> AccumulatedIds() const;
  /// Any thread may poll it.
  rz::Cancel cancel() const { return rz::Cancel(callback_); }

  rz::Search_location ToSearchLocation(const LocationRecord& record) const;
  std::vector<rz::Search_location> ToSearchLocations(std::span<const LocationRecord> records) const;

  /// The solver's time of day, as a departure or an arrival at the location; none when it is not used.
  rz::Search_time SearchTime(std::wstring_view class_name, const LocationRecord& location) const;

  /// Never null.
  StepProgressor* progressor() const { return progressor_.operator->(); }
  void PrepareProgressor(int64_t steps);

  /// Warns once in a solve.
  void WarnRoadClosuresTraversed(bool traversed);
  /// Counts the work of a search object in the solve's metrics.
  void AddMetrics(const rz::Metrics& metrics);
  /// Counts only the hierarchy's share of it, and says once in a solve why the hierarchy was passed over.
  void CountHierarchyUse(const rz::Metrics& metrics);

  /// Runs both passes over a class, without warnings, and answers the object IDs of the rows to leave out.
  std::set<int32_t> CheckClassLocations(Table& table);

 private:
  struct Cancel_callback final : rz::Cancel::Callback {
    explicit Cancel_callback(TrackCancel* track_cancel) : track_cancel(track_cancel) {}
    bool is_cancelled() const override { return IsCancelled(track_cancel); }

    TrackCancel* track_cancel;
  };

  SolveSession& session_;
  DetachedProgressor progressor_;
  Cancel_callback callback_;
  rz::tn::View view_;
  bool warned_of_closures_ = false;
  bool warned_of_hierarchy_ = false;
};

/// A run of items for one worker. `last` is included.
struct Chunk {
  int64_t index;
  int64_t first;
  int64_t last;

  bool operator==(const Chunk&) const = default;
};

/// At most `chunk_count` chunks that cover the items.
std::vector<Chunk> PartitionIntoChunks(int64_t chunk_count, int64_t item_count);

}  // namespace kovu
