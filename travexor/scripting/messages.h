/*
 * Defines the error and warning texts that scripting objects raise, each as a number, a name and a
 * text. Callers use the name as a function, as in Message::ValueCannotBeNegative(), and its
 * arguments fill %1 and %2 in that order. Other headers add to the same namespace, so a new name
 * must be unused there too. No number occurs twice in this list, and the entries are not sorted by
 * number.
 */
#pragma once

// The texts of the scripting objects.

#include "travexor/base/messages.h"
#include "travexor/context/messages.h"

namespace kovu::Message {

TRAVEXOR_MESSAGE(4621, RouteDataAfterFailedSolve, L"Cannot save route data after a failed solve.");
// Raised for counts below zero, as by put_NumberOfFacilitiesToFind; zero itself is accepted there.
TRAVEXOR_MESSAGE(4624, ValueCannotBeNegative, L"Value cannot be negative.");
// Covers NaN as well as both infinities where std::isfinite makes the check.
TRAVEXOR_MESSAGE(4863, ValueNotFinite, L"Value must be a finite number.");
// The field's name comes first and the value second; FieldNotSet is the form for when there is no
// value to show.
TRAVEXOR_MESSAGE(4628, FieldNotSetTo, L"Failed to set \"%1\" field to \"%2\".");
TRAVEXOR_MESSAGE(4629, OutputDataTypeNotSupported, L"Output data type not supported.");
TRAVEXOR_MESSAGE(4630, OutputNeedsSolve, L"Output data type only available when solve succeeds.");
TRAVEXOR_MESSAGE(4631, FacilitiesCursorWithWhereClause,
                 L"The searchCursor for ClosestFacilities does not support a where_clause parameter.");
TRAVEXOR_MESSAGE(4636, FieldNotSet, L"Failed to set \"%1\" field.");
// Either condition is enough: directions, or route shapes that follow the network.
TRAVEXOR_MESSAGE(
    4819, RouteDataNeedsRoutePaths,
    L"To save route data, you must either return directions or generate routes with shapes that follow the network.");
TRAVEXOR_MESSAGE(4641, LayerFileNotAllowed,
                 L"The layer cannot be saved since 'allowSaveLayerFile' was not set to true.");
// Narrower than LayerFileExtension, which also allows .lyr, so the two are not interchangeable.
TRAVEXOR_MESSAGE(4818, LayerFileNeedsPackage, L"Output layer file must use a .lpkx extension.");
TRAVEXOR_MESSAGE(4678, LayerFileExtension, L"Output layer file must use a .lyr or .lpkx extension.");
TRAVEXOR_MESSAGE(4677, LayerFilePathInvalid, L"Invalid output layer file path: \"%1\"");
TRAVEXOR_MESSAGE(4773, LayerFileOfAService,
                 L"Cannot save layer files with .lyr extension when the network data source is a URL.");
TRAVEXOR_MESSAGE(4764, LayerFileTypeNotOnServer, L"Layer file type %1 is not supported on the server.");
// Three things make a result's layer out of date, and the text names all of them: a load, a
// changed setting and another solve.
TRAVEXOR_MESSAGE(4860, LayerFileAfterLaterChange,
                 L"The analysis of this result has changed since its solve: save a result's layer before its solver "
                 L"object loads, changes a setting or solves again.");
TRAVEXOR_MESSAGE(4642, RouteDataNotAllowed,
                 L"The route data cannot be saved since 'allowSaveRouteData' was not set to true.");
TRAVEXOR_MESSAGE(4654, ResultNotAvailable, L"Result is not available.");
TRAVEXOR_MESSAGE(4862, FileIsDatabase, L"\"%1\" is a database, which a file of a result does not replace.");
// The argument is the schema version, not the data type.
TRAVEXOR_MESSAGE(4762, DataTypeNotAtSchemaVersion, L"Data type is not supported at schema version %1.");
TRAVEXOR_MESSAGE(4763, InvalidVersionNumber, L"Invalid version number.");
TRAVEXOR_MESSAGE(4771, ExtentNeedsSolve, L"Extent is only available when solve succeeds.");
TRAVEXOR_MESSAGE(4788, ToleranceUnusedForLines, L"Search tolerance is not used for line or polygon barriers.");
TRAVEXOR_MESSAGE(4789, ToleranceUnitsUnusedForLines,
                 L"Search tolerance unit is not used for line or polygon barriers.");
// One text for two causes, another network or an edited one, so a script cannot tell from it which
// applies.
TRAVEXOR_MESSAGE(4816, PathCostsOfAnotherNetwork,
                 L"The PathCosts data was computed with a different network dataset, or the network dataset has been "
                 L"edited since the PathCosts data was computed.");
// The two properties exclude each other, whichever was set first.
TRAVEXOR_MESSAGE(4793, SearchSourcesSupersedeQuery,
                 L"The searchSources property supersedes the searchQuery property, and you cannot use both properties "
                 L"in the same analysis.");
TRAVEXOR_MESSAGE(4792, UnexpectedLocateSettingsError, L"Unexpected error applying locate settings JSON.");
// Takes the portal first and the tool second.
TRAVEXOR_MESSAGE(4640, PortalWithoutWebTool, L"Portal \"%1\" is not configured with the \"%2\" web tool.");
TRAVEXOR_MESSAGE(4772, ServiceKeepsInvalidLocations,
                 L"Ignore invalid locations is not supported on the service used as the network data source.");
TRAVEXOR_MESSAGE(4798, ServiceHasNoLocateSettings,
                 L"Locate settings are not supported on the service used as the network data source.");
TRAVEXOR_MESSAGE(4774, ServiceHasNoStopShapes,
                 L"Populate stop shapes is not supported on the service used as the network data source.");
TRAVEXOR_MESSAGE(4794, NoFieldDefinition, L"You must specify at least one field definition.");
TRAVEXOR_MESSAGE(4769, FieldAlreadyExists, L"Field with this name already exists: \"%1\"");
TRAVEXOR_MESSAGE(4766, InvalidFieldType, L"Invalid field type: \"%1\"");
// Here the type is the first argument, but in CandidateFieldTypeNotOnService the field's name is
// first and the type second.
TRAVEXOR_MESSAGE(4807, FieldTypeNotOnService,
                 L"Field type \"%1\" is not supported on the service used as the network data source.");
TRAVEXOR_MESSAGE(4808, CandidateFieldTypeNotOnService,
                 L"Cannot use field \"%1\" in the list_candidate_fields parameter because fields of type \"%2\" are "
                 L"not supported on the service used as the network data source.");
TRAVEXOR_MESSAGE(4655, TravelModeNotTimeBased, L"Travel mode does not have a time based impedance attribute.");
TRAVEXOR_MESSAGE(4791, InputNotLocatable, L"Input data type is not locatable.");
// Promises that nothing was kept, so it fits only where the rows loaded so far have been taken out
// again.
TRAVEXOR_MESSAGE(4855, LoadCancelled, L"The load was cancelled, and none of its rows were kept.");
// About a solve that has already run; DirectionOutputsNeedReturnDirections is about the output
// types that the property makes available.
TRAVEXOR_MESSAGE(4854, DirectionsNotReturned,
                 L"The solve returned no directions: set the returnDirections property to True and solve again.");
TRAVEXOR_MESSAGE(4857, InsertCursorNotOpen,
                 L"The insert cursor is not open: take one from the insert cursor of a solver object.");
TRAVEXOR_MESSAGE(4858, SearchCursorNotOpen,
                 L"The search cursor is not open: take one from the search cursor of a solver result.");
// The text spells out both accepted codes, and must be changed along with them.
TRAVEXOR_MESSAGE(4859, TimeOfDayUsageUnknown,
                 L"The time of day usage must be 0 (the routes start at the time of day) or 1 (they end at it).");
TRAVEXOR_MESSAGE(4817, DirectionOutputsNeedReturnDirections,
                 L"The DirectionPoints and DirectionLines output types are unavailable because the returnDirections "
                 L"property is False.");

}  // namespace kovu::Message
