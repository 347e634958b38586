/*
 * Two macro lists are the single source for text types and placeholders. Each row becomes an
 * enumerator here and an entry of a name table in vocabulary.cpp, so a number and its name cannot
 * drift apart. A text type goes into the key that selects a template; a placeholder is read from
 * the tokens of that template and looked up in the arguments of the request. Text types get their
 * number from their position, while placeholders carry theirs in the row, so the two lists follow
 * different rules when they change.
 */
#pragma once

/// The names and numbers of the sentences in the resource file, and of the arguments that go into them.

#include <cstdint>
#include <optional>
#include <string_view>

// clang-format off

/// Numbered from 1 in this order, on which resource files rely.
#define TRAVEXOR_TEXT_TYPES(X) \
  X(Header) X(Footer) X(FooterTime) X(FooterSide) X(FooterTimeSide) X(Arrive) X(ArriveTime) X(ArriveSide) \
  X(ArriveTimeSide) X(Depart) X(TakeFerry) X(StopDepart) X(StopDepartHwy) X(Roundabout) X(RoundaboutExit) \
  X(RoundaboutRamp) X(RoundaboutRampTo) X(RoundaboutExitRamp) X(UTurn) X(UTurnViaRoundabout) \
  X(UTurnViaRoundaboutExit) X(UTurnAtLandmark) X(UTurnAtStopSign) X(UTurnAtTrafficLight) X(ForkToMerge) \
  X(ForkToMergeUseLane) X(ForkTo) X(ForkToUseLane) X(ForkOnto) X(ForkOntoUseLane) X(Fork) X(ForkUseLane) \
  X(ForkToStay) X(ForkToStayUseLane) X(ForkAtExitToStay) X(ForkAtExitToStayUseLane) X(ForkAtLandmark) \
  X(ForkAtLandmarkUseLane) X(ForkAtStopSign) X(ForkAtStopSignUseLane) X(ForkAtTrafficLight) \
  X(ForkAtTrafficLightUseLane) X(TakeExitToMergeOntoHighwaySide) X(TakeExitToMergeOntoHighwaySideUseLane) \
  X(TakeExitToMergeOntoHighway) X(TakeExitToMergeOntoHighwayUseLane) X(TakeExitToStreetSide) \
  X(TakeExitToStreetSideUseLane) X(TakeExitToStreet) X(TakeExitToStreetUseLane) X(TakeRampToMergeOntoHighway) \
  X(TakeRampToMergeOntoHighwayUseLane) X(TakeRampToRoad) X(TakeRampToRoadUseLane) X(TurnOn) X(TurnOnUseLane) \
  X(TurnAt) X(TurnAtUseLane) X(TurnAtLandmark) X(TurnAtLandmarkUseLane) X(TurnAtStopSign) X(TurnAtStopSignUseLane) \
  X(TurnAtTrafficLight) X(TurnAtTrafficLightUseLane) X(PathCurves) X(PathCurvesUseLane) X(PathCurvesAt) \
  X(PathCurvesAtUseLane) X(DoubleTurn) X(EventCrossingBoundary) X(EventTimeChanged) X(EventTakeRoundaboutToStay) \
  X(EventTakeRoundaboutExitToStay) X(EventRestrictionViolation) X(EventRoadClosure) \
  X(EventLandmarkManeuverGuidance) X(ConfirmationLandmarkOnSide) X(ConfirmationLandmark) \
  X(ConfirmationLandmarkWithPrepositionOnSide) X(ConfirmationLandmarkWithPreposition) X(RailwayCrossingLandmark) \
  X(TimeZoneChangeHrMin) X(TimeZoneChangeHr) X(TimeZoneChangeMin) X(ManeuverAtLandmark) X(CrossingBoundaryFerry) \
  X(CrossingBoundaryTurn) X(LegalUTurn) X(EndOfFerry) X(ShortManeuver) X(ShortManeuverStraight) X(ManeuverMerge) \
  X(ManeuverMergeStraight) X(ManeuverDistance) X(ManeuverQuarterDistance) X(ArrivalDistance) \
  X(ArrivalQuarterDistance) X(ArrivalDistanceWithSide) X(ArrivalQuarterDistanceWithSide) X(AtDestination) \
  X(AtDestinationWithSide) X(campusHeader) X(campusFooter) X(campusFooterTime) X(campusFooterSide) \
  X(campusFooterTimeSide) X(campusArrive) X(campusArriveTime) X(campusArriveSide) X(campusArriveTimeSide) \
  X(campusDepart) X(campusDepartThrough) X(campusDepartOn) X(campusContinueThrough) X(campusContinueOn) \
  X(campusManeuver) X(campusManeuverWalkwayOn) X(campusManeuverWalkwayAndGoOn) X(campusManeuverHallwayThrough) \
  X(campusManeuverHallwayAndGoThrough) X(campusManeuverDestinationToward) X(campusManeuverDestinationAndGoToward) \
  X(campusManeuverWalkwayDestination) X(campusManeuverHallwayDestination) X(campusDoubleTurnHallway) \
  X(campusElevation) X(campusElevationTurn) X(campusEnter) X(campusExit) X(campusEnterBuilding) \
  X(campusRestrictionViolation) X(campusLandmarkManeuverGuidance) X(campusEventLandmarkPassageVerificationPosition) \
  X(campusEventLandmarkPassageVerification) X(campusManeuverNearLandmark) X(maritimeHeader) X(maritimeFooter) \
  X(maritimeFooterSide) X(maritimeArrive) X(maritimeArriveSide) X(maritimeDepart) X(maritimeStopDepartAzimuth) \
  X(maritimeStopDepart) X(maritimeTurnOn) X(maritimeTurnOnAzimuth) X(maritimeEventTimeChanged) \
  X(maritimeEventRestrictionViolation) X(maritimeTimeZoneChangeHrMin) X(maritimeTimeZoneChangeHr) \
  X(maritimeTimeZoneChangeMin) X(summaryDistancePlural) X(summaryTimePlural) X(summaryShortTime) \
  X(summaryShortDistancePlural) X(summaryManeuverDrive) X(summaryManeuverWalk) X(summaryStopStayTime) \
  X(summaryStopWaitTime) X(summaryStopViolationTime) X(summaryStopDistance) X(summaryStopTimeWindow) \
  X(summaryTotalDistance) X(summaryTotalTime) X(summaryTotalWaitTime) X(summaryTotalViolationTime) \
  X(summaryStartTime) X(summaryFinishTime) X(summaryDrivingDistance) X(summaryWalkingDistance) \
  X(summaryDrivingTime) X(summaryWalkingTime) X(transit) X(abbreviations) X(messageInsufficientNumberOfStops) \
  X(messageStopUnlocated) X(messageStopLocatedOnNonTraversableElement) X(messageStopLocatedOnSoftRestrictedElement) \
  X(messagePointBarrierUnlocated) X(messagePointBarrierInvalidAddedCostAttributeName) \
  X(messageLineBarrierInvalidScaledCostAttributeName) X(messageLineBarrierDoesNotCoverAnyNetworkElements) \
  X(messagePolygonBarrierInvalidScaledCostAttributeName) X(messagePolygonBarrierDoesNotCoverAnyNetworkElements) \
  X(messagePolygonBarrierNonPositiveScaledCostAttribute) X(messagePolylineBarrierNonPositiveScaledCostAttribute) \
  X(messageInvalidImpedanceAttribute) X(messageInvalidRestrictionAttribute) X(messageInvalidAccumulateAttribute) \
  X(messageInvalidDirectionsTimeAttribute) X(messageInvalidDirectionsDistanceAttribute) \
  X(messageInvalidAttributeParametersAttributeName) X(messageInvalidAttributeParametersParameterName) \
  X(messageInvalidAttributeParametersValueType) X(messageInvalidAttributeParametersRestrictionUsageValue) \
  X(messageNeutralAttributeParametersRestrictionUsageValue) X(messageTraversedSoftRestrictedElements) \
  X(messageNetworkHasNoHierarchyAttribute) X(messageNoPathFoundBetweenStops) \
  X(messageUndefinedInputSpatialReference) X(messageUndefinedOutputSpatialReference) \
  X(messageInvalidDirectionsStyle) X(messageInvalidDirectionsLanguage) \
  X(messageDirectionsTimeAndImpedanceAttributeMismatch) X(messageInvalidDirectionsRoadClassAttribute) \
  X(messageStopIsUnreachable) X(messageStopTimeWindowStartsBeforeUnixEpoch) X(messageStopTimeWindowIsInverted) \
  X(messageWalkingModeRouteTooLarge) X(messageStopHasNullGeometry) X(messagePointBarrierHasNullGeometry) \
  X(messagePolylineBarrierHasNullGeometry) X(messagePolygonBarrierHasNullGeometry) \
  X(messageUnsupportedSearchWhereClause) X(messageStopHasInvalidAddedCost) X(messageInsufficientNumberOfFacilities) \
  X(messageFacilityHasNullGeometry) X(messageFacilityHasInvalidAddedCostAttributeName) \
  X(messageFacilityHasNegativeAddedCostAttribute) X(messageFacilityHasInvalidImpedanceCutoff) \
  X(messageInsufficientNumberOfIncidents) X(messageIncidentHasNullGeometry) \
  X(messageIncidentHasInvalidAddedCostAttributeName) X(messageIncidentHasNegativeAddedCostAttribute) \
  X(messageInvalidTargetFacilityCount) X(messageIncidentHasInvalidImpedanceCutoff) \
  X(messageStartTimeIsBeforeUnixEpoch) X(messageInvalidDefaultImpedanceCutoff) \
  X(messageInvalidDefaultTargetFacilityCount) X(messageInvalidPolygonBufferDistance) \
  X(messagePolylinesCannotBeReturned) X(messageTimeWindowsWithNonTimeImpedance) \
  X(messageServiceCannotProperlyCalculateTimeShift) X(messageTravelModeHasBeenSetToDefault) \
  X(messageTimeWindowStartDateWasChanged) X(messageUnsupportedStopType) X(messageRouteStartsOrEndsOnWaypoint) \
  X(messageWaypointsAndRestBreaksForbiddenReordering) X(messageWaypointHasTimeWindows) \
  X(messageWaypointHasAddedCostAttribute) X(messageStopHasInvalidCurbApproach) \
  X(messagePointBarrierHasInvalidCurbApproach) X(messageFacilityHasInvalidCurbApproach) \
  X(messageIncidentHasInvalidCurbApproach) X(messageNetworkDoesNotSupportDirections) \
  X(messageDirectionsLanguageNotFound) X(messageInvalidDynamicTrafficData) X(messageUnknownName) \
  X(messageUnknownCondition) X(messageUnsupportedNetworkAttributeEvaluator)

/// The sign before a name tells a text of the route (%), a phrase (#) and a number ($) apart.
#define TRAVEXOR_PLACEHOLDERS(X) \
  X(1, "%", StopNameArrival) X(2, "%", StopNameDeparture) X(3, "%", Destination) X(4, "%", BranchOrStreet) \
  X(5, "%", RampBranchOrStreet) X(6, "%", RoundaboutStreet) X(7, "%", SignpostExit) X(8, "%", StreetName) \
  X(9, "%", StreetUturn) X(10, "%", UturnIntersectionOrCross) X(11, "%", StreetFirstManeuver) \
  X(12, "%", StreetSecondManeuver) X(13, "%", Ferry) X(14, "%", IntersectionName) X(15, "%", IntersectionFirst) \
  X(16, "%", CrossToward) X(17, "%", IntersectionOrCross) X(18, "%", BoundaryName) X(19, "%", TimeShift) \
  X(20, "%", LandmarkName) X(21, "%", TurnPrepositionAndLandmark) \
  X(22, "%", ConfirmationLandmarkNameWithPreposition) X(23, "%", ConfirmationLandmarkNameWithPrepositionAndSide) \
  X(24, "%", ManeuverAtLandmark) X(25, "%", RestrictionName) X(26, "%", Hours) X(27, "%", Minutes) \
  X(28, "%", ManeuverText) X(29, "#", QuarterDistance) X(30, "#", LaneGuidance) X(31, "#", EarlyLate) \
  X(32, "#", StopSide) X(33, "#", Azimuth) X(34, "#", StopDepartActionLocal) X(35, "#", StopDepartActionHwy) \
  X(36, "#", ExitNumber) X(37, "#", RampSide) X(38, "#", TakeRampAction) X(39, "#", RampToHighwayAction) \
  X(40, "#", ForkAction) X(41, "#", RoadAction) X(42, "#", RoadOrRampAction) X(43, "#", PathCurveAction) \
  X(44, "#", ManeuverFirst) X(45, "#", ManeuverSecond) X(46, "#", LandmarkPosition) X(47, "#", Sign) \
  X(48, "#", GetOffFerryAction) X(49, "#", Maneuver) X(50, "#", ArrivalDistanceSide) X(51, "#", ArrivalSide) \
  X(52, "$", Distance) X(57, "%", NameWalkway) X(58, "%", NameHallway) X(59, "%", FirstNameHallway) \
  X(60, "%", SecondNameHallway) X(61, "%", Intersection) X(62, "%", TowardNames) X(63, "%", BuildingName) \
  X(64, "%", FloorName) X(65, "#", FirstTurn) X(66, "#", SecondTurn) X(67, "#", ElevationName) \
  X(68, "#", ElevationCourse) X(69, "#", Turn) X(70, "#", SimpleTurn) X(71, "#", SailingLineName) \
  X(72, "#", TurnAction) X(73, "#", ContinueAction) X(74, "#", DistancePlaceholder) \
  X(75, "#", ShortTimePlaceholder) X(76, "#", LongTimePlaceholder) X(77, "#", DateTimeStart) \
  X(78, "#", DateTimeFinish) X(79, "%", StopName) X(80, "%", WaypointName) X(81, "%", FacilityName) \
  X(82, "%", IncidentName) X(83, "%", PointBarrierName) X(84, "%", PolylineBarrierName) \
  X(85, "%", PolygonBarrierName) X(86, "%", AttributeName) X(87, "%", RestrictionAttributeName) \
  X(88, "%", ParameterName) X(89, "%", AppliedLanguageName) X(90, "%", RequiredLanguageName) \
  X(91, "%", InvalidValuesList) X(92, "%", AttributeNamesList) X(93, "%", RestrictionNamesList) \
  X(94, "%", StopNamesList) X(95, "%", ElementIndex)

// clang-format on

namespace kovu::travexor::directions {

// Add new names at the end of the list. A name put in before TakeFerry, which is 11, would make it
// 12, and a request for the ferry would then select the sentences that the resource file keeps for
// StopDepart. The type must stay one byte wide: template_key is copied to plain bytes with one
// byte for each field, and the packed key gives this field 8 bits. That leaves room for 255 names
// besides `none`; one more would not compile.
enum class text_type : uint8_t {
  // Takes the number 0, so that the first name of the list gets 1. It is also what stringId holds
  // in a key that has not been given a type. GetTextTypeName returns an empty name for it, and
  // FindTextType does not return it for any input.
  none,
// Gives no value, so the compiler counts on from `none`. The helper is undefined again after the
// list because the next enum defines it anew with three parameters, which would clash with this
// form.
#define TRAVEXOR_ENUMERATOR(name) name,
  // Expands to "Header, Footer, FooterTime," and so on, which makes them 1, 2 and 3. A name listed
  // twice does not compile. The spelling of a row is also the text that vocabulary.cpp stores for
  // it, so renaming one changes both the enumerator and the name that FindTextType accepts, while
  // its number stays the same.
  TRAVEXOR_TEXT_TYPES(TRAVEXOR_ENUMERATOR)
#undef TRAVEXOR_ENUMERATOR
};

// TakeToken reads an id as four bytes and casts it without a check, so a value may have no
// enumerator. PlaceholderName then returns an empty name, and expanding a template throws
// missing_string unless the arguments hold that id. The numbers jump from 52 to 57, so they cannot
// serve as an index into the table. No row uses 0, which is the id of a token that refers to no
// argument.
enum class placeholder : int32_t {
// The number is written out, as in `StreetName = (8)`, so rows can be moved or taken out without
// changing the others. The sign is dropped here; it matters just for the name table, where it is
// put before the name.
#define TRAVEXOR_ENUMERATOR(id, sign, name) name = (id),
  // Keep the numbers unique, since the compiler accepts two enumerators with one value. Such a
  // pair would share one entry in the arguments of a request, so the later setter would overwrite
  // the text of the earlier one, and PlaceholderName would return the name of the first row for
  // both. A repeated name, by contrast, does not compile, which is why a search by name has at
  // most one match.
  TRAVEXOR_PLACEHOLDERS(TRAVEXOR_ENUMERATOR)
#undef TRAVEXOR_ENUMERATOR
};

/// "TurnOn"; empty for a value without a name.
std::wstring_view GetTextTypeName(text_type type);
// The way back from GetTextTypeName: "UTurn" gives text_type::UTurn, which is 19. The whole name
// must match, including upper and lower case, so "uturn" gives nothing. An unknown or empty name
// gives an empty optional, so a caller has to test the result before using it, but need not test
// it for `none`.
std::optional<text_type> FindTextType(std::wstring_view name);

/// "%StreetName"; empty for a value without a name.
std::wstring_view PlaceholderName(placeholder id);
/// By its name without the sign: "StreetName".
std::optional<placeholder> FindPlaceholder(std::wstring_view name);

}  // namespace kovu::travexor::directions
