/*
 * Holds texts for names and errors, each under a number and the name by which code refers to it. A
 * text with %1 or further places is called with its values, as LocateKeyMissing(key); one without
 * is used by its bare name, as NoSourceToLocateOn. No number occurs twice here, though they do not
 * stand in order.
 */
#pragma once

#include "travexor/base/resource_string.h"

namespace kovu::Message {

TRAVEXOR_MESSAGE(23, LocationRowName, L"Location");
TRAVEXOR_MESSAGE(33, ItemRowName, L"Item");
// Adjacent literals join into one text, so the space at the end of a piece has to stay: without
// it, this would read "networkdataset".
TRAVEXOR_MESSAGE(36, ContextNotBound,
                 L"The network analysis context has not been correctly bound to a network dataset or the network "
                 L"dataset could not be accessed.");
TRAVEXOR_MESSAGE(38, AnalysisWorkspaces, L"Network Analysis Workspaces");
TRAVEXOR_MESSAGE(39, AnalysisWorkspace, L"Network Analysis Workspace");
TRAVEXOR_MESSAGE(87, LocationsRowName, L"Locations");
TRAVEXOR_MESSAGE(60, ResultInitializeRetired,
                 L"IRZResult.Initialize has been deprecated and should not be called.  Use IRZResult2.Create instead.");
TRAVEXOR_MESSAGE(104, ContextAlreadyInitialized, L"The RZContext has already been initialized.");
TRAVEXOR_MESSAGE(105, ContextNotInitialized, L"The RZContext has not been initialized.");

TRAVEXOR_MESSAGE(106, DefinitionWithoutName, L"The RZClassDefinition must have a non-empty name.");
TRAVEXOR_MESSAGE(107, DefinitionWithoutFields, L"The RZClassDefinition must have one or more fields.");
// Together with the two texts on ClassCLSID below, this means exactly one shape field for a
// feature class and none for another.
TRAVEXOR_MESSAGE(108, SecondShapeField, L"The RZClassDefinition cannot have more than one shape field.");
// One field of each type is no conflict: the group field gathers rows, and the sequence field
// orders them within the group.
TRAVEXOR_MESSAGE(109, SecondGroupOrSequenceField,
                 L"The RZClassDefinition cannot have more than one field of type group or sequence.");
TRAVEXOR_MESSAGE(110, GroupAndSequenceField, L"The RZClassDefinition cannot have a field of type group and sequence.");
TRAVEXOR_MESSAGE(111, ShapeAsGroupOrSequence,
                 L"The RZClassDefinition cannot have a shape field of type group or sequence.");
TRAVEXOR_MESSAGE(112, SequenceFieldNotInteger, L"RZClassDefinition fields of type sequence must store integer values.");
// Wider than the rule for sequence fields, since groups are only compared, while sequence numbers
// are counted up.
TRAVEXOR_MESSAGE(113, GroupFieldNotTextOrInteger,
                 L"RZClassDefinition fields of type group must store string or integer values.");
TRAVEXOR_MESSAGE(114, ShapeInNonFeatureClass,
                 L"RZClassDefinitions with non-feature ClassCLSID values cannot have a shape field.");
TRAVEXOR_MESSAGE(115, FeatureClassWithoutShape,
                 L"RZClassDefinitions with feature ClassCLSID values must have a shape field.");
TRAVEXOR_MESSAGE(122, DefinitionGeometryInvalid, L"The RZClassDefinition has an invalid geometry type.");

TRAVEXOR_MESSAGE(243, QuantityListNotNumeric,
                 L"The '%1' from source field '%2' contains non-numeric values and can not be converted.");
TRAVEXOR_MESSAGE(244, ErrorOnRow, L"Error encountered on row '%1'.");
TRAVEXOR_MESSAGE(245, ErrorInTable, L"Error encountered in '%1' table.");
TRAVEXOR_MESSAGE(246, StaticSeedPointsNotSupported,
                 L"Route static seed points no longer supported. Please delete all static seed point records and try "
                 L"again.");

// ApplySources stops at the first source it cannot match, so there %1 is a single name, spelled as
// in the settings.
TRAVEXOR_MESSAGE(4646, SourceNamesNotValid, L"The following source names are not valid: %1");
TRAVEXOR_MESSAGE(4656, QuantityNotNumeric,
                 L"Could not convert \"%1\" from field \"%2\" to a numeric value (Name = \"%3\").");
// Thrown for a "default" section whose source list is empty while relocation is allowed.
TRAVEXOR_MESSAGE(4785, NoSourceToLocateOn, L"You must specify at least one source to locate on.");
// The claim that nothing was applied holds because ApplyLocateSettings restores the earlier state
// before it passes the exception on.
TRAVEXOR_MESSAGE(4796, LocateKeyMissing, L"The locate settings were not applied because the \"%1\" key is missing.");
// Names the key, not the value: a tolerance of -1 is reported as "tolerance", and a source that is
// no object as "sources".
TRAVEXOR_MESSAGE(4797, LocateValueInvalid,
                 L"The locate settings were not applied because the value for the \"%1\" key is invalid.");
TRAVEXOR_MESSAGE(4803, ObjectIdsTooLarge, L"Could not convert 64-bit ObjectID field values to 32-bit integers.");
TRAVEXOR_MESSAGE(4822, UnexpectedFieldValue, L"Unexpected value for field: %1");
TRAVEXOR_MESSAGE(8063, NoMemoryForRouteShape, L"There is insufficient available memory to make the route shape.");

// Also of the scripting objects and of snapping to roads.
TRAVEXOR_MESSAGE(4618, TooManyInputRows, L"Table being loaded exceeds limit of %1 records.");
TRAVEXOR_MESSAGE(4619, InvalidMessageSeverity, L"Invalid message severity value.");
TRAVEXOR_MESSAGE(4622, NetworkHasNoTravelModes, L"Network has no travel modes.");
TRAVEXOR_MESSAGE(4623, NegativeRowLimit, L"Limit value cannot be negative.");
TRAVEXOR_MESSAGE(4786, DuplicateSources, L"The list cannot contain duplicate items.");
TRAVEXOR_MESSAGE(4787, ToleranceUnitsNotDistance, L"Search tolerance must be in distance units.");
TRAVEXOR_MESSAGE(4790, NegativeTolerance, L"Search tolerance value cannot be negative.");
TRAVEXOR_MESSAGE(4801, InvalidTravelModeName, L"Invalid travel mode name: \"%1\"");

}  // namespace kovu::Message
