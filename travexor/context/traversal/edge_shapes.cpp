/*
 * Cuts the travelled part of each edge out of its source feature and hands the shapes to a writer
 * of edge rows. EdgeRowShapes keeps one lookup per source, opened on first use; ShapeOf takes the
 * whole feature from it and passes it through the cutter. Features must be in the lookup before
 * ShapeOf asks, either through Read or through ReadAhead followed by FinishReadingAhead. Reads
 * ahead run one after another on other threads and fill only their own buffers, which the calling
 * thread then moves into the lookups.
 */
#include "travexor/context/traversal/edge_shapes.h"

#include <algorithm>
#include <chrono>
#include <future>

#include "platform/framework/thread_start.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

/// Heights count towards a position along a feature, except where they cannot be added to degrees.
Metric MetricOfPositions(const GeometryDef& edges) {
  return edges.has_z && !edges.spatial_reference->IsGeographic() ? Metric::k3D : Metric::k2D;
}

}  // namespace

EdgeCutter::EdgeCutter(const Table& edges, double tolerance)
    : from_field_(edges.FieldIndex(kFromPositionField)),
      to_field_(edges.FieldIndex(kToPositionField)),
      metric_(MetricOfPositions(*edges.GetGeometryDef())),
      tolerance_(tolerance) {}

Ref<Geometry> EdgeCutter::Cut(const Row& edge, const Geometry& feature) const {
  // The fallback of -1 lies outside 0 to 1, so a row without a position gets the whole feature.
  return Cut(edge.Double(from_field_, -1), edge.Double(to_field_, -1), feature);
}

Ref<Geometry> EdgeCutter::Cut(double from, double to, const Geometry& feature) const {
  constexpr Interval kFractions{0, 1};
  // From 0.25 to 0.75 is cut out, and so is 1 to 0, since only 0 to 1 in that order counts as the
  // whole. With -1 for either position the feature is copied.
  const bool is_part = kFractions.Contains(from) && kFractions.Contains(to) && !(from == 0 && to == 1);
  const Ref<Geometry> shape = is_part ? feature.SubCurve(from, to, metric_) : feature.Copy();
  // This changes the shape in place, which is why the whole feature is copied above: the lookup
  // hands the same geometry to other rows.
  if (tolerance_ > 0) shape->Generalize(tolerance_);
  return shape;
}

double GeneralizationTolerance(IRZContext* context) {
  const auto solver = context ? As<IRZSolverOutputGeneralizationImpl>(Get(context, &IRZContext::get_Solver)) : nullptr;
  return solver ? Get(solver, &IRZSolverOutputGeneralizationImpl::GetGeneralizationTolerance, nullptr) : 0;
}

EdgeRowShapes::EdgeRowShapes(RZTraversalResult& result, TrackCancel* cancel)
    : result_(result),
      cancel_(cancel),
      cutter_(*result.ElementClass(ElementType::kEdge),
              GeneralizationTolerance(Get(&result, &RZTraversalResult::get_Context).get())) {}

EdgeRowShapes::~EdgeRowShapes() {
  // A read that no thread took is not needed now.
  for (const std::unique_ptr<ReadingAhead>& read : ahead_) {
    // A running task refers to its entry and to the lookups, so it must end before the members go.
    // Calling wait on a deferred one would start its reading here. Using wait rather than get
    // keeps a failed read from throwing out of the destructor.
    if (read->done.wait_for(std::chrono::seconds(0)) != std::future_status::deferred) read->done.wait();
  }
}

void EdgeRowShapes::Read(FeatureIds ids) {
  FinishAllReadingAhead();
  for (auto& [source_id, feature_ids] : ids) {
    if (std::optional<SourceShapeLookup>& features = Features(source_id))
      features->Read(std::move(feature_ids), cancel_);
  }
}

void EdgeRowShapes::ReadAhead(FeatureIds ids, std::span<const Workspace* const> writers) {
  auto read = std::make_unique<ReadingAhead>();
  for (Unread& unread : UnreadOf(std::move(ids))) {
    const Ref<Workspace> workspace = unread.features->GetWorkspace();
    if (std::ranges::find(writers, workspace.get()) == writers.end()) {
      read->apart.push_back(std::move(unread));
    } else {
      // These are kept at once, so ShapeOf finds them without a FinishReadingAhead.
      unread.features->Keep(unread.features->ReadApart(std::move(unread.ids), cancel_));
    }
  }
  if (read->apart.empty()) return;
  const std::shared_future<void> before = ahead_.empty() ? std::shared_future<void>() : ahead_.back()->done;
  // Reading ahead heeds no cancel: it reads the streets of routes already searched, which are written whole. Where no
  // thread can start, the calling thread reads once it needs the shapes.
  read->done = StartTask([&apart = read->apart, before] {
                 // Calling wait, not get, leaves an error of the earlier read to the call that
                 // finishes that read.
                 if (before.valid()) before.wait();
                 for (Unread& unread : apart)
                   unread.shapes = unread.features->ReadApart(std::move(unread.ids), nullptr);
               }).share();
  // Only the pointer moves, so the task's reference to the entry's list stays valid.
  ahead_.push_back(std::move(read));
}

void EdgeRowShapes::FinishReadingAhead() {
  if (ahead_.empty()) return;
  // Taken off the queue before get can throw, so a failed read is not waited for twice.
  const std::unique_ptr<ReadingAhead> read = std::move(ahead_.front());
  ahead_.pop_front();
  read->done.get();
  for (Unread& unread : read->apart) unread.features->Keep(std::move(unread.shapes));
}

void EdgeRowShapes::FinishAllReadingAhead() {
  while (!ahead_.empty()) FinishReadingAhead();
}

std::vector<EdgeRowShapes::Unread> EdgeRowShapes::UnreadOf(FeatureIds ids) {
  std::vector<Unread> unread;
  for (auto& [source_id, feature_ids] : ids) {
    std::optional<SourceShapeLookup>& features = Features(source_id);
    if (!features) continue;
    boost::unordered_flat_set<int64_t>& asked = asked_ahead_[source_id];
    std::vector<int64_t> missing = features->Unread(std::move(feature_ids));
    // If two calls both ask for feature 7, only the first reads it, even when that read is not
    // finished yet.
    std::erase_if(missing, [&](int64_t id) { return !asked.insert(id).second; });
    // The pointer to the lookup stays valid because a std::map does not move its elements when
    // others are added.
    if (!missing.empty()) unread.push_back({&*features, std::move(missing), {}});
  }
  return unread;
}

Ref<Geometry> EdgeRowShapes::ShapeOf(const TraversedEdge& edge) {
  std::optional<SourceShapeLookup>& features = Features(edge.source_id);
  if (!features) return nullptr;
  const Ref<const Geometry> feature = features->GetShape(edge.source_oid);
  return feature ? cutter_.Cut(edge.from_position, edge.to_position, *feature) : nullptr;
}

std::optional<SourceShapeLookup>& EdgeRowShapes::Features(int32_t source_id) {
  const auto [found, added] = sources_.try_emplace(source_id);
  // A source that gives no shapes keeps its empty entry, so its features are opened and checked
  // only once.
  if (added) {
    if (const Ref<Table> features = result_.FeaturesGivingShapes(ElementType::kEdge, source_id)) {
      found->second.emplace(*features, std::vector<int64_t>{}, cancel_);
    }
  }
  return found->second;
}

}  // namespace kovu
