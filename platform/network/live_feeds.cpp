#include "platform/network/live_feeds.h"

#include <algorithm>

#include "platform/framework/json.h"
#include "platform/network/graph.h"

namespace kovu {
namespace {

/// A location covers at least this share of a line before the line takes its speed.
constexpr double kShareThatTakesTheSpeed = 0.5;

/// The arc of a covered line, or kNoIndex for a key that names no edge of this graph.
Arc ArcOfLine(const Graph& graph, int64_t line_key) {
  const auto [edge_id, against] = EdgeOfLineKey(line_key);
  if (line_key < 1 || edge_id > graph.EdgeCount()) return kNoIndex;
  return graph.ArcOf(static_cast<EdgeIndex>(edge_id - 1), against);
}

/// The section whose stretch holds `meters` from the start of the location: the one that begins last at or before
/// them, or before every offset the one of the smallest. A feed may list the sections in any order; of two at one
/// offset the later counts.
const FeedSection* SectionAt(const FeedSlice& slice, double meters) {
  const FeedSection* found = nullptr;
  for (const FeedSection& section : slice.sections) {
    if (!found) {
      found = &section;
      continue;
    }
    const bool holds = section.offset_meters <= meters;
    if (holds != (found->offset_meters <= meters)) {
      if (holds) found = &section;
    } else if (holds ? section.offset_meters >= found->offset_meters : section.offset_meters <= found->offset_meters) {
      found = &section;
    }
  }
  return found;
}

}  // namespace

std::wstring LiveFeedDistanceAttribute(std::wstring_view settings) {
  const std::optional<Json> json = Json::TryParse(settings);
  if (!json || !json->IsObject()) return {};
  const Json* mapping = json->Find(L"attributeMapping");
  const Json* distance = mapping && mapping->IsObject() ? mapping->Find(L"distanceCost") : nullptr;
  return distance && distance->IsString() ? distance->AsString() : std::wstring();
}

std::shared_ptr<const FeedArcs> MapFeedsToArcs(const Graph& graph, const LiveFeedContent& content,
                                               const std::unordered_map<std::string, std::vector<CoveredLine>>& cache) {
  std::vector<std::vector<FeedArcs::Piece>> of_arc(graph.ArcCount());
  for (const FeedClosure& closure : content.closures) {
    const auto lines = cache.find(closure.openlr);
    if (lines == cache.end()) continue;
    for (const CoveredLine& line : lines->second) {
      const Arc arc = ArcOfLine(graph, line.line_key);
      if (arc != kNoIndex && line.end_fraction > line.start_fraction)
        of_arc[arc].push_back({closure.begin, closure.end, 0, true});
    }
  }
  for (const FeedLocationSpeeds& location : content.speeds) {
    const auto lines = cache.find(location.openlr);
    if (lines == cache.end()) continue;
    double meters = 0;  // from the start of the location to the start of the line's covered stretch
    for (const CoveredLine& line : lines->second) {
      const Arc arc = ArcOfLine(graph, line.line_key);
      const double middle = meters + line.length_meters / 2.0;
      meters += line.length_meters;
      if (arc == kNoIndex || line.end_fraction - line.start_fraction < kShareThatTakesTheSpeed) continue;
      for (const FeedSlice& slice : location.slices) {
        if (const FeedSection* section = SectionAt(slice, middle))
          of_arc[arc].push_back({slice.begin, slice.end, section->kilometers_per_hour, false});
      }
    }
  }
  auto feeds = std::make_shared<FeedArcs>();
  feeds->first_piece.reserve(of_arc.size() + 1);
  for (std::vector<FeedArcs::Piece>& pieces : of_arc) {
    feeds->first_piece.push_back(static_cast<uint32_t>(feeds->pieces.size()));
    std::ranges::stable_sort(pieces, {}, &FeedArcs::Piece::begin);
    feeds->pieces.insert(feeds->pieces.end(), pieces.begin(), pieces.end());
  }
  feeds->first_piece.push_back(static_cast<uint32_t>(feeds->pieces.size()));
  return feeds;
}

}  // namespace kovu
