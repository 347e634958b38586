/*
 * Holds the IDs of the geoprocessing helpers apart from those of the tools, so code that needs
 * only a helper does not have to include the tool list. Each is an inline constant, shared by
 * every source file that includes the header.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the geoprocessing helpers. Stored files rely on them.

namespace kovu {

inline constexpr Guid CLSID_GPRZUtilities{"{0E96E3B3-83D8-4464-BD20-C986C87764EE}"};
inline constexpr Guid CLSID_RZSolverPropertiesHelper{"{67D8804B-D290-442A-94C3-F185C4AA9A1D}"};
inline constexpr Guid CLSID_RZClassFieldMappingsHelper{"{F9B06640-B7E9-4F87-BAB9-783CF262C9E5}"};
inline constexpr Guid CLSID_GPNetworkDatasetUtilities{"{A2CC6375-1ABC-47F4-8833-298EED27A5EC}"};
inline constexpr Guid CLSID_RZDirectionsPropertiesHelper{"{5E12A3C0-0496-4BAA-8CB7-101D4DD33EC3}"};
inline constexpr Guid CLSID_DEServicesNetworkDataset{"{EE293C11-0742-4FE3-83A3-182092BA92B8}"};
inline constexpr Guid CLSID_NetworkServicesSupport{"{7D01696C-1FC9-4F6D-9F75-16033A7A69A4}"};
inline constexpr Guid CLSID_RoutingServiceQueries{"{9A4F2C61-5D8B-4E37-B0C9-2E6A71F3D845}"};

}  // namespace kovu
