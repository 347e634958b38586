/*
 * Keeps the server's failure codes, log codes and message texts together. A thrower hands
 * HrException a code and a text as separate arguments, and a log call hands LogToHost a log code
 * and a text, so the call alone decides which text goes with which code. The numbered placeholders
 * of a text stand for its arguments, whose order therefore matters. None of the lists is in
 * numeric order throughout, so a new entry needs a number checked against the whole list.
 */
#pragma once

#include <cstdint>

#include "platform/com/hresult.h"
#include "travexor/base/resource_string.h"

// The texts of the server's values and answers.

namespace kovu {

/// A solved context lacks a class that the answer is made from.
inline constexpr HRESULT kMissingAnalysisClass = static_cast<HRESULT>(0x8004504E);

/// A value of an input's property set is of a type that no field holds.
inline constexpr HRESULT kUnmappedVariantType = static_cast<HRESULT>(0x8004504D);

// HRESULT is signed and these literals exceed its positive range, hence the casts. The set top bit
// makes the value negative, which is how a failure is recognised: 0x80045023 becomes -2147200989.
inline constexpr HRESULT kNullContext = static_cast<HRESULT>(0x80045023);
inline constexpr HRESULT kNoDirectionsSupport = static_cast<HRESULT>(0x80045028);
/// A layer gives no network: it is neither an analysis layer nor a network dataset layer of the service.
inline constexpr HRESULT kNoLayerNetwork = static_cast<HRESULT>(0x80045049);
// NetworkBehindLayer throws this when a layer's network dataset comes back null. An analysis layer
// without a context is caught before that, with kNullContext.
inline constexpr HRESULT kNullNetworkElement = static_cast<HRESULT>(0x8004504A);
inline constexpr HRESULT kConflictingOutputs = static_cast<HRESULT>(0x80045055);
// Concerns a layer that was saved for a token and whose network has been built since; a saved
// layer that cannot be opened at all has kCannotOpenSavedLayer.
inline constexpr HRESULT kTokenOlderThanNetwork = static_cast<HRESULT>(0x80045056);
inline constexpr HRESULT kNoNetworkLayers = static_cast<HRESULT>(0x80045057);
inline constexpr HRESULT kSolveTimeExceeded = static_cast<HRESULT>(0x80045129);
inline constexpr HRESULT kInputsTooFarApart = static_cast<HRESULT>(0x8004512B);
inline constexpr HRESULT kTooManyFacilitiesToFind = static_cast<HRESULT>(0x8004512C);
inline constexpr HRESULT kTooManyDestinationsToFind = static_cast<HRESULT>(0x8004512D);
inline constexpr HRESULT kTrimDistanceTooLarge = static_cast<HRESULT>(0x8004512E);
inline constexpr HRESULT kBreakValueTooLarge = static_cast<HRESULT>(0x8004512F);
inline constexpr HRESULT kForcedHierarchyWithoutAttribute = static_cast<HRESULT>(0x80045130);
inline constexpr HRESULT kInvalidLayerPath = static_cast<HRESULT>(0x80045131);
inline constexpr HRESULT kCannotOpenSavedLayer = static_cast<HRESULT>(0x80045132);
inline constexpr HRESULT kTimeWindowsRestricted = static_cast<HRESULT>(0x80045133);
// The values do not rise down the list: 0x80045138 and 0x80045139 stand before 0x80045135. Two
// equal codes could not be told apart by a caller, so search the whole list before adding one.
inline constexpr HRESULT kTooManyInputs = static_cast<HRESULT>(0x80045138);
inline constexpr HRESULT kTooManyBarriers = static_cast<HRESULT>(0x80045139);
inline constexpr HRESULT kMissingParameter = static_cast<HRESULT>(0x80045135);
inline constexpr HRESULT kUnsupportedRequest = static_cast<HRESULT>(0x80045137);
inline constexpr HRESULT kCannotReachServer = static_cast<HRESULT>(0x80045051);
// ExportMapImage throws this when the request brings no map description and there is no map server
// to supply the default one. A request that lacks both ends here and does not reach the check for
// kNoMapServer.
inline constexpr HRESULT kNoMapDescription = static_cast<HRESULT>(0x8004504F);
// Reached when the request brought its own map description but there is no map server. The map
// area is filled in before this check, so a description without an area can fail with
// kEmptyMapExtent instead.
inline constexpr HRESULT kNoMapServer = static_cast<HRESULT>(0x80045050);
// Covers an area of interest that is null, empty or of empty bounds, and a layer that is not an
// RZLayer object, from which no area can be read. A map description with an area that is not empty
// skips the check.
inline constexpr HRESULT kEmptyMapExtent = static_cast<HRESULT>(0x80045052);
inline constexpr HRESULT kTraversalNotReturned = static_cast<HRESULT>(0x8004513B);
inline constexpr HRESULT kSavingLayersProhibited = static_cast<HRESULT>(0x80045136);
inline constexpr HRESULT kInvalidTravelMode = static_cast<HRESULT>(0x80045142);
/// The caller lacks the privilege that the analysis asks for.
inline constexpr HRESULT kPrivilegeMissing = static_cast<HRESULT>(0x80040505);

/// Codes of the server's log lines.
inline constexpr int32_t kStartedLogCode = 13000;
// Log codes are plain positive numbers and no HRESULTs. Returned as an HRESULT, 13003 would count
// as success, because its sign bit is clear.
inline constexpr int32_t kSolveTimeLogCode = 13003;
// ExportMapImage logs this after the picture is made, with the elapsed time as the value of the
// line. An export that throws leaves no such line.
inline constexpr int32_t kMapImageLogCode = 13005;
// 13004 stands after 13005, and further down 13029 stands before 13025, so the last entry does not
// show the highest number in use.
inline constexpr int32_t kSolveTimeAfterSolveLogCode = 13004;
inline constexpr int32_t kConstructLogCode = 13007;
inline constexpr int32_t kTimeWindowsLogCode = 13008;
inline constexpr int32_t kLocationLimitLogCode = 13009;
inline constexpr int32_t kBreakValueLogCode = 13010;
inline constexpr int32_t kFacilitiesToFindLogCode = 13011;
inline constexpr int32_t kForcedHierarchyLogCode = 13012;
// Differs from kForcedHierarchyLogCode in word order alone, yet the two are separate codes, 13013
// and 13012. Check which one a call means.
inline constexpr int32_t kHierarchyForcedLogCode = 13013;
inline constexpr int32_t kSavedLayerLogCode = 13014;
inline constexpr int32_t kLoadedLayerLogCode = 13015;
inline constexpr int32_t kODMatrixLogCode = 13016;
inline constexpr int32_t kDestinationsToFindLogCode = 13017;
inline constexpr int32_t kLayerDirectoryLogCode = 13018;
inline constexpr int32_t kStaleDataLogCode = 13019;
inline constexpr int32_t kContextNotRestoredLogCode = 13021;
inline constexpr int32_t kOutOfMemoryLogCode = 13022;
inline constexpr int32_t kCachedLayersLogCode = 13024;
inline constexpr int32_t kRemoteSolveLogCode = 13029;
inline constexpr int32_t kUsingLayerDirectoryLogCode = 13025;
inline constexpr int32_t kNoNetworkLayersLogCode = 13026;
/// The parameters of a REST solve, without its token.
inline constexpr int32_t kRestSolveParametersLogCode = 13027;
inline constexpr int32_t kCutoffLogCode = 13028;
inline constexpr int32_t kSolveMessagesLogCode = 13037;
// Lies outside the 13000 series of the other log codes, so a log filter on that range misses the
// usage lines.
inline constexpr int32_t kUsageLogCode = 9999;

namespace Message {

// The quotation marks belong to the text, so the caller passes the bare class name. The same goes
// for the brackets around names in the texts below.
TRAVEXOR_MESSAGE(64, ContextLacksClass, L"RZContext is missing required RZClass \"%1\".");
TRAVEXOR_MESSAGE(30, UnsupportedRequestName, L"Unsupported request name.");
TRAVEXOR_MESSAGE(32, MissingParameter, L"Missing parameter.");
TRAVEXOR_MESSAGE(57, ServerStarted, L"RZServer is started.");
TRAVEXOR_MESSAGE(61, NullNetworkElement,
                 L"The network dataset bound to the network analysis context has a null data element.");
// NetworkBehindLayer passes this by its bare name, while ExportMapImage calls its texts, as in
// NoMapServer(). Both forms are in use for texts without placeholders.
TRAVEXOR_MESSAGE(62, ContextIsNull, L"RZContext is null.");
TRAVEXOR_MESSAGE(65, NoMapDescription,
                 L"Input MapDescription is NULL and default MapDescription could not be created.");
TRAVEXOR_MESSAGE(66, NoMapServer, L"Could not access MapServer.");
TRAVEXOR_MESSAGE(67, EmptyMapExtent, L"Map extent used to export map image is empty.");
// For a layer named Routes the line reads "RZLayer [Routes]: Generated map image."
TRAVEXOR_MESSAGE(68, GeneratedMapImage, L"RZLayer [%1]: Generated map image.");
// One text for two cases, a name that the map lacks and a layer of another type, so the reader of
// the log has to check both. An empty name has LayerNameEmpty.
TRAVEXOR_MESSAGE(78, LayerNotFound, L"Layer [%1] could not be found in the map or is of the wrong type.");
TRAVEXOR_MESSAGE(79, LayerNameEmpty, L"The input layer name was empty.");
// Takes the layer and then the token, in the same order as LoadedLayerForToken, so that the save
// and the later load of one token can be matched in the log.
TRAVEXOR_MESSAGE(88, SavedLayerForToken, L"RZLayer [%1]: Saved RZLayer for token %2.");
TRAVEXOR_MESSAGE(89, LoadedLayerForToken, L"RZLayer [%1]: Loaded RZLayer for token %2.");
TRAVEXOR_MESSAGE(92, SavingLayersProhibited,
                 L"The service has been constrained to prohibit saving layers on the server.");
TRAVEXOR_MESSAGE(93, SavedLayerOnServer, L"Saved layer on server [%1].");
TRAVEXOR_MESSAGE(94, LayerDirectoryNotOutputDirectory,
                 L"The RZServer throttling parameter RZLayerDir [%1] is not defined as a server output directory.");
TRAVEXOR_MESSAGE(117, OriginalContextNotRestored,
                 L"RZLayer [%1]:  Could not attach the original RZContext to the RZLayer.");
// Neighbouring literals are joined with nothing between them, so the blank before the closing
// quote is what keeps "was" and "saved" apart. Keep such blanks when a split text is wrapped anew.
TRAVEXOR_MESSAGE(118, TokenOlderThanNetwork,
                 L"RZLayer [%1]:  The input token references a network dataset that has been built since the layer was "
                 L"saved on the server.");
TRAVEXOR_MESSAGE(121, OutOfContiguousMemory, L"RZLayer [%1]: Could not allocate enough contiguous memory.");
TRAVEXOR_MESSAGE(123, InvalidAttributeParameter, L"The attribute name [%1] or parameter name [%2] is invalid.");
TRAVEXOR_MESSAGE(143, CachedLayers, L"Cached the RZLayers in the map.");
TRAVEXOR_MESSAGE(148, UsingLayerDirectory, L"Using [%1] as the RZLayer directory.");
TRAVEXOR_MESSAGE(149, NoNetworkLayers,
                 L"RZServer requires at least one network analysis or network dataset layer to be in the map.");
// Written as name=value pairs and not as a sentence. Changing a name or the semicolon changes what
// a program that reads the log has to look for.
TRAVEXOR_MESSAGE(157, ServiceUsage, L"numObjects=%1; taskName=%2");
TRAVEXOR_MESSAGE(158, StaleDataConnections,
                 L"RZLayer [%1]: Connections to the data are stale.  Recreating the service instance.");
TRAVEXOR_MESSAGE(250, DebugLayerPackage, L"Debug layer package name: %1");
TRAVEXOR_MESSAGE(251, SolveTimeExceeded, L"Solve operation exceeded time limit.");
TRAVEXOR_MESSAGE(
    7112, ForcedHierarchyWithoutAttribute,
    L"The service has forced the analysis to use the hierarchy, but the hierararchy attribute name was not specified.");
TRAVEXOR_MESSAGE(7113, HierarchyForced, L"The service has forced the analysis to use the hierarchy.");
// The layer comes first and the three sizes after it: Costs, 10, 20 and 2 give "RZLayer [Costs]:
// Generated 10 x 20 x 2 OD Matrix."
TRAVEXOR_MESSAGE(7119, GeneratedODMatrix, L"RZLayer [%1]: Generated %2 x %3 x %4 OD Matrix.");
// The single placeholder holds the whole list, so the caller joins the ignored names into one
// string first. UnknownRestrictionAttributes works the same way.
TRAVEXOR_MESSAGE(7133, UnknownCostAttributes, L"The following cost attributes are not valid and were ignored:  %1");
TRAVEXOR_MESSAGE(7134, UnknownRestrictionAttributes,
                 L"The following restriction attributes are not valid and were ignored:  %1");
// The old cutoff comes before the new one. Swapped arguments would still read well but state the
// reverse.
TRAVEXOR_MESSAGE(7135, OverridingDefaultCutoff, L"Overriding default cutoff of %1 to %2 (%3).");
// There is no earlier cutoff to name here, so the part in parentheses is %2 and not %3 as in
// OverridingDefaultCutoff.
TRAVEXOR_MESSAGE(7136, ImplicitDefaultCutoff, L"Setting an implicit default cutoff to %1 (%2).");
TRAVEXOR_MESSAGE(7137, RouteCutoffSet, L"Setting RouteCutoff override to %1 (%2).");
// Here the value that stays comes last: %1 is the cutoff that was not applied and %3 the one
// already in force.
TRAVEXOR_MESSAGE(7138, RouteCutoffAlreadySet,
                 L"Skip setting RouteCutoff override to %1 (%2) as it is already set to %3.");
TRAVEXOR_MESSAGE(33001, PropertiesMissing, L"RZServerProperties object in RZServer::Construct is null.");
TRAVEXOR_MESSAGE(33002, InvalidLayerPath, L"Invalid RZLayer Path.");
TRAVEXOR_MESSAGE(33003, CannotOpenSavedLayer, L"Could not open RZLayer on server for token [%1].");
TRAVEXOR_MESSAGE(33004, PackageDirectoryEmpty, L"Output directory for layer package is empty.");
// Like DirectionsAndCompactDirections and LinesAndMatrix, this is for two outputs that exclude
// each other and were both asked for. It does not fit a request that asks for neither.
TRAVEXOR_MESSAGE(33005, GeometriesAndRecordSet,
                 L"The request specified to return the result both as an array of geometries and as a recordset, which "
                 L"is invalid.  Set to return only one of them.");
TRAVEXOR_MESSAGE(33006, NoDrivingDirections, L"The network dataset does not support driving directions.");
TRAVEXOR_MESSAGE(33007, DirectionsAndCompactDirections,
                 L"The request specified to return both Directions and Compact Directions, which is invalid.  Set only "
                 L"one of these parameters to true.");
TRAVEXOR_MESSAGE(33008, InvalidTravelMode,
                 L"The travel mode settings were not applied because the travel mode is invalid: %1");
TRAVEXOR_MESSAGE(
    33009, OptimizedRoutesNotSupported,
    L"The value for findBestSequence can only be false since the service does not support finding optimized routes.");
TRAVEXOR_MESSAGE(33010, TimeWindowsRestricted, L"Using time windows has been restricted.");
// The ground here is the network's impedance attribute, which is not in units of time; where the
// service itself forbids time windows, the text is TimeWindowsRestricted.
TRAVEXOR_MESSAGE(33011, TimeWindowsIgnored,
                 L"The UseTimeWindows property was ignored because the impedance attribute is not time based.");
// The value comes first and the name of what it was given for second, as in ValueRefused, which
// adds the reason as %3.
TRAVEXOR_MESSAGE(33012, UnknownKeyword, L"The value %1 of %2 is not one of its keywords.");
TRAVEXOR_MESSAGE(33013, NoServerKind, L"The layer's solver is of a kind that the server does not publish.");
TRAVEXOR_MESSAGE(33014, LayerTokenInvalid, L"The layer token [%1] is not one that the server gives out.");
// %2 is the limit. The number of inputs that were sent does not appear, unlike in
// TooManyFacilitiesToFind, which gives both numbers.
TRAVEXOR_MESSAGE(33015, TooManyInputLocations,
                 L"The number of input locations loaded into %1 exceeded the maximum of %2 allowed by the service.");
TRAVEXOR_MESSAGE(33016, TooManyStreetFeatures,
                 L"The number of street features affected by %1 has exceeded the limit of %2 allowed by the service.");
TRAVEXOR_MESSAGE(33017, PropertySetsNotConverted,
                 L"Failed to convert the input propertyset into a recordset to load into the RZClass \"%1\".");
TRAVEXOR_MESSAGE(33018, InputFieldNotMapped,
                 L"Input field [%1] was not mapped to a field in the network analysis class \"%2\".");
TRAVEXOR_MESSAGE(33019, TooManyFacilitiesToFind,
                 L"The number of facilities to find exceeded the amount allowed by the service.  Attempted to find %1, "
                 L"but only %2 allowed.");
// The keyword is spelled out inside the text, as in several texts below, so renaming the constant
// does not change what the client reads; the text has to be changed along with it.
TRAVEXOR_MESSAGE(
    33020, DetailedPolygonsNotSupported,
    L"The value for outputPolygons cannot be kovuRZOutputPolygonDetailed since the service does not support "
    L"generating detailed polygons.");
TRAVEXOR_MESSAGE(33021, LinesNotSupported,
                 L"The value for outputLines can only be kovuRZOutputLineNone since the service does not support "
                 L"generating service area lines.");
// Tells of a changed setting, not of a refusal: the polygon parameter is kept and the line
// parameter is made to follow it.
TRAVEXOR_MESSAGE(33022, OverlapLinesOverridden,
                 L"Overriding the OverlapLine parameter to be the same as the OverlapPolygon parameter.");
// The unit is fixed in the text, so a limit held in another unit has to be converted to meters
// before it is passed. The distance that was asked for is not shown.
TRAVEXOR_MESSAGE(33023, TrimDistanceTooLarge, L"The polygon trim distance cannot be greater than %1 meters.");
TRAVEXOR_MESSAGE(33024, TooManyBreaks,
                 L"The number of breaks specified, %1 is greater than the maximum number of breaks allowed, %2.");
// This and the next five texts form three pairs, with and without walking, and take the break
// value before its limit. A break of 30 against a threshold of 20 reads "The break value, 30,
// exceeds the threshold, 20", and swapped arguments would make it nonsense.
TRAVEXOR_MESSAGE(33025, BreakAboveDetailedPolygonsWalking,
                 L"The break value, %1, exceeds the threshold, %2, set to generate detailed polygons when walking.");
TRAVEXOR_MESSAGE(33026, BreakAboveDetailedPolygons,
                 L"The break value, %1, exceeds the threshold, %2, set to generate detailed polygons.");
TRAVEXOR_MESSAGE(33027, BreakAboveMaximumWalking,
                 L"The break value, %1 is greater than the maximum break value allowed, %2, when walking.");
TRAVEXOR_MESSAGE(33028, BreakAboveMaximum, L"The break value, %1 is greater than the maximum break value allowed, %2.");
TRAVEXOR_MESSAGE(33029, BreakAboveLinesWalking,
                 L"The break value, %1, exceeds the threshold, %2, set to generate service area lines when walking.");
TRAVEXOR_MESSAGE(33030, BreakAboveLines,
                 L"The break value, %1, exceeds the threshold, %2, set to generate service area lines.");
TRAVEXOR_MESSAGE(33031, LinesAndMatrix,
                 L"The request specified to return ODLines and ODCostMatrix, which is invalid.  Set to return only the "
                 L"lines or the matrix.");
// Covers both wrong combinations, lines together with a matrix and neither of the two, whereas
// LinesAndMatrix fits the first alone.
TRAVEXOR_MESSAGE(33032, PopulateODLinesOrMatrix,
                 L"You must set PopulateODLines to true or set MatrixResultType to anything but "
                 L"kovuRZODCostMatrixNone, but not both.");
// The new value is part of the text and not an argument, so the caller chooses between this and
// PopulateODLinesFalse by the value that it has set. The two MatrixResultType texts below are
// chosen the same way.
TRAVEXOR_MESSAGE(33033, PopulateODLinesTrue, L"PopulateODLines was changed to true.");
TRAVEXOR_MESSAGE(33034, PopulateODLinesFalse, L"PopulateODLines was changed to false.");
TRAVEXOR_MESSAGE(33035, MatrixResultTypeNone, L"MatrixResultType was changed to kovuRZODCostMatrixNone.");
TRAVEXOR_MESSAGE(33036, MatrixResultTypeFull, L"MatrixResultType was changed to kovuRZODCostMatrixFull.");
TRAVEXOR_MESSAGE(33037, SparseMatrixRequired,
                 L"The value for outputType can only be kovuRZODOutputSparseMatrix since the service does not support "
                 L"kovuRZODOutputNoLines or kovuRZODOutputStraightLines.");
TRAVEXOR_MESSAGE(33038, TooManyDestinationsToFind,
                 L"The number of destinations to find exceeded the number allowed by the service.  Attempted to find "
                 L"%1, but only %2 allowed.");
TRAVEXOR_MESSAGE(33039, InvalidPropertySet,
                 L"Invalid PropertySet.  PropertySets for RZServerPropertySets must be created within the "
                 L"ServerContext.");
// The first property set defines the fields for all of them. If it holds Name alone and the second
// holds Name and Speed, Speed is the property reported here.
TRAVEXOR_MESSAGE(33040, PropertyNotMapped,
                 L"Input property [%1] could not be mapped to a valid field type or was not specified in the first "
                 L"PropertySet which is used to define the input fields.");
// Numbered 33045 although it stands between 33040 and 33041. The number after the last of this
// series is therefore 33046, even though 33044 is further down.
TRAVEXOR_MESSAGE(33045, UnmappedVariantType,
                 L"Could not map the input propertyset's variant type to a valid field type.");
TRAVEXOR_MESSAGE(
    33041, NotADirectionsTimeAttribute,
    L"The value %1 of DirectionsTimeAttributeName is not a cost attribute of the network in units of time.");
// %2 is the kind of parameters that the layer takes, not the kind that the request sent.
TRAVEXOR_MESSAGE(33042, ParametersOfAnotherKind,
                 L"The parameters of the request are not of the kind of layer [%1], which takes %2.");
TRAVEXOR_MESSAGE(33043, ValueRefused, L"The value %1 of %2 is refused: %3");
TRAVEXOR_MESSAGE(33044, NotADirectionsLengthUnit,
                 L"The value %1 of DirectionsLengthUnits is not a unit in which directions give lengths.");
TRAVEXOR_MESSAGE(7105, CannotReachServer, L"Could not access RZServer.");
TRAVEXOR_MESSAGE(155, WorldIndexInitialized, L"World index initialized to use [%1].[%2] and default to [%3] region.");
TRAVEXOR_MESSAGE(156, NotInOneRegion, L"The input points are not all located within a single region.");
TRAVEXOR_MESSAGE(238, RemoteSolveFailed, L"Solving remote layer [%1] returned an unexpected error [%2].  ");
// For points outside the data; NotInOneRegion is for points that no single region holds together.
TRAVEXOR_MESSAGE(202, NotInCoverageArea, L"The input points are not within the data coverage area.");
TRAVEXOR_MESSAGE(7140, TraversalNotReturned, L"The region does not support returning the requested FeatureSet [%1].");

}  // namespace Message
}  // namespace kovu
