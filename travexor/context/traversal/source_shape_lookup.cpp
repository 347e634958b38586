#include "travexor/context/traversal/source_shape_lookup.h"

#include <algorithm>

#include "platform/store/workspace.h"

namespace kovu {
namespace {

constexpr size_t kFeaturesPerPoll = 10000;

}  // namespace

SourceShapeLookup::SourceShapeLookup(Table& features, std::vector<int64_t> ids, TrackCancel* cancel) {
  const Ref<Workspace> workspace = features.GetWorkspace();
  if (workspace && workspace->Kind() != WorkspaceKind::kMemory) {
    Prefetch(features, std::move(ids), cancel);
  } else {
    cursor_.emplace(features, features.ShapeFieldName());
  }
}

void SourceShapeLookup::Prefetch(Table& features, std::vector<int64_t> ids, TrackCancel* cancel) {
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  shapes_.reserve(ids.size());
  for (const Row& feature : features.Search({.fields = features.ShapeFieldName(), .ids = std::move(ids)})) {
    if (shapes_.size() % kFeaturesPerPoll == 0) ThrowIfCancelled(cancel);
    shapes_.emplace(feature.Id(), feature.ShapeCopy());
  }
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
