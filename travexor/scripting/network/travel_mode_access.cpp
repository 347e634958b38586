/*
 * Connects a travel mode to a network in two steps that depend on their order:
 * ApplyTravelModeParameterValues writes the mode's parameter values into the network, then
 * ResolveTravelModeAttributes maps the mode's attribute names to IDs and reads restriction usages,
 * which follow from those values.
 */
#include "travexor/scripting/network/travel_mode_access.h"

#include <algorithm>

#include "platform/framework/text.h"
#include "platform/network/network_dataset.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {

NetworkDataset::LiveTraffic LiveTrafficForReaders() {
  SolverDefinition no_solver;
  return SolverTuning(no_solver).GetIgnoreRoadClosures() ? NetworkDataset::LiveTraffic::kTakeWithoutClosures
                                                         : NetworkDataset::LiveTraffic::kTake;
}

void ApplyTravelModeParameterValues(const TravelModeSettings& mode, NetworkDataset& network) {
  try {
    network.SetParameterValues(mode.parameter_values, LiveTrafficForReaders());
  } catch (const BadParameterValue& refused) {
    // With neither name there is nothing for the message to say, so the exception passes on
    // unchanged; one of the two is enough for the translated error.
    if (refused.attribute_name.empty() && refused.parameter_name.empty()) throw;
    throw HrException(solver_error::kParameterNotSet,
                      Message::ParameterNotSet(refused.attribute_name, refused.parameter_name));
  }
}

TravelModeAttributes ResolveTravelModeAttributes(const TravelModeSettings& mode, const NetworkDataset& network) {
  TravelModeAttributes found;
  const auto named = [](const std::wstring& wanted, const std::wstring& name) {
    // A name that the mode leaves empty must match nothing, so that its ID stays -1.
    return !wanted.empty() && EqualsNoCase(wanted, name);
  };
  for (const NetworkAttribute& attribute : network.schema().attributes) {
    if (attribute.usage == AttributeUsage::kCost) {
      // The three tests are independent: a mode that uses one attribute both as impedance and as
      // time gets the same ID in both places.
      if (named(mode.impedance_attribute, attribute.name)) found.impedance_id = attribute.id;
      if (named(mode.time_attribute, attribute.name)) found.time_id = attribute.id;
      if (named(mode.distance_attribute, attribute.name)) found.distance_id = attribute.id;
    } else if (attribute.usage == AttributeUsage::kRestriction &&
               std::ranges::any_of(mode.restrictions,
                                   [&](const std::wstring& name) { return named(name, attribute.name); })) {
      // Without a usage parameter a restriction prohibits.
      if (network.values().RestrictionUsage(attribute.id) == kProhibited) {
        found.prohibiting_restrictions.push_back(attribute.id);
      }
    }
  }
  return found;
}

}  // namespace kovu
