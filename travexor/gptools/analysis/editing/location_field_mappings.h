#pragma once

// An input row may carry its network location already: in the four point fields, or in the blob "Locations" of a line
// or polygon barrier. Mapping those fields makes AddLocations read the locations rather than search for them.

#include "platform/framework/gp_messages.h"
#include "travexor/context/class_definition.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/class_field_map.h"

namespace kovu {

struct LocationFieldCheck {
  bool use_location_fields = false;
  /// Why the mapping cannot be used; nothing when it can.
  std::optional<GPMessage> problem;
};

LocationFieldCheck CheckLocationFieldMappings(const RZClassFieldMap& map, std::wstring_view class_name);

/// Starts the map afresh: by the class's candidate names, and then by equal names.
void ApplyDefaultFieldMappings(RZClassDefinition& definition, const Fields& input, RZClassFieldMap& map);

void RemoveLocationFieldMappings(RZClassFieldMap& map);

/// The agent that reads the mapped fields. Throws for a location field that has an entry but no input field.
Ref<IRZLocatorAgent> CreateLocationFieldsAgent(const RZClassFieldMap& map);

/// A locator on `network` that reads each row's location from the mapped fields and searches for nothing.
Ref<IRZLocator> CreateLocationFieldsLocator(const RZClassFieldMap& map, NetworkDataset& network, Messages* messages);

}  // namespace kovu
