/*
 * Finds the shapes of features by ID in one of two ways, fixed at construction. For a stored
 * class, Read filters out the known IDs, searches for the rest and keeps the shapes in a map. For
 * a class in memory, or one without a workspace, a cursor fetches each feature when GetShape asks,
 * and the map stays empty.
 */
#include "travexor/context/traversal/source_shape_lookup.h"

#include <algorithm>

#include "platform/store/read_in_place.h"
#include "platform/store/workspace.h"

namespace kovu {
namespace {

constexpr size_t kFeaturesPerPoll = 10000;

}  // namespace

SourceShapeLookup::SourceShapeLookup(Table& features, std::vector<int64_t> ids, TrackCancel* cancel)
    : features_(&features) {
  const Ref<Workspace> workspace = features.GetWorkspace();
  if (workspace && workspace->Kind() != WorkspaceKind::kMemory) {
    Read(std::move(ids), cancel);
  } else {
    cursor_.emplace(features, features.ShapeFieldName());
  }
}

void SourceShapeLookup::Read(std::vector<int64_t> ids, TrackCancel* cancel) {
  Keep(ReadApart(Unread(std::move(ids)), cancel));
}

std::vector<int64_t> SourceShapeLookup::Unread(std::vector<int64_t> ids) const {
  // With a cursor nothing has to be read beforehand, so Read does nothing.
  if (cursor_) return {};
  // A feature that the search did not find is not recorded, so its ID counts as unread again next
  // time.
  std::erase_if(ids, [&](int64_t id) { return shapes_.contains(id); });
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

SourceShapeLookup::Shapes SourceShapeLookup::ReadApart(std::vector<int64_t> ids, TrackCancel* cancel) const {
  Shapes shapes;
  if (ids.empty()) return shapes;
  shapes.reserve(ids.size());
  // Tens of thousands of streets, spread over the whole class.
  const ReadInPlaceScope in_place;
  for (const Row& feature : features_->Search({.fields = features_->ShapeFieldName(), .ids = std::move(ids)})) {
    // The size equals the number of rows read so far, so this polls at 0, 10000, 20000 and so on.
    if (shapes.size() % kFeaturesPerPoll == 0) ThrowIfCancelled(cancel);
    shapes.emplace_back(feature.Id(), feature.ShapeCopy());
  }
  return shapes;
}

void SourceShapeLookup::Keep(Shapes shapes) {
  shapes_.reserve(shapes_.size() + shapes.size());
  // An ID that is already there keeps its first shape.
  for (auto& [id, shape] : shapes) shapes_.emplace(id, std::move(shape));
}

Ref<const Geometry> SourceShapeLookup::GetShape(int64_t id) {
  if (cursor_) {
    const Ref<Row> feature = cursor_->Find(id);
    return feature ? feature->ShapeCopy() : nullptr;
  }
  const auto found = shapes_.find(id);
  return found == shapes_.end() ? nullptr : found->second;
}

}  // namespace kovu
