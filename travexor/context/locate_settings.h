#pragma once

#include "platform/framework/json.h"

// The locate settings: the JSON form of a context's locators.
//
//     {"default": {"tolerance": 5000, "toleranceUnits": "kovuMeters", "allowAutoRelocate": true,
//                  "sources": [{"name": "Streets", "where": "Class < 4"}]},
//      "overrides": {"point_barriers": {"tolerance": 10}}}
//
// What an override leaves out is as in "default".

namespace kovu {

class NetworkDescription;
class RZContext;
struct IRZLocator;

Json WriteLocateSettings(RZContext& context, bool use_service_names);

/// A class without an override loses its own locator. What was applied before a failure stays.
void ApplyLocateSettings(RZContext& context, const Json& settings, bool use_service_names);

/// Applies the settings that a routing service publishes. False when the element is no service, or has none.
bool ApplyServiceLocateSettings(RZContext& context, NetworkDescription& element);

/// Gives a locator without agents one for each source that a routing service locates on by default.
void AddServiceSourceAgents(IRZLocator& locator, NetworkDescription& element);

}  // namespace kovu
