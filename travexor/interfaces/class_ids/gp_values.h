/*
 * Gives the geoprocessing values, their types and their factories class IDs that are constants at
 * compile time and one shared definition for every source that includes them.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the geoprocessing values and factories. Stored files rely on them.

namespace kovu {

// The type of a value is a class of its own, so it has another ID than the value below.
inline constexpr Guid CLSID_GPRZLayerType{"{26E672DD-CCD4-4E66-91D7-154FE1AFBAE0}"};
inline constexpr Guid CLSID_GPRZLayer{"{F142DE90-B941-4492-8511-4412B51C2F43}"};
// CLSID_GPRZDataTypeFactory is a different class. Both constants are plain Guids, so the compiler
// accepts either one where the other is meant.
inline constexpr Guid CLSID_RZDataTypeFactory{"{FD1BF66F-6FE5-4444-AB3E-A2B643D92FC0}"};
inline constexpr Guid CLSID_RZClassFieldMap{"{E61C9FF8-06BF-42E5-AD66-849364B48549}"};
inline constexpr Guid CLSID_RZClassFieldMapType{"{50BB69AF-1FA9-4482-A910-984FC3BDFFFD}"};
inline constexpr Guid CLSID_RZClassFieldMapProperty{"{8F1A1F12-BC2A-4405-A838-E0B177D9E2D7}"};
inline constexpr Guid CLSID_RZClassFieldType{"{3239D924-DC00-46BC-B08D-E8BB7985028F}"};
inline constexpr Guid CLSID_GPRZDataTypeFactory{"{75005BFC-7A8C-491C-9200-BF4D791784F9}"};
inline constexpr Guid CLSID_GPRZFunctionFactory{"{00DC1255-83BA-49CB-BEEC-C809AD5D2794}"};
inline constexpr Guid CLSID_GPRZIncreaseMaximumEdges{"{A2734124-A691-436F-B6B3-DFAC1D271219}"};
inline constexpr Guid CLSID_GPRZHierarchySettingsType{"{AB30911F-114D-414A-8F66-ACA15B9169B1}"};
inline constexpr Guid CLSID_GPRZHierarchySettings{"{07F27D22-A56C-419B-9931-DD38C60897F1}"};

}  // namespace kovu
