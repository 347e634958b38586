/*
 * Names the classes behind the scripting objects by constant class IDs, mostly as a solver
 * together with the result that belongs to it.
 */
#pragma once

#include "platform/com/guid.h"

// The IDs of the scripting objects. Stored files rely on them.

namespace kovu {

// From here to the location-allocation pair, each solver is followed by its result under the same
// name with "Result" added. The two IDs are unrelated numbers, so one can't be worked out from the
// other; a new solver needs two fresh ones.
inline constexpr Guid CLSID_GPRZServiceAreaSolver{"{F8085686-1394-49C6-8748-C8DED0C4C130}"};
inline constexpr Guid CLSID_GPRZServiceAreaSolverResult{"{F6EEFC56-A729-4C32-9EF3-CB2CFC7E2A84}"};
inline constexpr Guid CLSID_GPRZRouteSolver{"{E07A3825-185D-4599-B90D-F3317BFA9722}"};
inline constexpr Guid CLSID_GPRZRouteSolverResult{"{B799F5C8-CE9E-4CB5-8C23-E12A42D24CCE}"};
inline constexpr Guid CLSID_GPRZODCostMatrixSolver{"{6C8B6FA1-7888-457E-B3D8-686E5C21DD9D}"};
inline constexpr Guid CLSID_GPRZODCostMatrixSolverResult{"{4563AAD0-E830-413B-9BD8-4FFAE198BBBA}"};
inline constexpr Guid CLSID_GPRZClosestFacilitySolver{"{A1A83211-DC40-4F98-9F5A-561B1146AE7C}"};
inline constexpr Guid CLSID_GPRZClosestFacilitySolverResult{"{A33AAC10-85A9-4F24-87F4-D4E2F6E4B2B2}"};
// The name is spelled out here, while the solver in solvers.h is CLSID_RZVRPSolver. A text search
// for one does not find the other.
inline constexpr Guid CLSID_GPRZVehicleRoutingProblemSolver{"{A53AF25F-E963-459D-B84E-9665DD99E549}"};
inline constexpr Guid CLSID_GPRZVehicleRoutingProblemSolverResult{"{A5A50BE9-FFDA-4D7E-BFF9-AC9536BBF203}"};
inline constexpr Guid CLSID_GPRZLastMileDeliverySolver{"{A2FEC3F9-961A-49C6-8A4C-33EB1B33B167}"};
inline constexpr Guid CLSID_GPRZLastMileDeliverySolverResult{"{AAB02D64-C33E-4FE6-9FD6-388D6C920309}"};
inline constexpr Guid CLSID_GPRZLocationAllocationSolver{"{3FB48952-DFF1-49F4-A277-14A39A2EF3C0}"};
inline constexpr Guid CLSID_GPRZLocationAllocationSolverResult{"{6259CEBE-86BB-4207-A9FB-703E1AAD80AD}"};
inline constexpr Guid CLSID_GPRZNetworkDataset{"{17125DD9-9CD7-4043-8C08-FC1FAC13DBA3}"};
// The cursor for inserting and the one for searching are separate classes, so neither ID can stand
// in for the other.
inline constexpr Guid CLSID_GPRZSolverInsertCursor{"{A5C1C56A-B2AD-42CB-9A5D-46A4FA111DA7}"};
inline constexpr Guid CLSID_GPRZSolverResultSearchCursor{"{AE093B78-C9D7-4326-8FCE-ADEF920EADB0}"};
inline constexpr Guid CLSID_GPRZCatalogPath{"{B9B1A41A-286D-42C2-91BF-6531185CA5FC}"};
inline constexpr Guid CLSID_GPRZPathCosts{"{BD508D74-9899-4BC7-869D-AFCFB01B3CA7}"};
// Another pair of an object and its result, named in the same way as the solvers.
inline constexpr Guid CLSID_GPRZSnapToRoads{"{009D8658-A401-49F5-A8D2-1174750B1650}"};
inline constexpr Guid CLSID_GPRZSnapToRoadsResult{"{1F2DDA53-6EB7-4E3C-85D2-24B0E1D7B859}"};

}  // namespace kovu
