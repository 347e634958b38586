#pragma once

#include <string>

#include "platform/framework/json.h"
#include "platform/framework/text.h"
#include "travexor/server/network_values.h"
#include "travexor/server/value_arrays.h"

// Travel modes as JSON, in both directions: what a portal hands out and what REST answers and reads.

namespace kovu {

struct NetworkSchema;
struct TravelModeSettings;

/// A travel mode from its JSON. Its attribute parameter values are typed as `network` declares them; a restriction
/// usage word stands for its factor. Throws HrException(kInvalidTravelMode) without "impedanceAttributeName" and
/// with a description for a malformed "attributeParameterValues".
Ref<RZServerTravelMode> TravelModeFromJson(const Json& json, const NetworkSchema& network);

/// One travel mode for each object of the array, in order; a null element is passed over. Throws as
/// TravelModeFromJson, and E_FAIL for an array that is none.
Ref<RZServerTravelModeArray> TravelModesFromJsonArray(const Json& modes, const NetworkSchema& network);

/// Gives each of the mode's parameter values that is a restriction usage word its factor, whichever parameter holds
/// it, as TravelModeFromJson reads them.
void TakeUsageWordsAsFactors(TravelModeSettings& mode);

/// The value of a restriction usage parameter as its word when it is one of the seven factors, else as its number;
/// a value that is no number stays as it is.
Json RestrictionUsageJson(const Variant& value);

/// The JSON of a travel mode, with its item ID as "itemId" or else as "id". The value of an attribute's restriction
/// usage parameter, as `usage` names it for each attribute, is written as its word when it is one of the seven.
Json WriteTravelModeJson(IRZServerTravelMode& mode, const NoCaseMap<std::wstring>& usage, bool item_id_key);

}  // namespace kovu
