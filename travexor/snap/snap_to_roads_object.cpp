/*
 * Collects the settings, road property definitions and points of a snapping job and runs it
 * against a network. Initialize comes first, since SetRoadProperties and a solve fail without a
 * network, and a solve needs at least two loaded points. Setters wrapped in Refusing report
 * failures as refused settings, whereas Translating derives the kind from the error code. Solve
 * gathers everything into a builder, which moves into the returned result.
 */
#include "travexor/snap/snap_to_roads_object.h"

#include <cmath>
#include <limits>

#include "platform/com/utf8.h"
#include "platform/framework/json.h"
#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/geometry/geodesic.h"
#include "platform/network/travel_mode.h"
#include "travexor/snap/match_driver.h"
#include "travexor/snap/messages.h"
#include "travexor/snap/road_property_values.h"
#include "travexor/snap/snap_metrics.h"
#include "travexor/snap/snap_result_object.h"

namespace kovu {
namespace {

std::string DescriptionOf(const HrException& failure) {
  std::wstring text = failure.GetErrorDescription();
  return text.empty() ? std::string(failure.what()) : ToUtf8(text);
}

/// The body of a setting: whatever fails is a refused value.
template <class Body>
auto Refusing(Body&& body) {
  try {
    return body();
  } catch (const HrException& failure) {
    throw SnapToRoadsError(SnapToRoadsErrorKind::kRefusedSetting, DescriptionOf(failure));
  } catch (const SnapToRoadsError&) {
    throw;
  } catch (const std::exception& failure) {
    throw SnapToRoadsError(SnapToRoadsErrorKind::kRefusedSetting, failure.what());
  }
}

/// The body of an operation whose failure's kind follows from its code.
template <class Body>
auto Translating(Body&& body) {
  try {
    return body();
  } catch (const HrException& failure) {
    throw SnapToRoadsError(failure.Code(), DescriptionOf(failure));
  } catch (const SnapToRoadsError&) {
    throw;
  } catch (const std::exception& failure) {
    throw SnapToRoadsError(SnapToRoadsErrorKind::kOther, failure.what());
  }
}

/// A setting's value as a number: a JSON number, or a text that spells a finite one ("nan" and "inf" are no numbers
/// to a setting).
std::optional<double> NumberOf(const Json& value) {
  if (value.IsNumber()) return value.AsDouble();
  if (!value.IsString()) return {};
  const std::optional<double> number = ParseDouble(value.AsString());
  if (!number || !std::isfinite(*number)) return {};
  return number;
}

/// A setting's value as a 32-bit integer, rounded as a conversion to an integer rounds; none beyond that range.
std::optional<int32_t> IntegerOf(const Json& value) {
  const std::optional<double> number = NumberOf(value);
  if (!number) return {};
  // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
  const double rounded = std::nearbyint(*number);
  // The range is checked before the cast, because converting an out-of-range double to int32_t is
  // undefined behaviour.
  if (rounded < std::numeric_limits<int32_t>::min() || rounded > std::numeric_limits<int32_t>::max()) return {};
  return static_cast<int32_t>(rounded);
}

}  // namespace

void GPRZSnapToRoads::Initialize(NetworkDataset* network, PropertySet* environment) {
  Refusing([&] {
    if (!network) throw HrException(E_INVALIDARG);
    // The engine goes first: if it throws, the members below keep their former values.
    engine_.Initialize(network);
    network_ = network;
    environment_ = environment;
  });
}

Ref<TravelMode> GPRZSnapToRoads::GetTravelMode() const {
  const TravelModeSettings* mode = engine_.travel_mode();
  // Makes a new object on every call and gives null while the engine has no mode.
  return mode ? Make<TravelMode>(*mode) : nullptr;
}

void GPRZSnapToRoads::SetTravelModeText(std::wstring_view text) {
  Refusing([&] { engine_.SetTravelModeText(text); });
}

void GPRZSnapToRoads::SetTravelMode(TravelMode* travel_mode) {
  Refusing([&] {
    if (!travel_mode) throw HrException(E_INVALIDARG);
    engine_.SetTravelMode(travel_mode->settings());
  });
}

void GPRZSnapToRoads::SetRoadProperties(std::wstring_view json) {
  Refusing([&] {
    if (!network_) throw HrException(E_UNEXPECTED);
    // Parsing and validation work on a local list, so a refused text leaves the former definitions
    // in force.
    std::vector<snap::RoadPropertyDefinition> definitions = snap::ParseRoadProperties(json);
    snap::ValidateRoadProperties(definitions, *network_);
    definitions_ = std::move(definitions);
  });
}

std::wstring GPRZSnapToRoads::GetRoadProperties() const { return snap::WriteRoadProperties(definitions_); }

void GPRZSnapToRoads::SetSettingsJson(std::wstring_view json) {
  Translating([&] {
    // The text is stored before it is read, so GetSettingsJson returns it even when it is no JSON
    // object and changes nothing, or when a negative tolerance is refused.
    settings_ = json;
    const std::optional<Json> settings = Json::TryParse(json);
    if (!settings || !settings->IsObject()) return;
    // Unknown names are skipped, and so are values that give no number; a setting that is absent
    // keeps its earlier value.
    for (const auto& [name, value] : settings->members()) {
      if (EqualsNoCase(name, L"searchToleranceInMeters")) {
        const std::optional<double> tolerance = NumberOf(value);
        if (!tolerance) continue;
        if (*tolerance < 0) throw HrException(E_INVALIDARG, Message::NegativeTolerance());
        engine_.search_tolerance = *tolerance;
        engine_.tolerance_units = Units::kMeters;
      } else if (EqualsNoCase(name, L"returnPerformanceMetrics")) {
        // Rounding comes before the test: 0.4 becomes 0 and turns metrics off, 0.6 becomes 1 and
        // turns them on.
        if (const std::optional<int32_t> flag = IntegerOf(value)) return_performance_metrics_ = *flag > 0;
      }
    }
  });
}

double GPRZSnapToRoads::GetPointsExtentDiagonal() {
  return Translating([&] {
    Envelope extent;
    const Ref<SpatialReference> reference = engine_.spatial_reference().reference();
    for (snap::GPSPointRow& row : points_.rows()) {
      if (!row.point) continue;
      // Projects the loaded points themselves, not copies, so they stay in the network's reference
      // after this call.
      if (reference) row.point->Project(reference);
      extent.Add(row.point->Position());
    }
    if (extent.IsEmpty() || !reference) return 0.0;
    return std::max(0.0, GeodesicDistance({extent.xmin, extent.ymin}, {extent.xmax, extent.ymax}, *reference));
  });
}

void GPRZSnapToRoads::LoadPoints(int32_t input, IUnknown* table, int32_t limit) {
  Translating([&] {
    if (input != kSnapInputPoints) throw HrException(E_INVALIDARG);
    const Ref<Table> rows = As<Table>(table);
    if (!rows) throw HrException(E_INVALIDARG);
    points_.Load(*rows, limit, timings_);
  });
}

Ref<IGPRZSnapToRoadsResult> GPRZSnapToRoads::SnapToRoadsSolve() {
  return Translating([&] { return Solve(); });
}

// An HrException raised while checking or matching becomes the status of a result that is still
// returned; other exceptions leave through Translating in SnapToRoadsSolve.
Ref<IGPRZSnapToRoadsResult> GPRZSnapToRoads::Solve() {
  timings_.ClearForSolve();
  timings_.solve.Start();
  snap::SnapToRoadsResultBuilder builder;
  builder.network_reference = engine_.spatial_reference().reference();
  HRESULT status = S_OK;
  std::wstring failure;
  std::vector<snap::ResolvedRoadProperty> point_properties;
  std::vector<snap::ResolvedRoadProperty> line_properties;
  try {
    if (!engine_.return_lines && !line_property_names_.empty()) {
      throw HrException(E_FAIL, Message::LinesNotReturned());
    }
    // The warning carries the explanation, so the failure itself has an empty text.
    if (points_.size() < 2) {
      builder.AddWarning(Message::NeedTwoValidPoints());
      throw HrException(E_FAIL, L"");
    }
    if (!network_) throw HrException(E_UNEXPECTED);
    point_properties = snap::ResolveRoadProperties(point_property_names_, definitions_, *network_);
    line_properties = snap::ResolveRoadProperties(line_property_names_, definitions_, *network_);
    snap::MatchSnapToRoadsTracks(engine_, points_, timings_, builder);
  } catch (const HrException& error) {
    status = error.Code();
    failure = error.GetErrorDescription();
  }
  builder.point_properties = std::move(point_properties);
  builder.line_properties = std::move(line_properties);
  builder.return_location_fields = return_location_fields_;
  if (Succeeded(status)) {
    // The result gets its own copy, because the loaded points stay here for the next solve.
    builder.points = points_.Copy();
    snap::ReadRoadPropertyValues(builder, *network_, timings_);
  } else {
    // A failed solve hands out no partial matches: results and pieces are cleared, and the table
    // is passed on without its rows.
    builder.points = points_.WithoutRows();
    builder.point_results.clear();
    builder.line_pieces.clear();
  }
  builder.RecordStatus(status, failure);
  timings_.solve.Stop();
  // Runs after the solve timer has stopped, so the total is final, and before the builder is moved
  // away. A null message list keeps the metrics out of the result when they were not asked for.
  snap::WriteSnapToRoadsMetrics(timings_, return_performance_metrics_ ? builder.messages.get() : nullptr, builder,
                                engine_, performance_log_);
  return Make<GPRZSnapToRoadsResult>(std::move(builder), environment_);
}

}  // namespace kovu
