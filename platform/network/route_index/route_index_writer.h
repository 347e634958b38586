#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/network/graph.h"
#include "platform/network/hierarchy/hierarchy.h"
#include "platform/network/network_schema.h"

namespace kovu {

class TrackCancel;

/// The files of a new route index, written as drafts beside the index in place, which they replace only when they are
/// installed: a build that fails or is cancelled before then keeps the earlier index as it was. Drafts that were not
/// installed go with it.
class RouteIndexDraft {
 public:
  RouteIndexDraft() = default;
  RouteIndexDraft(RouteIndexDraft&& other) noexcept;
  RouteIndexDraft& operator=(RouteIndexDraft&& other) noexcept;
  ~RouteIndexDraft();

  /// A sentence for each marked travel mode that the index has no place for; the others are written all the same.
  const std::vector<std::wstring>& refusals() const { return refusals_; }

  /// Puts the drafts in place of the index's files, or, where every marked mode was refused, removes the old index.
  /// The old travel-mode file goes first and the new one comes last, each file renamed in one step, so that a crash
  /// leaves the old index or none, never parts of both. Answers why the index could not be put in place, in which case
  /// there is none; nothing when it was.
  std::optional<std::wstring> Install();

 private:
  friend RouteIndexDraft WriteRouteIndex(const std::filesystem::path& base,
                                         const std::shared_ptr<const NetworkSchema>& schema,
                                         const std::shared_ptr<const Graph>& graph, const Hierarchy& hierarchy,
                                         uint32_t build_hash, TrackCancel* track_cancel);

  std::filesystem::path base_;  ///< Empty where the index is to stay as it is.
  bool written_ = false;        ///< Whether there are drafts, rather than an index to remove.
  std::vector<std::wstring> refusals_;
};

/// Writes the drafts of the route index of the travel modes that the schema marks as indexed, from the build's
/// contraction hierarchy, for the files at `base` (see location.h). The index's edges are the graph's arcs, ranked as
/// the hierarchy ranks them; each step of the graph is an arc of the index through its junction or a turn, and each arc
/// of the hierarchy that some mode crosses more cheaply by a lower edge is also a shortcut. Labels are all 0 on one
/// level and every edge is of class 0.
///
/// Changes nothing when no mode is marked. A cancel stops it within a fraction of a second, with E_ABORT and no drafts
/// left.
RouteIndexDraft WriteRouteIndex(const std::filesystem::path& base, const std::shared_ptr<const NetworkSchema>& schema,
                                const std::shared_ptr<const Graph>& graph, const Hierarchy& hierarchy,
                                uint32_t build_hash, TrackCancel* track_cancel = nullptr);

}  // namespace kovu
