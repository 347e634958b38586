#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/ole_date.h"
#include "platform/com/ref.h"
#include "platform/framework/json.h"
#include "platform/framework/property_set.h"
#include "platform/framework/text.h"

// The inputs of a REST solve (stops, facilities, barriers and so on) as the request gives them, before the server
// loads them into an analysis class.

namespace kovu {

class Geometry;
class SpatialReference;
class Table;

/// One input member of a request. It takes one of three forms.
struct RestLocations {
  enum class Form {
    kRows,       ///< Coordinates or features: one property set per row, its shape as "Shape" or "shape".
    kRecordSet,  ///< Features that the server fetched from a URL.
    kDataLayer,  ///< Rows of a layer of the service's map, chosen by a where clause and a shape.
  };

  Form form = Form::kRows;
  std::vector<Ref<PropertySet>> rows;
  Ref<Table> record_set;
  std::wstring layer_name;
  /// Checked to be one read-only expression when it is read.
  std::wstring where_clause;
  Ref<Geometry> filter_shape;
  /// Inputs are not placed on elements that the restrictions forbid.
  bool do_not_locate_on_restricted_elements = true;
};

/// Attribute names whose texts and numbers are dates: those of the time windows of stops.
struct DateTimeFields {
  NoCaseSet names{L"BuildTime"};
  /// A date with an offset becomes the same instant in UTC; otherwise its wall-clock time is kept.
  bool utc = false;
};

/// A date of a request's text: with `utc`, a date with an offset is the same instant in UTC; otherwise the offset is
/// dropped rather than applied, and the date keeps the wall-clock time that it gives.
std::optional<OleDate> RestDateOfText(std::wstring_view text, bool utc);

/// Fetches the text, in UTF-8, that a URL serves. The host decides which hosts it reaches; a refused or failed fetch
/// throws.
using FeatureSetFetcher = std::function<std::string(std::wstring_view url, std::wstring_view token)>;

/// How inputs are read: where features given by URL come from.
struct LocationReading {
  FeatureSetFetcher fetch;
  const DateTimeFields* dates = nullptr;
};

/// The member, or nothing when the request leaves it out. Throws E_INVALIDARG or E_UNEXPECTED, with a message where
/// the input can be named, for a member that cannot be read.
std::optional<RestLocations> ReadRestLocations(const Json& request, std::wstring_view member,
                                               const LocationReading& reading);

/// "x,y;x,y,z": each point as a row of one "Shape".
RestLocations ReadRestPointList(std::wstring_view text);

/// A feature set: {"features": [{"attributes": {...}, "geometry": {...}}], "spatialReference": {...}}, or {"url"}.
/// `member` names the input in the errors of one given by URL.
RestLocations ReadRestFeatureSet(const Json& object, const LocationReading& reading, std::wstring_view member);

/// {"type": "layer", "layerName", "where", "geometry", "inSR"}.
RestLocations ReadRestDataLayer(const Json& object);

}  // namespace kovu
