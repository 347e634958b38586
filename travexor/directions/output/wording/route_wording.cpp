/*
 * Picks the texts for a route's items, its events and its summary, and tags each with a type.
 * Small helpers each make one text and return it empty where it does not apply; AddTexts then
 * drops the empty ones, so the public methods mostly just list candidates in the order they are to
 * appear. Stop times come from DetailsOfStop, which the street, compact and row outputs share.
 * Item measures are already in output units, while times read from stop properties are converted
 * through units_ first. Clock times use 0 for "not known".
 */
#include "travexor/directions/output/wording/route_wording.h"

#include <cmath>

#include "travexor/directions/output/wording/joined_names.h"

namespace kovu::DirectionsX {
namespace {

using Type = DirectionsStringType;
using Days = DirectionsValueFormatter::Days;

/// A service time is a difference of running totals, so none at all comes out as their rounding error.
constexpr double kNoServiceMinutes = 1e-4;

// Keeps the order given and skips empty texts, so callers can pass every candidate without testing
// it first.
void AddTexts(TypedTexts& texts, std::initializer_list<TypedText> more) {
  std::ranges::copy_if(more, std::back_inserter(texts), [](const TypedText& each) { return !each.text.empty(); });
}

TypedText NameText(const name_record& name, Type type) { return {std::wstring(name.display), type}; }
TypedText JoinedNamesText(const name_list& names, Type type) { return {JoinDisplayTexts(names), type}; }
// Takes only the first of the item's names; the alternates follow through AddOtherNames.
TypedText StreetNameText(const DirectionItem& item) { return NameText(FirstName(item.names), Type::kStreetName); }

void AddOtherNames(TypedTexts& texts, const DirectionItem& item) {
  AddTexts(texts,
           {JoinedNamesText(item.alternate_names, Type::kAltName), JoinedNamesText(item.branch_names, Type::kBranch),
            JoinedNamesText(item.toward_names, Type::kToward), NameText(item.exit_name, Type::kExit),
            JoinedNamesText(item.intersecting_names, Type::kCrossStreet)});
}

// Departure and arrival get types of their own, and every other maneuver is kGeneral.
TypedText Sentence(const DirectionItem& item) {
  if (item.point_type == maneuver_code::depart) return {item.display_text, Type::kDepart};
  return {item.display_text, item.point_type == maneuver_code::arrive ? Type::kArrive : Type::kGeneral};
}

/// 0 when it is not known.
double LocalTimeAt(position junction, std::optional<double> element_properties::*time) {
  // The junction is tested first because its element is read next. The stored time is UTC, and the
  // offset, in days, moves it to the local time of that element.
  if (!junction) return 0;
  const std::optional<double>& utc = junction.element().properties.*time;
  return utc ? *utc + ElementUTCOffsetDays(junction.element()) : 0;
}

}  // namespace

// formatter_ is built from units_, so units_ must stay declared before it in the class. The route
// is held by reference and must outlive this object.
RouteWording::RouteWording(const DirectionsRunOutputs& outputs, directions_route& route)
    : route_(route),
      units_(outputs.context, route),
      formatter_(outputs.resources, outputs.context, units_.MinutesPerUnit(), outputs.messages),
      report_times_(outputs.ReportTimes()),
      offset_time_windows_(outputs.context.input_times_are_utc) {}

// The sentence goes in without the empty check, so it is the first text even when blank. A stop
// then leads with its own time and length, followed by its details and the running length; any
// other maneuver leads with the running length and a summary.
TypedTexts RouteWording::StreetDirectionTexts(const DirectionItem& item, const ItemMeasures& measures) const {
  TypedTexts texts{Sentence(item)};
  if (TellsOfStop(item)) {
    const StopDetails stop = DetailsOfStop(item, measures);
    AddTexts(texts, {TimeText(measures), LengthText(measures), StopDistanceText(measures), stop.time_window, stop.wait,
                     stop.violation, stop.service, CumulativeLengthText(measures), ArrivalTimeText(item)});
  } else {
    AddTexts(texts, {CumulativeLengthText(measures), ArrivalTimeText(item), ManeuverSummaryText(item, measures),
                     LengthText(measures), TimeText(measures)});
  }
  AddTexts(texts, {StreetNameText(item)});
  AddOtherNames(texts, item);
  return texts;
}

// Needs no branch for stops: DetailsOfStop returns empty texts for any other item, and AddTexts
// drops them.
TypedTexts RouteWording::CompactDirectionTexts(const DirectionItem& item, const ItemMeasures& measures) const {
  const StopDetails stop = DetailsOfStop(item, measures);
  TypedTexts texts;
  AddTexts(texts,
           {stop.time_window, stop.wait, stop.violation, stop.service, ArrivalTimeText(item), StreetNameText(item)});
  AddOtherNames(texts, item);
  return texts;
}

TypedTexts RouteWording::DirectionEventTexts(const DirectionItem& event) const {
  TypedTexts texts{Sentence(event)};
  AddTexts(texts, {ArrivalTimeText(event)});
  AddOtherNames(texts, event);
  return texts;
}

// Gives full phrases of type kSummary first, then bare values under their own types.
TypedTexts RouteWording::SummaryTexts(const ItemMeasures& totals) const {
  TypedTexts texts;
  const auto summarize = [&](std::wstring text) { texts.push_back({std::move(text), Type::kSummary}); };
  // Without times the route gets the travel distance phrase in place of total time and total
  // distance.
  if (report_times_) {
    summarize(formatter_.FormatTotalTime(totals.time));
    summarize(formatter_.FormatTotalDistance(totals.length));
  } else {
    summarize(formatter_.FormatTravelDistance(totals.length));
  }
  const double violation = TotalAtStops(&stop_properties::violation);
  const double wait = TotalAtStops(&stop_properties::wait);
  // The route starts with the arrival at its first junction and finishes with the departure from
  // its last, so time spent at both end stops lies inside the span.
  const double start = LocalTimeAt(route_.first_junction(), &element_properties::estimated_arrival_time);
  const double finish = LocalTimeAt(route_.last_junction(), &element_properties::estimated_depart_time);
  if (violation > 0) summarize(formatter_.FormatTotalViolationTime(violation));
  if (wait > 0) summarize(formatter_.FormatTotalWaitTime(wait));
  if (start > 0) summarize(formatter_.FormatStartTime(start));
  if (finish > 0) summarize(formatter_.FormatFinishTime(finish));

  // Over a whole route the length and the running length are the same, so one text serves both
  // types.
  const std::wstring length = formatter_.FormatLength(totals.length);
  texts.push_back({length, Type::kLength});
  if (report_times_) texts.push_back({formatter_.FormatDuration(totals.time, Days::kShown), Type::kTime});
  if (report_times_ && finish > 0) texts.push_back({FormatClockTime(finish), Type::kEstimatedArrivalTime});
  texts.push_back({length, Type::kCumulativeLength});
  return texts;
}

// Here service comes before wait and violation, unlike in the street and compact texts.
TypedTexts RouteWording::StopDetailRows(const DirectionItem& item, const ItemMeasures& measures) const {
  const StopDetails stop = DetailsOfStop(item, measures);
  TypedTexts rows;
  AddTexts(rows, {stop.time_window, stop.service, stop.wait, stop.violation});
  return rows;
}

// Uses no measures and no formatter, which lets it be static. The sentence passes through AddTexts
// here, so an event without one gets no row for it.
TypedTexts RouteWording::EventDetailRows(const DirectionItem& event) {
  TypedTexts rows;
  AddTexts(
      rows,
      {Sentence(event), NameText(event.exit_name, Type::kExit), JoinedNamesText(event.alternate_names, Type::kAltName),
       JoinedNamesText(event.branch_names, Type::kBranch), JoinedNamesText(event.toward_names, Type::kToward),
       JoinedNamesText(event.intersecting_names, Type::kCrossStreet)});
  return rows;
}

/// A stop is told of on arrival; the first, which has none, on departure.
bool RouteWording::TellsOfStop(const DirectionItem& item) const {
  // Departures from later stops are left out, since those stops were told of on arrival. The
  // origin is recognized by comparing the element's soid with the route's origin_id.
  return item.point_type == maneuver_code::arrive ||
         (item.point_type == maneuver_code::depart && item.position.element().soid == route_.origin_id);
}

RouteWording::StopDetails RouteWording::DetailsOfStop(const DirectionItem& item, const ItemMeasures& measures) const {
  StopDetails details;
  // The returned texts already carry their types and are merely empty. is_stop() must hold before
  // stop() is read below.
  if (!report_times_ || !TellsOfStop(item) || !item.position.is_stop()) return details;
  const stop_properties& stop = item.position.element().properties.stop();
  // A window needs both ends; with only one it is not shown. The offset applies only when input
  // times are UTC, as the window is otherwise taken as it is.
  if (stop.time_window_start && stop.time_window_end) {
    const double offset = offset_time_windows_ ? ElementUTCOffsetDays(item.position.element()) : 0;
    details.time_window.text =
        formatter_.FormatStopTimeWindow(*stop.time_window_start + offset, *stop.time_window_end + offset);
  }
  const double wait = units_.ToOutputTime(stop.wait.value_or(0));
  const double violation = units_.ToOutputTime(stop.violation.value_or(0));
  // What is left of the item's time after driving is the stay, which includes any wait. With a
  // time of 15, a drive time of 0 and a wait of 5, the stay is 15 and the service 10. When there
  // is no stay the wait is not subtracted, so it can't turn the service negative.
  const double stay = measures.time - measures.drive_time;
  const double service = stay > 0 ? stay - wait : stay;
  if (wait != 0) details.wait.text = formatter_.FormatStopWaitTime(wait);
  if (violation != 0) details.violation.text = formatter_.FormatStopViolationTime(violation);
  // Compared in minutes whatever the output unit is. In hours, a leftover of 0.000001 is 0.00006
  // minutes, below the limit, and is not shown.
  if (std::abs(service) * units_.MinutesPerUnit() > kNoServiceMinutes) {
    details.service.text = formatter_.FormatStopStayTime(service);
  }
  return details;
}

// Days are folded into hours here, while the route's total time shows them.
TypedText RouteWording::TimeText(const ItemMeasures& measures) const {
  if (!report_times_ || measures.time == 0) return {};
  return {formatter_.FormatDuration(measures.time, Days::kAsHours), Type::kTime};
}

TypedText RouteWording::LengthText(const ItemMeasures& measures) const {
  if (measures.length == 0) return {};
  return {formatter_.FormatLength(measures.length), Type::kLength};
}

TypedText RouteWording::StopDistanceText(const ItemMeasures& measures) const {
  if (measures.length == 0) return {};
  return {formatter_.FormatStopDistance(measures.length), Type::kSummary};
}

// Never empty, unlike the other measures. Zero needs its own call because FormatLength raises a
// length to its smallest shown value and would not print 0.
TypedText RouteWording::CumulativeLengthText(const ItemMeasures& measures) const {
  const double length = measures.cumulative_length;
  return {length == 0 ? formatter_.FormatZeroLength() : formatter_.FormatLength(length), Type::kCumulativeLength};
}

// An arrival_time of 0 means none is known; it is tested before the change to local time, which
// could make it nonzero.
TypedText RouteWording::ArrivalTimeText(const DirectionItem& item) const {
  if (!report_times_ || item.arrival_time == 0) return {};
  return {FormatClockTime(LocalArrivalTime(item)), Type::kEstimatedArrivalTime};
}

// A departure gets no summary. When times are not reported the length stands alone.
TypedText RouteWording::ManeuverSummaryText(const DirectionItem& item, const ItemMeasures& measures) const {
  if (item.point_type == maneuver_code::depart) return {};
  return {
      formatter_.FormatManeuverSummary(measures.length, report_times_ ? std::optional(measures.time) : std::nullopt),
      Type::kSummary};
}

// The member pointer picks which stop time to add up, so waits and violations share this loop. A
// stop without a value counts as 0, and the sum is converted to output units once, at the end.
double RouteWording::TotalAtStops(std::optional<double> stop_properties::*time) const {
  double total = 0;
  for (const position at : route_.junctions()) {
    if (at.is_stop()) total += (at.element().properties.stop().*time).value_or(0);
  }
  return units_.ToOutputTime(total);
}

}  // namespace kovu::DirectionsX
