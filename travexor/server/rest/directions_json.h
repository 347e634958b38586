#pragma once

#include <string>
#include <string_view>

#include "platform/framework/json.h"

// The compact directions of a route or closest-facility answer as REST clients read them.

namespace kovu {

struct IRZCompactStreetDirectionsArray;

/// Whether a compressed geometry text holds Z and M values: only its extended form, which starts with the token 0,
/// then a version and a flags value, can. Throws E_INVALIDARG for an extended header that is malformed.
struct CompressedGeometryFlags {
  bool has_z = false;
  bool has_m = false;
};
CompressedGeometryFlags ReadCompressedGeometryFlags(std::wstring_view text);

/// The text without its Z part; the text as it is when it has none or its header cannot be read.
std::wstring CompressedGeometryWithoutZ(std::wstring_view text);

/// One object for each route: "routeId", "routeName", "hasZ" and "hasM" as its first direction's shape has them,
/// "summary" and "features". Events are written only for the complete output type (1). Without `z_output` the Z
/// values are taken out of the shapes.
Json RestDirections(IRZCompactStreetDirectionsArray& directions, int32_t output_type, bool z_output);

}  // namespace kovu
