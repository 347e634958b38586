#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "platform/network/network_types.h"

namespace kovu {

class Json;
struct NetworkSchema;

/// The value of one parameter of one network attribute.
struct NetworkParameterValue {
  std::wstring attribute_name;
  std::wstring parameter_name;
  Variant value;

  bool operator==(const NetworkParameterValue&) const = default;
};

/// A named way of travelling: what is minimized, what is reported and what is forbidden.
struct TravelModeSettings {
  std::wstring name;
  std::wstring type = L"AUTOMOBILE";
  std::wstring description;
  std::wstring impedance_attribute;
  std::wstring time_attribute;
  std::wstring distance_attribute;
  std::vector<std::wstring> restrictions;
  std::vector<NetworkParameterValue> parameter_values;
  bool use_hierarchy = false;
  UTurnPolicy u_turns = UTurnPolicy::kAlways;
  Variant simplification_tolerance = Variant::Null();  ///< Null for none.
  Units simplification_units = Units::kMeters;

  /// Why the mode cannot be used on the network, as a sentence; nothing when it can.
  std::optional<std::wstring> ProblemOn(const NetworkSchema& network) const;

  /// The JSON form. Restriction usages that have a keyword are written as that keyword.
  Json ToJson() const;

  /// Throws E_INVALIDARG with the reason when it is no travel mode.
  static TravelModeSettings FromJson(const Json& json);

  bool operator==(const TravelModeSettings&) const = default;
};

}  // namespace kovu
