#pragma once

#include "platform/framework/json_writer.h"
#include "platform/store/catalog.h"
#include "tests/support/solving/analysis.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/street_directions.h"

namespace kovu::test {

/// An analysis that keeps what directions need, and has them told in meters.
Analysis RouteAnalysis(NetworkDataset* network, SolvePath path = SolvePath::kEngine);
Analysis ClosestFacilityAnalysis(NetworkDataset* network, TravelDirection direction,
                                 SolvePath path = SolvePath::kEngine);

/// Every output of one directions run.
struct WrittenDirections {
  /// Solves the analysis first.
  explicit WrittenDirections(Analysis& analysis, PropertySet* options = nullptr, bool report_times = true);

  /// The rows of "DirectionPoints", "DirectionLines" or "Directions".
  std::vector<Ref<Row>> Rows(std::wstring_view table, std::wstring where = {}) const;
  /// A field of those rows as text; null is empty.
  std::vector<std::string> Column(std::wstring_view table, std::wstring_view field, std::wstring where = {}) const;
  std::vector<Ref<IRZStreetDirection3>> Street(int32_t route = 0) const;
  std::vector<Ref<IRZCompactStreetDirection2>> Compact(int32_t route = 0) const;
  Ref<IRZStreetDirection> Summary(int32_t route = 0) const;
  Ref<IRZCompactStreetDirectionSummary> CompactSummary(int32_t route = 0) const;

  Ref<Workspace> workspace = CreateMemoryWorkspace();
  Json points_json;
  Json lines_json;
  Ref<IRZStreetDirectionsContainer> street;
  Ref<IRZCompactStreetDirectionsContainer> compact;
};

/// Each as its type's number, a space and the text.
std::vector<std::string> TypedTextsOf(IDirectionTexts* step);

}  // namespace kovu::test
