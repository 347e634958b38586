#pragma once

#include "travexor/directions/output/custom/element_bases.h"

// What hangs on a junction or an edge of a lent route: turns, side streets and landmarks.
namespace kovu::DirectionsX {

class RZTurnElement final : public Implements<TraveledElement, IRZTurnElement> {
 public:
  static constexpr ClassInfo kClass{Guid("{9BAADB9E-C7BD-4DEF-B4C5-166D9F946D50}"), L"RZTurnElement",
                                    ErrorSource::kNone};

  RZTurnElement(RouteEntry junction, size_t index) : Implements(std::move(junction)), index_(index) {}

  const turn_element& turn() const { return At().junction().turns[index_]; }

 private:
  TravelFacts Facts() const override { return {element_type::turn, turn(), turn().row_id, turn().restrictions}; }

  size_t index_;
};

Ref<ObjectArray> CreateTurnElements(const RouteEntry& junction);
Ref<ObjectArray> CreateAdjacentEdges(const RouteEntry& junction);
/// Reads the landmark's name, if no recognizer has.
Ref<IRZReferenceLandmark> CreateReferenceLandmark(const RouteEntry& element, landmark_item landmark);
Ref<ObjectArray> CreateSpatialLandmarks(const RouteEntry& element);

}  // namespace kovu::DirectionsX
