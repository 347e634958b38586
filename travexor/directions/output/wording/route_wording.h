#pragma once

#include <string>
#include <vector>

#include "travexor/directions/output/item_measures.h"
#include "travexor/directions/output/run_outputs.h"
#include "travexor/directions/output/wording/value_formatter.h"
#include "travexor/interfaces/direction_parts.h"

namespace kovu::DirectionsX {

struct TypedText {
  std::wstring text;
  DirectionsStringType type;
};

using TypedTexts = std::vector<TypedText>;

/// Decides which texts the outputs show for the items of one route, and in which order.
class RouteWording {
 public:
  RouteWording(const DirectionsRunOutputs& outputs, directions_route& route);

  const OutputUnits& units() const { return units_; }

  /// The sentence, its measures and times, and its names.
  TypedTexts StreetDirectionTexts(const DirectionItem& item, const ItemMeasures& measures) const;
  /// Only times and names: a compact direction holds its sentence and measures apart.
  TypedTexts CompactDirectionTexts(const DirectionItem& item, const ItemMeasures& measures) const;
  TypedTexts DirectionEventTexts(const DirectionItem& event) const;
  TypedTexts SummaryTexts(const ItemMeasures& totals) const;

  /// The rows below the row of a maneuver, and the rows of an event.
  TypedTexts StopDetailRows(const DirectionItem& item, const ItemMeasures& measures) const;
  static TypedTexts EventDetailRows(const DirectionItem& event);

 private:
  /// Each is empty where it does not apply.
  struct StopDetails {
    TypedText time_window{{}, DirectionsStringType::kTimeWindow};
    TypedText wait{{}, DirectionsStringType::kWaitTime};
    TypedText violation{{}, DirectionsStringType::kViolationTime};
    TypedText service{{}, DirectionsStringType::kServiceTime};
  };

  bool TellsOfStop(const DirectionItem& item) const;
  StopDetails DetailsOfStop(const DirectionItem& item, const ItemMeasures& measures) const;
  TypedText TimeText(const ItemMeasures& measures) const;
  TypedText LengthText(const ItemMeasures& measures) const;
  TypedText StopDistanceText(const ItemMeasures& measures) const;
  TypedText CumulativeLengthText(const ItemMeasures& measures) const;
  TypedText ArrivalTimeText(const DirectionItem& item) const;
  TypedText ManeuverSummaryText(const DirectionItem& item, const ItemMeasures& measures) const;
  double TotalAtStops(std::optional<double> stop_properties::*time) const;

  directions_route& route_;
  OutputUnits units_;
  DirectionsValueFormatter formatter_;
  bool report_times_;
  bool offset_time_windows_;  ///< They are stored in UTC.
};

}  // namespace kovu::DirectionsX
