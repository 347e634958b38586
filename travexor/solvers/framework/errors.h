/*
 * Defines the HRESULT values by which callers tell one solver condition from another. The failures
 * have the form 0x8004xxxx, with the failure bit set and the facility FACILITY_ITF, and stand in
 * ascending order. The two at the end have the form 0x0004xxxx, for which SUCCEEDED() is true, so
 * a caller that checks only for failure passes over them.
 */
#pragma once

#include "platform/com/hresult.h"

/// The codes of the solvers' failures and warnings.
namespace kovu::solver_error {

// As an example of the layout, 0x80045003 is the failure bit, facility 4 and code 0x5003. Codes of
// this facility have a meaning only together with the interface that returns them, so another
// component may use the same number for something else.
inline constexpr HRESULT kAttributeNotFound = MakeHResult(0x80045003);
inline constexpr HRESULT kWrongAttributeUsage = MakeHResult(0x80045004);
inline constexpr HRESULT kLocationNotLocated = MakeHResult(0x80045006);
inline constexpr HRESULT kLocationNotTraversable = MakeHResult(0x80045007);
inline constexpr HRESULT kFieldMissing = MakeHResult(0x8004500D);
inline constexpr HRESULT kNetworkHasNoEdges = MakeHResult(0x80045017);
inline constexpr HRESULT kNoNetwork = MakeHResult(0x80045018);
inline constexpr HRESULT kTooFewLocations = MakeHResult(0x8004501D);
inline constexpr HRESULT kNotBound = MakeHResult(0x80045021);
inline constexpr HRESULT kInvalidFieldValue = MakeHResult(0x80045022);
inline constexpr HRESULT kInvalidContext = MakeHResult(0x80045023);
inline constexpr HRESULT kNotAConfiguration = MakeHResult(0x80045024);
inline constexpr HRESULT kConfigurationNotParsed = MakeHResult(0x80045025);
inline constexpr HRESULT kInvalidLocations = MakeHResult(0x8004502C);
inline constexpr HRESULT kCannotConvertInput = MakeHResult(0x8004502E);
inline constexpr HRESULT kNoSolution = MakeHResult(0x80045035);
// From here to 0x8004503E the values run without a gap, and all concern the hierarchy settings. A
// further one for them has to take a number elsewhere, since 0x80045042 soon follows.
inline constexpr HRESULT kHierarchySettings = MakeHResult(0x80045037);
inline constexpr HRESULT kNegativeLevelCount = MakeHResult(0x80045038);
inline constexpr HRESULT kNoHierarchyLevels = MakeHResult(0x80045039);
inline constexpr HRESULT kLevelNotPositive = MakeHResult(0x8004503A);
inline constexpr HRESULT kLevelBeyondCount = MakeHResult(0x8004503B);
inline constexpr HRESULT kMaxValueBelowOne = MakeHResult(0x8004503C);
inline constexpr HRESULT kTransitionsBelowOne = MakeHResult(0x8004503D);
inline constexpr HRESULT kMaxValuesNotAscending = MakeHResult(0x8004503E);
inline constexpr HRESULT kNoEdgeSources = MakeHResult(0x80045042);
inline constexpr HRESULT kUnknownParameter = MakeHResult(0x80045045);
// This code and the next two tell which argument was null, which a plain E_POINTER could not.
inline constexpr HRESULT kNullContext = MakeHResult(0x80045046);
inline constexpr HRESULT kNullMessages = MakeHResult(0x80045047);
inline constexpr HRESULT kNullPartialFlag = MakeHResult(0x80045048);
inline constexpr HRESULT kLineShapeNotSupported = MakeHResult(0x8004506E);
inline constexpr HRESULT kHierarchyNotSupported = MakeHResult(0x8004506F);
inline constexpr HRESULT kParameterNotSet = MakeHResult(0x80045072);
inline constexpr HRESULT kContextOfOtherSolver = MakeHResult(0x80045073);
// These are separate constants and not an enum, so a number used twice would compile unnoticed
// until both met in one switch. Look through the whole list before adding one.
inline constexpr HRESULT kInvalidInputRows = MakeHResult(0x800450D2);
inline constexpr HRESULT kInsufficientInput = MakeHResult(0x800450D3);
inline constexpr HRESULT kInternalODFailure = MakeHResult(0x800450D4);
/// A VRP engine failed, or could not be had.
inline constexpr HRESULT kEngineFailure = MakeHResult(0x800450D5);
inline constexpr HRESULT kRoutesViolateConstraints = MakeHResult(0x800450DA);
inline constexpr HRESULT kAssignedStopsViolateConstraints = MakeHResult(0x800450DB);
inline constexpr HRESULT kInternalRouteFailure = MakeHResult(0x800450E5);
inline constexpr HRESULT kNoOrdersRouted = MakeHResult(0x800450E6);
inline constexpr HRESULT kNoTimeCostAttribute = MakeHResult(0x800450E8);
inline constexpr HRESULT kUnlocatableSource = MakeHResult(0x800450E9);
inline constexpr HRESULT kAddedCostOnFullEdge = MakeHResult(0x800450ED);
inline constexpr HRESULT kScaledCostOnPoint = MakeHResult(0x800450EE);
inline constexpr HRESULT kAddedCostOnRange = MakeHResult(0x800450EF);
// Concerns a barrier that scales a cost by zero; a restriction parameter of zero has its own code,
// kZeroRestriction.
inline constexpr HRESULT kZeroScaleFactor = MakeHResult(0x80045101);
inline constexpr HRESULT kLayer3DOnNetwork2D = MakeHResult(0x80045102);
inline constexpr HRESULT kLayer2DOnNetwork3D = MakeHResult(0x80045103);
inline constexpr HRESULT kBarrierNotLocated = MakeHResult(0x80045108);
inline constexpr HRESULT kTimeZoneConversion = MakeHResult(0x8004510A);
// The failure bit is set here as well, so FAILED() is true for this value even where the condition
// is only reported as a warning.
inline constexpr HRESULT kAvoidedElementsTraversed = MakeHResult(0x8004510C);
// The parameter value is one, which neither avoids nor prefers. CollectAttributes leaves such a
// restriction out of the soft ones.
inline constexpr HRESULT kNeutralRestriction = MakeHResult(0x8004510E);
// With the next code this bounds the time of day from both sides.
inline constexpr HRESULT kTimeBefore1970 = MakeHResult(0x8004510F);
inline constexpr HRESULT kTimeAfter9999 = MakeHResult(0x80045110);
inline constexpr HRESULT kBarrierElementInvalid = MakeHResult(0x8004511C);
inline constexpr HRESULT kZeroRestriction = MakeHResult(0x8004511E);
inline constexpr HRESULT kUnsupportedEvaluator = MakeHResult(0x8004512A);
/// A routing service refused the credentials it was given.
inline constexpr HRESULT kCredentialsRefused = MakeHResult(0x80045303);
/// A success: a fleet's solve left some orders out.
inline constexpr HRESULT kSomeOrdersNotRouted = MakeHResult(0x00045001);
/// A success: the solve did without the route index.
inline constexpr HRESULT kRouteIndexNotUsed = MakeHResult(0x00045002);

}  // namespace kovu::solver_error
