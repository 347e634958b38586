/*
 * Names the classes that deal with traffic by constant class IDs, among them two providers.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the traffic classes. Stored files rely on them.

namespace kovu {

inline constexpr Guid CLSID_TrafficUpdater{"{337FF811-81EE-4960-8E62-D389DB4E50F6}"};
inline constexpr Guid CLSID_TrafficProviderCredentials{"{18C02CE6-2B89-4F73-A36E-C50053720B02}"};
inline constexpr Guid CLSID_TrafficRegion{"{48A67BAE-BE90-4E39-87A4-774B35DACA61}"};
inline constexpr Guid CLSID_TrafficFeed{"{C12AA05F-2227-4614-B258-4A8D82A7C052}"};
inline constexpr Guid CLSID_TimeSlice{"{B5CBEAC8-2F0D-48F9-AFB0-3E4F47898198}"};
// Each provider is a class of its own, so the ID alone tells which of the two is meant.
inline constexpr Guid CLSID_NavteqTrafficProvider{"{1D73B9B2-EEEE-4A3F-9919-5E90C9CABA39}"};
inline constexpr Guid CLSID_TomTomTrafficProvider{"{AE41A359-7951-42E8-BA38-0D288A3B8D45}"};

}  // namespace kovu
