/*
 * Turns one input member of a REST request into a RestLocations in one of its three forms.
 * ReadRestLocations chooses the reader: text goes to the point list, an object goes by its "type"
 * to the feature set or layer reader. Features given inline become one property set per row, while
 * those behind a "url" are fetched through the callback in LocationReading and kept as a record
 * set. A malformed point, or a geometry object that makes no shape, throws HrException, so no
 * shortened list is returned.
 */
#include "travexor/server/rest/input_locations.h"

#include "platform/com/error.h"
#include "platform/framework/date_text.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/number_text.h"
#include "platform/geometry/geometry_json.h"
#include "platform/geoprocessing/gp_server.h"
#include "platform/store/sql_query.h"
#include "travexor/server/rest/messages.h"

namespace kovu {
namespace {

/// The shape members that a geometry may have, in the order in which they are tried.
constexpr std::wstring_view kShapeMembers[] = {L"x", L"paths", L"rings", L"curvePaths", L"curveRings"};

// Tests only which members are present and leaves their values to GeometryFromJson. "x" counts
// only together with "y", so {"x": 1} is refused, while one path or ring member is enough on its
// own.
bool LooksLikeShape(const Json& geometry) {
  for (const std::wstring_view member : kShapeMembers) {
    if (geometry.Has(member) && (member != L"x" || geometry.Has(L"y"))) return true;
  }
  return false;
}

// Null is tested first, so it stays null in a date field too. Nested objects and arrays are kept
// as their JSON text. A date field's text that does not parse raises no error: it falls through to
// the plain conversion at the end.
Variant AttributeValue(std::wstring_view name, const Json& value, const DateTimeFields* dates) {
  if (value.IsNull()) return Variant::Null();
  if (value.IsObject() || value.IsArray()) return Variant(value.ToString());
  const bool is_date = dates && dates->names.contains(std::wstring(name));
  if (is_date && value.IsString()) {
    if (const std::optional<OleDate> date = RestDateOfText(value.AsString(), dates->utc)) return Variant(*date);
  }
  // Whole numbers in a date field count milliseconds from the Unix epoch, so 86400000 is one day
  // after it.
  if (is_date && value.IsInteger()) return Variant(OleDate::FromUnixMilliseconds(value.AsInt64()));
  return VariantFromJson(value);
}

// Both ways to fail give the same message, which quotes the geometry's JSON; the parser's own
// reason is dropped.
Ref<Geometry> ShapeOf(const Json& geometry, const Ref<SpatialReference>& reference) {
  const auto refuse = [&] {
    return HrException(E_INVALIDARG, Format(L"The geometry {} is no point, polyline or polygon.", geometry.ToString()));
  };
  if (!LooksLikeShape(geometry)) throw refuse();
  try {
    return GeometryFromJson(geometry, reference);
  } catch (const HrException&) {
    throw refuse();
  }
}

// The fetcher is called outside both try blocks, so its own errors reach the caller unchanged. The
// rows stay empty and reading.dates is not applied here: the result is in record_set alone.
RestLocations FetchedFeatureSet(const Json& object, const LocationReading& reading, std::wstring_view member) {
  // Calling an empty std::function would throw std::bad_function_call, which is no HrException.
  if (!reading.fetch) NotAvailable(L"inputs given by URL");
  const std::string text = reading.fetch(object.Get<std::wstring>(L"url"), object.Get<std::wstring>(L"token"));
  Json served;
  try {
    served = Json::ParseUtf8(text);
  } catch (const HrException& error) {
    // The parser's place and reason alone would read as a fault of the request's own text.
    throw HrException(E_INVALIDARG, Format(L"The input \"{}\" that its URL served cannot be read: {}", member,
                                           error.GetErrorDescription()));
  }
  RestLocations locations;
  locations.form = RestLocations::Form::kRecordSet;
  try {
    locations.record_set = gp::RecordSetFromJson(served);
  } catch (const HrException& error) {
    // Empty input would let barriers vanish without a word. The served set is read as a record set, which needs more
    // than one given in the request does, so the reason is passed on.
    throw HrException(E_INVALIDARG, Format(L"The input URL answered no feature set that can be read: {}",
                                           error.GetErrorDescription()));
  }
  return locations;
}

}  // namespace

std::optional<OleDate> RestDateOfText(std::wstring_view text, bool utc) {
  if (utc) return ParseIsoDate(text);
  // The wall-clock time: the offset is dropped rather than applied.
  std::wstring_view clock = text;
  const size_t time = clock.find(L'T');
  if (time != std::wstring_view::npos) {
    // The search starts at the "T" because the hyphens of the date would match too. A time part
    // "T08:30:00-07:00" is cut to "T08:30:00"; text without a "T" is parsed whole.
    const size_t offset = clock.find_first_of(L"Z+-", time);
    if (offset != std::wstring_view::npos) clock = clock.substr(0, offset);
  }
  return ParseIsoDate(clock);
}

// "1,2;3,4,5" gives two rows, the second with z = 5. A point of one number or of four is refused,
// and the message quotes the whole list rather than the point.
RestLocations ReadRestPointList(std::wstring_view text) {
  RestLocations locations;
  for (const std::wstring& point : Split(text, L';')) {
    std::vector<double> coordinates;
    for (const std::wstring& part : Split(point, L',')) {
      const std::optional<double> number = ParseDouble(Trim(part));
      if (!number) throw HrException(E_INVALIDARG, Message::InvalidInputCoordinates(text));
      coordinates.push_back(*number);
    }
    if (coordinates.size() < 2 || coordinates.size() > 3) {
      throw HrException(E_INVALIDARG, Message::InvalidInputCoordinates(text));
    }
    Vertex position{coordinates[0], coordinates[1]};
    if (coordinates.size() == 3) position.z = coordinates[2];
    locations.rows.push_back(PropertySet::Of({{L"Shape", Variant(MakePoint(position))}}));
  }
  return locations;
}

// A "url" takes precedence: "features" in the same object is then not looked at.
RestLocations ReadRestFeatureSet(const Json& object, const LocationReading& reading, std::wstring_view member) {
  RestLocations locations;
  if (object.Has(L"url")) {
    locations = FetchedFeatureSet(object, reading, member);
  } else {
    const Json& features = object[L"features"];
    if (!features.IsArray()) throw HrException(E_INVALIDARG, Message::InvalidFeaturesJson);
    const Ref<SpatialReference> reference = SpatialReferenceFromJson(object[L"spatialReference"]);
    // Counted from 1 and raised only after the check, so a bad first feature is reported as
    // feature 1.
    for (size_t number = 1; const Json& feature : features.items()) {
      if (!feature.IsObject()) {
        throw HrException(E_UNEXPECTED, Format(L"Feature {} of the input is no JSON object.", number));
      }
      ++number;
      Ref<PropertySet> row = Make<PropertySet>();
      for (const auto& [name, value] : feature[L"attributes"].members()) {
        row->SetProperty(name, AttributeValue(name, value, reading.dates));
      }
      // Set after the attributes, so the geometry is the last to write "shape". A feature without
      // a geometry object still becomes a row.
      if (const Json& geometry = feature[L"geometry"]; geometry.IsObject()) {
        row->SetProperty(L"shape", Variant(ShapeOf(geometry, reference)));
      }
      locations.rows.push_back(std::move(row));
    }
  }
  // This must follow both branches, because the assignment from FetchedFeatureSet replaces the
  // whole object. The flag is read from the request, not from the served text.
  locations.do_not_locate_on_restricted_elements = object.Get(L"doNotLocateOnRestrictedElements", true);
  return locations;
}

RestLocations ReadRestDataLayer(const Json& object) {
  RestLocations locations;
  locations.form = RestLocations::Form::kDataLayer;
  locations.do_not_locate_on_restricted_elements = object.Get(L"doNotLocateOnRestrictedElements", true);
  locations.layer_name = object.Get<std::wstring>(L"layerName");
  if (locations.layer_name.empty()) {
    throw HrException(E_UNEXPECTED, L"An input of the type \"layer\" names its layer in \"layerName\".");
  }
  locations.where_clause = object.Get<std::wstring>(L"where");
  // Only one read-only expression reaches the layer.
  if (!locations.where_clause.empty()) {
    try {
      // The temporary exists only for its constructor, which throws on a clause that it does not
      // accept; the clause itself is kept as text.
      SqlQuery{locations.where_clause};
    } catch (const HrException& error) {
      throw HrException(E_INVALIDARG, Format(L"The layer \"{}\" cannot be read: {}", locations.layer_name,
                                             error.GetErrorDescription()));
    }
  }
  if (const Json& geometry = object[L"geometry"]; geometry.IsObject()) {
    locations.filter_shape = ShapeOf(geometry, SpatialReferenceFromJson(object[L"inSR"]));
  }
  return locations;
}

// Empty text and values that are neither text nor object count as left out. An empty object
// instead gives a RestLocations without rows, so the caller can tell the two apart.
std::optional<RestLocations> ReadRestLocations(const Json& request, std::wstring_view member,
                                               const LocationReading& reading) {
  const Json& value = request[member];
  if (value.IsString()) {
    if (!value.AsString().empty()) return ReadRestPointList(value.AsString());
    return std::nullopt;
  }
  if (!value.IsObject()) return std::nullopt;
  // Must come before the type is read: without a type, {} would go to ReadRestFeatureSet and be
  // refused for its missing "features" array.
  if (value.empty()) return RestLocations{};
  const std::wstring type = value.Get<std::wstring>(L"type");
  if (type.empty() || EqualsNoCase(type, L"features")) return ReadRestFeatureSet(value, reading, member);
  if (EqualsNoCase(type, L"layer")) return ReadRestDataLayer(value);
  throw HrException(E_UNEXPECTED,
                    Format(L"The input \"{}\" has the type \"{}\"; an input is of the type \"features\" or "
                           L"\"layer\".",
                           member, type));
}

}  // namespace kovu
