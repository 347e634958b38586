#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <boost/unordered/unordered_flat_map.hpp>

#include "platform/framework/track_cancel.h"
#include "platform/store/random_access_cursor.h"
#include "platform/store/table.h"

namespace kovu {

/// The shapes of some features of one class. A stored class is read in one search, since many routes share their
/// streets; one in memory is read as it is asked.
class SourceShapeLookup {
 public:
  /// The IDs may repeat. Throws E_ABORT when cancelled.
  SourceShapeLookup(Table& features, std::vector<int64_t> ids, TrackCancel* cancel);

  /// The features that a search reads, by ID.
  using Shapes = std::vector<std::pair<int64_t, Ref<Geometry>>>;

  /// Reads those of these features of a stored class that are not read yet, in one search.
  void Read(std::vector<int64_t> ids, TrackCancel* cancel);
  /// Those of the IDs that Read would read, in order and once each.
  std::vector<int64_t> Unread(std::vector<int64_t> ids) const;
  /// Reads these features without keeping them. It touches only their class, so it may run on another thread while
  /// the lookup is used, provided that nothing else uses the class's workspace meanwhile.
  Shapes ReadApart(std::vector<int64_t> ids, TrackCancel* cancel) const;
  /// Keeps features that ReadApart read.
  void Keep(Shapes shapes);
  /// The workspace of the class.
  Ref<Workspace> GetWorkspace() const { return features_->GetWorkspace(); }
  /// Null for a feature that is gone or has no shape.
  Ref<const Geometry> GetShape(int64_t id);

 private:
  Ref<Table> features_;
  std::optional<RandomAccessCursor> cursor_;
  /// Flat, since a large result looks up tens of thousands of streets, each one a miss of the cache.
  boost::unordered_flat_map<int64_t, Ref<Geometry>> shapes_;
};

}  // namespace kovu
