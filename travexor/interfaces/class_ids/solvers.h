/*
 * Names the solvers, two of their results and a number of helper classes by constant class IDs.
 * Nothing here compares the IDs with each other, so a text that is pasted twice compiles without a
 * message and leaves two classes with one identity.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the solvers and their helpers. Stored files rely on them.

namespace kovu {

// The seven solvers from here to location-allocation have counterparts of the same kinds in
// scripting.h, whose names begin with CLSID_GPRZ. Those are other classes with other IDs.
inline constexpr Guid CLSID_RZRouteSolver{"{1A8AA208-3D4A-420F-B82C-F58194A72CB0}"};
inline constexpr Guid CLSID_RZServiceAreaSolver{"{CFC74D3C-998A-4D33-B7B2-5D279CAF0763}"};
inline constexpr Guid CLSID_RZClosestFacilitySolver{"{771F83D4-C698-4836-8222-C0B689A85827}"};
inline constexpr Guid CLSID_RZODCostMatrixSolver{"{865BE173-5D20-4F11-9016-FF27BCA167E2}"};
inline constexpr Guid CLSID_RZVRPSolver{"{52B62278-735F-4DA1-8A4E-2E6F4E3BCD60}"};
inline constexpr Guid CLSID_RZLastMileDeliverySolver{"{14F75519-A372-4629-915A-BED1D7AF5741}"};
inline constexpr Guid CLSID_RZLocationAllocationSolver{"{659CC65B-D656-4F32-87F2-FD0D3058DDF9}"};
// The polygon, its enumerator and its generator are three classes, each with an ID.
inline constexpr Guid CLSID_AllocationPolygon{"{2CDC2A7A-AB8D-4943-9EEA-434E4F1C5E49}"};
inline constexpr Guid CLSID_EnumAllocationPolygon{"{92B2F0A5-32A6-440E-8509-E43F86247C9C}"};
inline constexpr Guid CLSID_AllocationPolygonGenerator{"{8AA00AC6-0F77-4E9A-B6EF-C424C22F0286}"};
inline constexpr Guid CLSID_TinInMemoryFeatureClass{"{D970A1DB-216C-4509-87C5-6242185B7C97}"};
inline constexpr Guid CLSID_PartitionAccumulationRanges{"{015FA704-1FC2-468A-BBA2-D5E81663162E}"};
// The single value and the array of values are separate classes here too.
inline constexpr Guid CLSID_RZAttributeParameterValue{"{F8ED3FA8-0B8B-4A56-A5B1-22973B3290C9}"};
inline constexpr Guid CLSID_RZAttributeParameterValueArray{"{61939E6B-8011-40C5-B672-73EA1E026FEC}"};
// In this list only the OD cost matrix and the VRP have an ID for a result class.
inline constexpr Guid CLSID_RZODCostMatrixResult{"{BA4E5541-32F3-4CF1-9ED6-53907AEDFE6C}"};
inline constexpr Guid CLSID_RZVRPResult{"{9927526F-D93F-4B07-97F8-F21E6607F0A3}"};
inline constexpr Guid CLSID_BitMaskCodedValueDomain{"{C4048916-410F-4DCE-9024-BE5BE6BA0A23}"};
inline constexpr Guid CLSID_RZNavigator{"{696ABF5A-F689-43C1-92C1-4BE6B525CD18}"};
inline constexpr Guid CLSID_ServiceAreaIndex{"{9D11E8C9-42FA-4F36-BBF5-D674A6E9C83D}"};
inline constexpr Guid CLSID_RZDissolvePathAgent{"{A8A1439F-EA9E-4484-825F-B95984DB565A}"};
inline constexpr Guid CLSID_RouteIndexHelper{"{F7A04A76-0983-49DF-A465-9CA37B628D04}"};
inline constexpr Guid CLSID_SpaceStringComparator{"{8DC8226E-955F-4C96-AC9F-74A21C48BCC9}"};

}  // namespace kovu
