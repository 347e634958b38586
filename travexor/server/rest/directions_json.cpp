/*
 * Writes street directions as the JSON of a REST answer and reads the header of compressed
 * geometry texts. RestDirections goes through the routes, each route through its directions, and
 * each direction through its texts and events. The flags in the first direction's geometry decide
 * for the whole route whether Z and M are announced and whether Z is cut out of every geometry.
 * Most getters are called unchecked on variables that already hold a default, so a value that
 * cannot be read does not stop the answer.
 */
#include "travexor/server/rest/directions_json.h"

#include <cmath>
#include <optional>

#include "platform/com/error.h"
#include "platform/framework/arrays.h"
#include "platform/geometry/geometry_json.h"
#include "travexor/interfaces/compact_street_directions.h"
#include "travexor/interfaces/server_arrays.h"

namespace kovu {
namespace {

// The one output type for which FeatureJson writes a direction's events.
constexpr int32_t kCompleteOutput = 1;

// The position is the maneuver's number, so the order must not change and a new name goes at the
// end. Number 5, for example, gives kovuDMTTurnLeft.
constexpr std::wstring_view kManeuverNames[] = {
    L"kovuDMTUnknown",       L"kovuDMTStop",           L"kovuDMTStraight",      L"kovuDMTBearLeft",
    L"kovuDMTBearRight",     L"kovuDMTTurnLeft",       L"kovuDMTTurnRight",     L"kovuDMTSharpLeft",
    L"kovuDMTSharpRight",    L"kovuDMTUTurn",          L"kovuDMTFerry",         L"kovuDMTRoundabout",
    L"kovuDMTHighwayMerge",  L"kovuDMTHighwayExit",    L"kovuDMTHighwayChange", L"kovuDMTForkCenter",
    L"kovuDMTForkLeft",      L"kovuDMTForkRight",      L"kovuDMTDepart",        L"kovuDMTTripItem",
    L"kovuDMTEndOfFerry",    L"kovuDMTRampRight",      L"kovuDMTRampLeft",      L"kovuDMTTurnLeftRight",
    L"kovuDMTTurnRightLeft", L"kovuDMTTurnRightRight", L"kovuDMTTurnLeftLeft",
};

// Indexed by the string type's number in the same way: 3 gives kovuDSTLength, and 18, one past the
// last, gives an empty name.
constexpr std::wstring_view kStringTypeNames[] = {
    L"kovuDSTGeneral",
    L"kovuDSTDepart",
    L"kovuDSTArrive",
    L"kovuDSTLength",
    L"kovuDSTTime",
    L"kovuDSTSummary",
    L"kovuDSTTimeWindow",
    L"kovuDSTViolationTime",
    L"kovuDSTWaitTime",
    L"kovuDSTServiceTime",
    L"kovuDSTEstimatedArrivalTime",
    L"kovuDSTCumulativeLength",
    L"kovuDSTStreetName",
    L"kovuDSTAltName",
    L"kovuDSTBranch",
    L"kovuDSTToward",
    L"kovuDSTCrossStreet",
    L"kovuDSTExit",
};

template <size_t Count>
std::wstring_view NameOf(const std::wstring_view (&names)[Count], int32_t number) {
  // The test for a negative number comes before the cast, which would turn it into a huge index.
  return number >= 0 && static_cast<size_t>(number) < Count ? names[number] : std::wstring_view();
}

/// A token of a compressed geometry: a sign and base-32 digits.
struct Token {
  int64_t value = 0;
  // The index just past the last digit, where the next token or a bar begins.
  size_t end = 0;
};

// Digits run from 0 to 9 and then from a to v, lower case only. In "+1g-3" the token at 0 has the
// value 1 * 32 + 16 = 48 and ends at 3, and the one read from there is -3. A missing sign, a sign
// without digits or a foreign character gives nothing.
std::optional<Token> ReadToken(std::wstring_view text, size_t start) {
  if (start >= text.size() || (text[start] != L'+' && text[start] != L'-')) return std::nullopt;
  Token token{0, start + 1};
  while (token.end < text.size() && text[token.end] != L'+' && text[token.end] != L'-' && text[token.end] != L'|') {
    const wchar_t c = text[token.end];
    int digit = -1;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    if (c >= L'a' && c <= L'v') digit = c - L'a' + 10;
    if (digit < 0) return std::nullopt;
    token.value = token.value * 32 + digit;
    ++token.end;
  }
  if (token.end == start + 1) return std::nullopt;
  if (text[start] == L'-') token.value = -token.value;
  return token;
}

/// The end of the three header tokens and the flags, for the extended form; nothing for the plain form.
std::optional<Token> ExtendedHeader(std::wstring_view text) {
  const std::optional<Token> first = ReadToken(text, 0);
  // A first token of zero marks the extended form. Anything else counts as plain, even text that
  // holds no token at all, so only a text that starts as extended can throw.
  if (!first || first->value != 0) return std::nullopt;
  const std::optional<Token> version = ReadToken(text, first->end);
  const std::optional<Token> flags = version ? ReadToken(text, version->end) : std::nullopt;
  if (!flags) throw HrException(E_INVALIDARG, L"A compressed geometry has a malformed header.");
  return flags;
}

Json Texts(IDirectionTexts& texts) {
  Json strings = Json::Array();
  int32_t count = 0;
  texts.get_StringCount(&count);
  for (int32_t i = 0; i < count; ++i) {
    // Declared inside the loop, so a string that cannot be read comes out empty with type 0,
    // kovuDSTGeneral, and does not repeat the one before.
    std::wstring text;
    DirectionsStringType type{};
    texts.get_String(i, &text);
    texts.get_StringType(i, &type);
    strings.Add(
        Json::Object().Set(L"string", text).Set(L"stringType", NameOf(kStringTypeNames, static_cast<int32_t>(type))));
  }
  return strings;
}

int64_t JsonDate(OleDate date) { return date.ToUnixMilliseconds(); }

double UtcOffsetOf(IUnknown& step) {
  double offset = 0;
  // The offset is in days. A step without the interface, or one whose call fails, counts as offset
  // 0, which makes the UTC time equal to the ETA.
  if (const auto impl = As<IDirectionStepImpl>(&step); impl && Failed(impl->get_UTCOffset(&offset))) offset = 0;
  return offset;
}

/// The UTC time of a step's ETA, which is that ETA's own milliseconds less the offset's: a difference taken in days
/// would now and then round to a millisecond other than the ETA's.
int64_t JsonUtcDate(OleDate eta, IUnknown& step) {
  constexpr double kMillisecondsPerDay = 86'400'000;
  // An offset of -8 hours is -1/3 of a day. The product is rounded to -28,800,000 milliseconds,
  // and subtracting it puts the UTC time 8 hours after the ETA.
  return JsonDate(eta) - std::llround(UtcOffsetOf(step) * kMillisecondsPerDay);
}

Json EventJson(IUnknown& item) {
  Json json = Json::Object();
  const auto event = As<IRZStreetDirectionEvent>(&item);
  // An item that is no direction event becomes an empty object, as a null one does in FeatureJson,
  // so the events keep their positions in the list.
  if (!event) return json;
  OleDate eta;
  event->get_ETA(&eta);
  json.Set(L"ETA", JsonDate(eta)).Set(L"arriveTimeUTC", JsonUtcDate(eta, item));
  Ref<Geometry> point;
  if (event->get_Point(&point) == S_OK && point) json.Set(L"point", GeometryToJson(*point));
  if (Json strings = Texts(*event); !strings.empty()) json.Set(L"strings", std::move(strings));
  return json;
}

Json FeatureJson(IRZCompactStreetDirection& direction, int32_t output_type, bool strip_z) {
  double length = 0;
  double time = 0;
  std::wstring text;
  std::wstring geometry;
  OleDate eta;
  direction.get_Length(&length);
  direction.get_Time(&time);
  direction.get_Text(&text);
  direction.get_ETA(&eta);
  direction.get_CompressedGeometry(&geometry);
  // Starts at 0, so a direction without the maneuver interface is written as kovuDMTUnknown.
  DirectionsManeuverType maneuver{};
  if (const auto turn = As<IDirectionManeuver>(&direction)) turn->get_ManeuverType(&maneuver);
  Json attributes = Json::Object();
  attributes.Set(L"length", length).Set(L"time", time).Set(L"text", text).Set(L"ETA", JsonDate(eta));
  attributes.Set(L"arriveTimeUTC", JsonUtcDate(eta, direction));
  attributes.Set(L"maneuverType", NameOf(kManeuverNames, static_cast<int32_t>(maneuver)));
  Json feature = Json::Object();
  feature.Set(L"attributes", std::move(attributes));
  feature.Set(L"compressedGeometry", strip_z ? CompressedGeometryWithoutZ(geometry) : geometry);
  if (const auto texts = As<IDirectionTexts>(&direction)) {
    if (Json strings = Texts(*texts); !strings.empty()) feature.Set(L"strings", std::move(strings));
  }
  Ref<ObjectArray> events;
  if (const auto turn = As<IDirectionManeuver>(&direction)) turn->get_Events(&events);
  // An empty list is left out, as empty strings are, so a reader must expect both members to be
  // missing.
  if (output_type == kCompleteOutput && events && !events->empty()) {
    Json list = Json::Array();
    for (const Ref<IUnknown>& event : *events) list.Add(event ? EventJson(*event) : Json::Object());
    feature.Set(L"events", std::move(list));
  }
  return feature;
}

Json RouteDirectionsJson(IRZCompactStreetDirections& route, int32_t output_type, bool z_output) {
  int32_t id = 0;
  std::wstring name;
  int32_t count = 0;
  route.get_RouteID(&id);
  route.get_RouteName(&name);
  route.get_DirectionCount(&count);
  Json json = Json::Object();
  json.Set(L"routeId", id).Set(L"routeName", name);
  CompressedGeometryFlags flags;
  if (count > 0) {
    Ref<IRZCompactStreetDirection> first;
    std::wstring geometry;
    // Only the first direction is looked at, so the directions of a route are taken to share one
    // form of geometry.
    if (Succeeded(route.get_Direction(0, &first)) && first) first->get_CompressedGeometry(&geometry);
    try {
      flags = ReadCompressedGeometryFlags(geometry);
    } catch (const HrException&) {
      // A malformed header counts as neither Z nor M. The route is still written, and its
      // geometries pass through unchanged.
      flags = {};
    }
    // When the geometry has Z but the output must not, hasZ is left out here and the same two
    // values make the loop below strip Z from each feature.
    if (flags.has_z && z_output) json.Set(L"hasZ", true);
    if (flags.has_m) json.Set(L"hasM", true);
  }
  Ref<IRZCompactStreetDirectionSummary> summary;
  if (Succeeded(route.get_Summary(&summary)) && summary) {
    double length = 0;
    double time = 0;
    double drive_time = 0;
    summary->get_TotalLength(&length);
    summary->get_TotalTime(&time);
    summary->get_TotalDriveTime(&drive_time);
    Json totals = Json::Object();
    totals.Set(L"totalLength", length).Set(L"totalTime", time).Set(L"totalDriveTime", drive_time);
    Ref<Geometry> envelope;
    if (Succeeded(summary->get_Envelope(&envelope)) && envelope) {
      totals.Set(L"envelope", GeometryToJson(*envelope, {.with_spatial_reference = false}));
    }
    json.Set(L"summary", std::move(totals));
  }
  Json features = Json::Array();
  for (int32_t i = 0; i < count; ++i) {
    Ref<IRZCompactStreetDirection> direction;
    // A direction that cannot be read is dropped without a placeholder, so there may be fewer
    // features than the route's count.
    if (Failed(route.get_Direction(i, &direction)) || !direction) continue;
    features.Add(FeatureJson(*direction, output_type, flags.has_z && !z_output));
  }
  json.Set(L"features", std::move(features));
  return json;
}

}  // namespace

CompressedGeometryFlags ReadCompressedGeometryFlags(std::wstring_view text) {
  const std::optional<Token> flags = ExtendedHeader(text);
  if (!flags) return {};
  // Bit 1 stands for Z and bit 2 for M, so a flags value of 3 means both. The plain form has
  // neither.
  return {(flags->value & 1) != 0, (flags->value & 2) != 0};
}

std::wstring CompressedGeometryWithoutZ(std::wstring_view text) {
  std::optional<Token> flags;
  try {
    // Text with a malformed header is returned as it came; the error does not reach the caller.
    flags = ExtendedHeader(text);
  } catch (const HrException&) {
    return std::wstring(text);
  }
  if (!flags || (flags->value & 1) == 0) return std::wstring(text);
  const size_t first_bar = text.find(L'|');
  // With Z alone, the header goes as well as the Z part: "+0+1+1+a+b|+5" has its flags end at 6
  // and its bar at 10, which leaves "+a+b".
  if ((flags->value & 2) == 0) {
    // Z only: the plain form of the XY part.
    return std::wstring(
        text.substr(flags->end, first_bar == std::wstring_view::npos ? text.npos : first_bar - flags->end));
  }
  const size_t second_bar = first_bar == std::wstring_view::npos ? first_bar : text.find(L'|', first_bar + 1);
  // With both flags set, the Z part lies between two bars. If one is missing, the parts cannot be
  // told apart and the text stays whole.
  if (second_bar == std::wstring_view::npos) return std::wstring(text);
  // The second bar is kept, as it now leads the M part: "+0+1+3+a+b|+5|+7" becomes
  // "+0+1+3+a+b|+7".
  std::wstring without = std::wstring(text.substr(0, first_bar)) + std::wstring(text.substr(second_bar));
  // Index 5 is the flags digit when the zero and the version take one digit each, as in "+0+1+3".
  // Writing 2 there leaves only M announced, to match the parts that remain.
  if (without.size() > 5) without[5] = L'2';
  return without;
}

Json RestDirections(IRZCompactStreetDirectionsArray& directions, int32_t output_type, bool z_output) {
  Json routes = Json::Array();
  int32_t count = 0;
  directions.get_Count(&count);
  for (int32_t i = 0; i < count; ++i) {
    Ref<IRZCompactStreetDirections> route;
    // A route that cannot be read is skipped, so a route's place in the result may differ from its
    // index in the input; its routeId tells which one it is.
    if (Succeeded(directions.get_Element(i, &route)) && route) {
      routes.Add(RouteDirectionsJson(*route, output_type, z_output));
    }
  }
  return routes;
}

}  // namespace kovu
