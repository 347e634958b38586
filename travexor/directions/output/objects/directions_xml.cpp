/*
 * Builds the XML document of a container by walking its routes, their paths, and the directions
 * and events in them. Element wraps a node and adds line breaks and indentation as children are
 * added, so the order of calls is the order in the text. RouteWriter works out once per route how
 * times are shown, and then writes the paths followed by the summary. A part of the wrong kind or
 * an unknown type throws, which abandons the whole document.
 */
#include "travexor/directions/output/objects/directions_xml.h"

#include <cmath>
#include <optional>

#include "platform/com/calls.h"
#include "platform/framework/arrays.h"
#include "platform/framework/date_text.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/framework/time_zone.h"
#include "platform/framework/xml_document.h"
#include "platform/geometry/geometry.h"

namespace kovu::DirectionsX {
namespace {

// Both by the number of the type.
constexpr std::wstring_view kManeuverNames[] = {
    L"unknown",         L"stop",
    L"straight",        L"bear_left",
    L"bear_right",      L"turn_left",
    L"turn_right",      L"sharp_left",
    L"sharp_right",     L"u_turn",
    L"ferry",           L"roundabout",
    L"highway_merge",   L"highway_exit",
    L"highway_change",  L"fork_center",
    L"fork_left",       L"fork_right",
    L"depart",          L"trip_item",
    L"end_of_ferry",    L"ramp_right",
    L"ramp_left",       L"turn_left_right",
    L"turn_right_left", L"turn_right_right",
    L"turn_left_left",  L"pedestrian_ramp",
    L"elevator",        L"escalator",
    L"stairs",          L"door_passage",
};
// The position is the number of the type, so 10 gives "eta". An entry put in the middle would
// rename all that follow it.
constexpr std::wstring_view kStyleNames[] = {
    L"normal",
    L"depart",
    L"arrive",
    L"length",
    L"time",
    L"summary",
    L"time_window",
    L"violation_time",
    L"wait_time",
    L"service_time",
    L"eta",
    L"Cumul_length",
    L"street_name",
    L"alt_street_name",
    L"branch_name",
    L"toward_name",
    L"intersected_road_name",
    L"exit_name",
};

// Maneuver type 5 gives "turn_left". Negative numbers and numbers past the end throw, so no
// element is written with a made-up name.
template <class Type>
std::wstring_view NameIn(std::span<const std::wstring_view> names, Type type) {
  const auto number = static_cast<int32_t>(type);
  if (number < 0 || number >= std::ssize(names)) {
    throw HrException(E_FAIL, Format(L"The directions hold the unknown type {}.", number));
  }
  return names[number];
}

// The result is never null, so callers dereference it without a test.
template <class T>
Ref<T> Expect(const IUnknown* object) {
  const Ref<T> wanted = As<T>(object);
  if (!wanted) throw HrException(E_FAIL, L"A part of the directions is missing or of the wrong kind.");
  return wanted;
}

/// An element that is being written. The indentation is part of the format: each child starts a line of its own.
class Element {
 public:
  // The depth counts from 0 at the root and sets how far the children and the end tag are
  // indented.
  Element(XmlNode node, int depth) : node_(node), depth_(depth) {}

  /// Names come from the data, where a control character that XML cannot hold may stray in.
  Element& Set(std::wstring_view name, std::wstring_view text) {
    node_.SetAttribute(name, WithStandInsForXml(text));
    return *this;
  }
  Element& Set(std::wstring_view name, int32_t number) { return Set(name, std::to_wstring(number)); }
  Element& Set(std::wstring_view name, double number) { return Set(name, FormatFixed(number, 6)); }

  Element Add(std::wstring_view name) {
    // The line break goes into this element ahead of the child; added later, it would stand after
    // it.
    StartLine(depth_ + 1);
    has_children_ = true;
    // The child is a separate object with its own record of children. Keep that object and call
    // Close on it, since the node itself does not know whether a child was added.
    return {node_.AddChild(name), depth_ + 1};
  }

  /// Ends a list of children. An empty list is a blank line.
  void EndList() {
    if (!has_children_) StartLine(depth_ + 1);
  }

  /// Puts the end tag on a line of its own.
  void Close() {
    // For an empty list this gives two line breaks in a row: the blank line, then the line of the
    // end tag.
    EndList();
    StartLine(depth_);
  }

 private:
  void StartLine(int depth) { node_.AddText(L'\n' + std::wstring(2 * depth, L' ')); }

  XmlNode node_;
  int depth_;
  bool has_children_ = false;
};

/// "2024-05-02T12:00:00", and "-06:00" when the step knows its offset from UTC.
std::wstring FormatDirectionsTimeText(OleDate time, IDirectionStepImpl& step) {
  // Rounded to whole seconds first, so that 12:00:00.600 becomes 12:00:01 and no fraction is left
  // to format.
  const int64_t seconds = std::llround(static_cast<double>(time.ToUnixMilliseconds()) / 1000);
  const std::wstring text = FormatIsoDate(OleDate::FromUnixMilliseconds(seconds * 1000));
  double offset = 0;
  if (Failed(step.get_UTCOffset(&offset))) return text;
  // Seconds are rounded before the division drops the rest. For -0.25 days this is 21600 seconds
  // and 360 minutes, hence "-06:00"; without the rounding, a product slightly below 21600 would be
  // cut to 359 minutes.
  const int64_t minutes = std::llround(std::abs(offset) * 24 * 60 * 60) / 60;
  return Format(L"{}{}{:02}:{:02}", text, offset < 0 ? L'-' : L'+', minutes / 60, minutes % 60);
}

void WriteEnvelopeElementXML(Element& parent, const Geometry* envelope) {
  // Unlike a point, the envelope is written even when there is none, with four zeros.
  const Envelope bounds = envelope && !envelope->IsEmpty() ? envelope->Bounds() : Envelope{0, 0, 0, 0};
  Element element = parent.Add(L"ENVELOPE");
  element.Set(L"minx", bounds.xmin).Set(L"miny", bounds.ymin).Set(L"maxx", bounds.xmax).Set(L"maxy", bounds.ymax);
}

/// Nothing for a direction without a point, such as the summary: a point at 0, 0 would be a place off Africa.
void WritePointElementXML(Element& parent, std::wstring_view name, const Geometry* point) {
  if (!point || point->IsEmpty()) return;
  const Vertex position = point->Position();
  parent.Add(L"POINT").Set(L"name", name).Set(L"x", position.x).Set(L"y", position.y);
}

// Texts keep their order, each with the name of its type as the style.
void WriteStringsElementXML(Element& parent, IDirectionTexts& texts) {
  Element list = parent.Add(L"STRINGS");
  for (int32_t i = 0, count = Get(texts, &IDirectionTexts::get_StringCount); i < count; ++i) {
    list.Add(L"STRING")
        .Set(L"style", NameIn(kStyleNames, Get(texts, &IDirectionTexts::get_StringType, i)))
        .Set(L"text", Get(texts, &IDirectionTexts::get_String, i));
  }
  list.Close();
}

/// Writes one route, whose summary decides how all of its times are shown.
class RouteWriter {
 public:
  explicit RouteWriter(IRZStreetDirections& route)
      : route_(route), summary_(Expect<IRZStreetDirection3>(Get(route, &IRZStreetDirections::get_Summary))) {
    // An arrival of 0 leaves base_date_ empty and the route gets no times. 0.5 is noon and gets
    // the current UTC day added, while 45414.5 already holds its date and gets 0 added.
    const double arrival = Get(summary_, &IRZStreetDirection2::get_EstimatedArrivalTime).days;
    // A route that was solved for a time of day alone takes place today.
    if (arrival != 0) base_date_ = arrival < 1 ? std::trunc(UtcNow().days) : 0;
  }

  void WriteRouteDirectionsXML(Element& root) const {
    Element element = root.Add(L"ROUTE");
    element.Set(L"id", Get(route_, &IRZStreetDirections::get_RouteID));
    element.Set(L"name", Get(route_, &IRZStreetDirections::get_RouteName));
    const int32_t count = Get(route_, &IRZStreetDirections::get_DirectionCount);
    // WritePath writes at least the direction it starts at, so each pass moves forward and the
    // loop ends.
    for (int32_t next = 0; next < count;) next = WritePath(element, next, count);
    // Must come before the summary is added: the summary counts as a child, and a route without
    // paths would then lose its blank line.
    element.EndList();
    WriteDirectionElementXML(element, L"summary", *summary_);
    element.Close();
  }

 private:
  Ref<IRZStreetDirection3> DirectionAt(int32_t index) const {
    return Expect<IRZStreetDirection3>(Get(route_, &IRZStreetDirections::get_Direction, index));
  }

  int32_t PathIndexAt(int32_t index) const {
    return Get(Expect<IRZStreetDirectionImpl>(DirectionAt(index)), &IRZStreetDirectionImpl::get_PathIndex);
  }

  // The index is 64 bits wide so that the caller can subtract 1 from any path index without
  // overflow. Outside the list the name is empty, so path 0 has an empty fromStop and path 1 leads
  // from stop 0 to stop 1.
  std::wstring StopName(int64_t index) const {
    const auto stops = Expect<IRZStreetDirectionsImpl>(&route_);
    if (index < 0 || index >= Get(stops, &IRZStreetDirectionsImpl::get_StopNameCount)) return {};
    return Get(stops, &IRZStreetDirectionsImpl::get_StopName, static_cast<int32_t>(index));
  }

  /// Writes the run of directions that share the path of direction `next`, and returns the index after it.
  int32_t WritePath(Element& parent, int32_t next, int32_t count) const {
    const int32_t path_index = PathIndexAt(next);
    Element path = parent.Add(L"PATH");
    path.Set(L"id", path_index)
        .Set(L"fromStop", StopName(int64_t{path_index} - 1))
        .Set(L"toStop", StopName(path_index));
    // Only neighbours are grouped. The path indexes 0, 0, 1, 0 would give three PATH elements, two
    // of them with the id 0.
    for (; next < count && PathIndexAt(next) == path_index; ++next) {
      // The ids count from 1 through the whole route and do not start again with each path.
      WriteDirectionElementXML(path, std::to_wstring(next + 1), *DirectionAt(next));
    }
    path.Close();
    return next;
  }

  // Serves the directions of a path and the summary alike, which is why the id is text.
  void WriteDirectionElementXML(Element& parent, std::wstring_view id, IRZStreetDirection3& direction) const {
    const auto read = [&](auto getter) { return Get(direction, getter); };
    Element element = parent.Add(L"DIRECTION");
    element.Set(L"id", id)
        .Set(L"distance", read(&IRZStreetDirection::get_Length))
        .Set(L"cumul_length", read(&IRZStreetDirection2::get_CumulativeLength));
    SetArrival(element, read(&IRZStreetDirection2::get_EstimatedArrivalTime), direction);
    element.Set(L"time", read(&IRZStreetDirection::get_Time))
        .Set(L"drivetime", read(&IRZStreetDirection::get_DriveTime))
        .Set(L"turn_angle", read(&IDirectionManeuver::get_TurnAngle))
        .Set(L"depart_bearing", read(&IDirectionManeuver::get_DepartBearing))
        .Set(L"general_bearing", read(&IDirectionManeuver::get_GeneralBearing))
        .Set(L"maneuvertype", NameIn(kManeuverNames, read(&IDirectionManeuver::get_ManeuverType)));
    WriteEnvelopeElementXML(element, read(&IRZStreetDirection::get_Envelope));
    WritePointElementXML(element, L"maneuver", read(&IRZStreetDirection::get_ManeuverPoint));
    WriteStringsElementXML(element, direction);
    // Without an array there is no EVENTS element, whereas an empty array gives one with a blank
    // line in it.
    if (const Ref<ObjectArray> events = read(&IDirectionManeuver::get_Events)) WriteEventsElementXML(element, *events);
    element.Close();
  }

  void WriteEventsElementXML(Element& parent, const ObjectArray& events) const {
    Element list = parent.Add(L"EVENTS");
    for (int32_t i = 0; i < std::ssize(events); ++i) {
      const auto event = Expect<IRZStreetDirectionEvent>(events[i]);
      Element element = list.Add(L"EVENT");
      // Events count from 0, unlike the ids of directions.
      element.Set(L"index", i);
      SetArrival(element, Get(event, &IRZStreetDirectionEvent::get_ETA), *event);
      WritePointElementXML(element, L"point", Get(event, &IRZStreetDirectionEvent::get_Point));
      WriteStringsElementXML(element, *event);
      element.Close();
    }
    list.Close();
  }

  void SetArrival(Element& element, OleDate arrival, const IUnknown& owner) const {
    const auto step = As<IDirectionStepImpl>(&owner);
    // The attribute is left out when the route has no times or when the owner cannot tell its
    // offset. The base date is added here, so the getters' values are passed in as they are.
    if (base_date_ && step) element.Set(L"eta", FormatDirectionsTimeText({arrival.days + *base_date_}, *step));
  }

  // A plain reference: the caller must keep the route alive for as long as the writer is used.
  IRZStreetDirections& route_;
  Ref<IRZStreetDirection3> summary_;
  /// The days to add to each time; none for a route without times.
  std::optional<double> base_date_;
};

}  // namespace

std::wstring BuildDirectionsXMLDocument(IRZStreetDirectionsContainer& container) {
  const XmlDocument document(L"RZ:DIRECTIONS");
  Element root(document.Root(), 0);
  // The prefix and the default namespace are bound to the same name, so the unprefixed elements
  // belong to the namespace of the root.
  root.Set(L"version", L"1.0").Set(L"xmlns:RZ", kDirectionsXmlNamespace).Set(L"xmlns", kDirectionsXmlNamespace);
  for (int32_t i = 0, count = Get(container, &IRZStreetDirectionsContainer::get_RouteDirectionsCount); i < count; ++i) {
    // Kept to one statement because the fetched route is a temporary that lives until its end, and
    // the writer only refers to it.
    RouteWriter(*Get(container, &IRZStreetDirectionsContainer::get_RouteDirections, i)).WriteRouteDirectionsXML(root);
    // Each route ends its own line, which leaves a blank one before the next.
    root.Close();
  }
  // The declaration names no encoding, which XML readers take as UTF-8, the form that
  // SaveXMLDocument writes.
  return L"<?xml version=\"1.0\"?>\n" + document.ToString() + L'\n';
}

}  // namespace kovu::DirectionsX
