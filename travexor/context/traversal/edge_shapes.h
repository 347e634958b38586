#pragma once

#include <deque>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <boost/unordered/unordered_flat_set.hpp>

#include "platform/geometry/geometry.h"
#include "platform/store/table.h"
#include "travexor/context/traversal/source_shape_lookup.h"
#include "travexor/interfaces/result.h"

namespace kovu {

class RZTraversalResult;

/// Cuts the part that an edge row travels out of its source feature.
class EdgeCutter {
 public:
  /// `edges` is the class of edge rows; it decides whether heights count towards a position.
  EdgeCutter(const Table& edges, double tolerance);

  /// From the row's positions.
  Ref<Geometry> Cut(const Row& edge, const Geometry& feature) const;
  /// `from` and `to` are positions along the feature; outside 0 to 1 they stand for the whole of it.
  Ref<Geometry> Cut(double from, double to, const Geometry& feature) const;

 private:
  int from_field_;
  int to_field_;
  Metric metric_;
  double tolerance_;
};

/// The generalization that the context's solver asks of its output lines; 0 for none.
double GeneralizationTolerance(IRZContext* context);

/// The shapes that PopulateElementShapes gives a traversal result's edge rows, for a writer that knows its edges
/// before it writes them. It reads the features of many rows at once, and each row is written with its shape, so that
/// the rows are not read and stored a second time. A row left without one is as PopulateElementShapes would leave it.
class EdgeRowShapes {
 public:
  EdgeRowShapes(RZTraversalResult& result, TrackCancel* cancel);

  /// Feature IDs by the ID of their source in the result. They may repeat.
  using FeatureIds = std::map<int32_t, std::vector<int64_t>>;

  EdgeRowShapes(const EdgeRowShapes&) = delete;
  /// Waits for the features that are read ahead.
  ~EdgeRowShapes();

  /// Reads those features of the sources of the result that are not read yet, once those read ahead are read.
  void Read(FeatureIds ids);
  /// As Read, but on a thread of its own, after the reads ahead asked for before and while the rows of features read
  /// before are written. Features of a workspace that the writer uses meanwhile, `writers`, are read now. Those read
  /// ahead give shapes once FinishReadingAhead has returned for them.
  void ReadAhead(FeatureIds ids, std::span<const Workspace* const> writers);
  /// Waits for the earliest read ahead that it has not waited for yet, and keeps its features. Throws what their
  /// reading threw.
  void FinishReadingAhead();
  /// Null for an edge of a source whose rows get no shapes, or whose feature has none.
  Ref<Geometry> ShapeOf(const TraversedEdge& edge);

 private:
  /// Of one source; none when its rows get no shapes.
  std::optional<SourceShapeLookup>& Features(int32_t source_id);

  /// The unread features of one source.
  struct Unread {
    SourceShapeLookup* features;
    std::vector<int64_t> ids;
    SourceShapeLookup::Shapes shapes;
  };
  /// One read ahead. Its thread touches only these, and starts once the read before it is done, since the reads
  /// of a source share its workspace.
  struct ReadingAhead {
    std::vector<Unread> apart;
    std::shared_future<void> done;
  };

  /// Those not read yet, nor being read ahead.
  std::vector<Unread> UnreadOf(FeatureIds ids);
  void FinishAllReadingAhead();

  RZTraversalResult& result_;
  TrackCancel* cancel_;
  EdgeCutter cutter_;
  std::map<int32_t, std::optional<SourceShapeLookup>> sources_;
  /// By source, the features of every read ahead so far.
  std::map<int32_t, boost::unordered_flat_set<int64_t>> asked_ahead_;
  /// In the order asked.
  std::deque<std::unique_ptr<ReadingAhead>> ahead_;
};

}  // namespace kovu
