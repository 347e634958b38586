/*
 * Stores and restores the settings of a travel mode, either as a versioned binary stream or as
 * JSON. Save and Load mirror each other field by field, while the JSON pair hands the work to
 * ToJson and FromJson.
 */
#include "platform/network/travel_mode.h"

#include <utility>

#include "platform/framework/object_stream.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

TravelMode::TravelMode() = default;

TravelMode::TravelMode(TravelModeSettings settings) : TravelModeSettings(std::move(settings)) {}

TravelMode::~TravelMode() = default;

// The order of the fields is the stored format, so a change here needs the same change in Load.
void TravelMode::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(name, type, description, impedance_attribute, time_attribute, distance_attribute, restrictions);
  stream.Write(use_hierarchy, u_turns, simplification_tolerance, simplification_units);
  stream.WriteCount(parameter_values.size());
  for (const NetworkParameterValue& each : parameter_values)
    stream.Write(each.attribute_name, each.parameter_name, each.value);
}

void TravelMode::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(name, type, description, impedance_attribute, time_attribute, distance_attribute, restrictions);
  stream.Read(use_hierarchy, u_turns, simplification_tolerance, simplification_units);
  // The count comes before the values, and resizing to it drops surplus parameters that the object
  // held before.
  parameter_values.resize(stream.ReadCount());
  for (NetworkParameterValue& each : parameter_values)
    stream.Read(each.attribute_name, each.parameter_name, each.value);
}

void TravelMode::SerializeJSON(Json& object, const PropertySet*) const { object = ToJson(); }

// FromJson finishes before the assignment, so if it throws, the current settings stay as they
// were.
void TravelMode::DeserializeJSON(const Json& object, const PropertySet*) { settings() = FromJson(object); }

}  // namespace kovu
