/*
 * Declares the messages of directions, each with a number, a name and a text. The placeholders %1
 * and %2 are filled by position, so a change of their order in a text has to be matched at the
 * calls.
 */
#pragma once

#include "travexor/base/resource_string.h"

namespace kovu::Message {

TRAVEXOR_MESSAGE(10103, DirectionsTimeAttributeMissing,
                 L"Time attribute specified for directions engine does not exist in network dataset.");
// Two error codes lead to this text, not_configured and invalid_attribute_type.
TRAVEXOR_MESSAGE(10104, InvalidDirectionsConfiguration, L"Invalid directions configuration in the network dataset.");
TRAVEXOR_MESSAGE(10106, DirectionsStringMissing, L"There is no directions resource string with given identifier [%1].");
TRAVEXOR_MESSAGE(10108, SolveRequiredForDirections, L"Solve required prior to generating directions.");
TRAVEXOR_MESSAGE(10115, InvalidDirectionsLengthUnits, L"Invalid directions length units.");
TRAVEXOR_MESSAGE(10120, DirectionsStyleNotFound, L"Specified style cannot be found.");
// Reported when the solve kept its clock by another attribute than the one directions use.
TRAVEXOR_MESSAGE(10124, DirectionsAttributeMustMatchImpedance,
                 L"When time windows are enabled, the directions attribute must match the impedance attribute.");
// The interface language is passed as %1 and the language that was asked for as %2.
TRAVEXOR_MESSAGE(10125, DefaultDirectionsLanguageUsed,
                 L"Default %1 language was used for directions because the specified language, %2, was not found.");
// Takes the field before the table, the reverse of how the collected pairs store them.
TRAVEXOR_MESSAGE(10126, DirectionsFieldMissing, L"Missed required field %1 in source %2.");
TRAVEXOR_MESSAGE(10127, DirectionsFieldTypeInvalid, L"Invalid type for field %1 in source %2.");
TRAVEXOR_MESSAGE(10128, UnexpectedDirectionsError, L"An unexpected error occurred while generating directions.");
TRAVEXOR_MESSAGE(10129, NoDirectionsLengthAttribute, L"No length attribute in the directions setup.");
TRAVEXOR_MESSAGE(10130, DirectionsNotImplemented, L"Not implemented.");
TRAVEXOR_MESSAGE(10131, InvalidDirectionsResources, L"Invalid directions resources.");
TRAVEXOR_MESSAGE(10132, DirectionsResourceVersion, L"Directions resource file version does not match.");
// Serves both as the message for codes without a row of their own and as the text of the exception
// that ends a run with problems.
TRAVEXOR_MESSAGE(10133, DirectionsError, L"An error occurred while generating directions.");
TRAVEXOR_MESSAGE(10134, DirectionsResourceFileNotFound,
                 L"Directions resource file is not found. Path \"%1\" does not exist.");
// From here on the texts are short labels without placeholders.
TRAVEXOR_MESSAGE(10135, ManeuverClassMapping, L"Maneuver Class");
TRAVEXOR_MESSAGE(10136, FromFloorNameMapping, L"Floor Name (From)");
TRAVEXOR_MESSAGE(10137, ToFloorNameMapping, L"Floor Name (To)");
TRAVEXOR_MESSAGE(10138, FromLevelMapping, L"Level (From)");
TRAVEXOR_MESSAGE(10139, ToLevelMapping, L"Level (To)");
TRAVEXOR_MESSAGE(10140, AdministrativeAreaMapping, L"Administrative Area");
TRAVEXOR_MESSAGE(10141, RoadClassMapping, L"Feature Category");
TRAVEXOR_MESSAGE(10142, DrivingSideMapping, L"Driving Side");
TRAVEXOR_MESSAGE(10143, CountryRegionMapping, L"Country/Region Code");

}  // namespace kovu::Message
