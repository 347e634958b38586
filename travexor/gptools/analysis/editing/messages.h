/*
 * Gives the texts of the editing tools, each under a number that occurs once and a name by which
 * the code uses it. A text without a placeholder serves as a plain value, as in a parameter's
 * display name. One with %1, %2 or %3 is called with that many arguments, in the order of the
 * digits, so a changed placeholder means a change at each call.
 */
#pragma once

#include "travexor/base/resource_string.h"
#include "travexor/gptools/framework/messages.h"

// The texts of the tools that load, change and report on an analysis layer.
namespace kovu::Message {

TRAVEXOR_MESSAGE(4113, MatchTypeParameter, L"Find Closest among All Classes");
TRAVEXOR_MESSAGE(4133, SubLayerParameter, L"Sub Layer");
TRAVEXOR_MESSAGE(4152, FieldMappingsParameter, L"Field Mappings");
TRAVEXOR_MESSAGE(4153, InputLocationsParameter, L"Input Locations");
TRAVEXOR_MESSAGE(4154, SearchToleranceParameter, L"Search Tolerance");
TRAVEXOR_MESSAGE(4155, SortFieldParameter, L"Sort Field");
TRAVEXOR_MESSAGE(4158, InputFeaturesParameter, L"Input Features");
// The labels from here to 4165 follow LocationValue from kSourceID to kDistance. Those for the
// ranges and the snapped Z stand at 4437 and 4438, in the reverse of their index order, so a
// label's number cannot be worked out from the index.
TRAVEXOR_MESSAGE(4159, SourceIDFieldParameter, L"Source ID Field");
TRAVEXOR_MESSAGE(4160, SourceOIDFieldParameter, L"Source OID Field");
TRAVEXOR_MESSAGE(4161, PositionFieldParameter, L"Percent Along Field");
TRAVEXOR_MESSAGE(4162, SideFieldParameter, L"Side of Edge Field");
TRAVEXOR_MESSAGE(4163, SnapXFieldParameter, L"Located X-Coordinate Field");
TRAVEXOR_MESSAGE(4164, SnapYFieldParameter, L"Located Y-Coordinate Field");
TRAVEXOR_MESSAGE(4165, DistanceFieldParameter, L"Distance from Feature Field");
TRAVEXOR_MESSAGE(4166, FileTypeParameter, L"Output File Type");
TRAVEXOR_MESSAGE(4167, DirectionsFileParameter, L"Output Directions File");
TRAVEXOR_MESSAGE(4168, ReportUnitsParameter, L"Report Length in These Units");
TRAVEXOR_MESSAGE(4169, ReportTimeParameter, L"Report Travel Time");
TRAVEXOR_MESSAGE(4170, ReportTimeAttributeParameter, L"Time Attribute");
TRAVEXOR_MESSAGE(4171, FieldTypeParameter, L"Field Type");
TRAVEXOR_MESSAGE(4172, FieldPrecisionParameter, L"Field Precision");
TRAVEXOR_MESSAGE(4173, FieldScaleParameter, L"Field Scale");
TRAVEXOR_MESSAGE(4174, FieldLengthParameter, L"Field Length");
TRAVEXOR_MESSAGE(4175, FieldAliasParameter, L"Field Alias");
TRAVEXOR_MESSAGE(4176, FieldIsNullableParameter, L"Field IsNullable");
TRAVEXOR_MESSAGE(4177, FieldNameParameter, L"Field Name");
// AddFieldToTable reports this before it tries, so in the messages it stands ahead of an error
// about the same field.
TRAVEXOR_MESSAGE(4199, AddingField, L"Adding field \"%1\".");
TRAVEXOR_MESSAGE(4236, LocationsRemoved, L"All existing locations removed.");
TRAVEXOR_MESSAGE(4237, SortCanceled, L"Sort operation canceled by user.");
// %1 is the number located and %2 the number read. The severity is not part of the text:
// ReportLocatedCount gives "8 features located out of 10." as a warning and 10 out of 10 as
// information.
TRAVEXOR_MESSAGE(4239, FeaturesLocated, L"%1 features located out of %2.");
TRAVEXOR_MESSAGE(4240, SortingOnField, L"Sorting on field \"%1\".");
TRAVEXOR_MESSAGE(4244, ParameterizedAttributeParameter, L"Attribute");
// CalculateLocationFields gives this text to Cancelled, which makes it the message of the abort.
TRAVEXOR_MESSAGE(4248, OperationCanceled, L"Operation canceled by user.");
// %2 counts the features finished before the current one, so with 25 features the text shows 0,
// then 10, then 20 of 25, and never 25 of 25.
TRAVEXOR_MESSAGE(4269, CalculatingLocations, L"Calculating locations for \"%1\" (%2 of %3).");
TRAVEXOR_MESSAGE(4272, AttributeParameterNameParameter, L"Parameter");
TRAVEXOR_MESSAGE(4273, AttributeParameterValueParameter, L"Value");
TRAVEXOR_MESSAGE(4274, SnapToNetworkParameter, L"Snap to Network");
TRAVEXOR_MESSAGE(4275, SnapOffsetParameter, L"Snap Offset");
// The type names from here to ArrayOfTypeName are put together by ValueTypeName for the error
// about a value of the wrong type. Integer stands for the four-byte VT_I4, and Short for the
// two-byte VT_I2.
TRAVEXOR_MESSAGE(4279, IntegerTypeName, L"Integer");
TRAVEXOR_MESSAGE(4280, FloatTypeName, L"Float");
TRAVEXOR_MESSAGE(4281, DoubleTypeName, L"Double");
TRAVEXOR_MESSAGE(4282, DateTypeName, L"Date");
TRAVEXOR_MESSAGE(4283, StringTypeName, L"String");
TRAVEXOR_MESSAGE(4284, BooleanTypeName, L"Boolean");
TRAVEXOR_MESSAGE(4285, ObjectTypeName, L"Object");
TRAVEXOR_MESSAGE(4286, EmptyTypeName, L"Empty");
TRAVEXOR_MESSAGE(4287, NullTypeName, L"Null");
TRAVEXOR_MESSAGE(4288, ShortTypeName, L"Short");
// %1 is the name of the element type, so an array of doubles reads "Double[]".
TRAVEXOR_MESSAGE(4289, ArrayOfTypeName, L"%1[]");
TRAVEXOR_MESSAGE(4437, RangesFieldParameter, L"Location Ranges Field");
TRAVEXOR_MESSAGE(4438, SnapZFieldParameter, L"Located Z-Coordinate Field");
TRAVEXOR_MESSAGE(4444, ExcludeRestrictedParameter, L"Exclude Restricted Portions of the Network");
TRAVEXOR_MESSAGE(4446, LocationFieldsCategory, L"Network Location Fields");
TRAVEXOR_MESSAGE(4481, LanguageParameter, L"Language");
TRAVEXOR_MESSAGE(4484, StyleNameParameter, L"Style Name");
// This name and the next two are repeated word for word in DefaultEdgesNote, DefaultJunctionsNote
// and DefaultTurnsNote, so a change to one has to be made in both places.
TRAVEXOR_MESSAGE(4544, DefaultEdgesName, L"Edges");
TRAVEXOR_MESSAGE(4545, DefaultJunctionsName, L"Junctions");
TRAVEXOR_MESSAGE(4546, DefaultTurnsName, L"Turns");
TRAVEXOR_MESSAGE(4550, StylesheetParameter, L"Stylesheet");
TRAVEXOR_MESSAGE(4651, AdvancedCategory, L"Advanced");
TRAVEXOR_MESSAGE(4669, AppendParameter, L"Append to Existing Locations");
TRAVEXOR_MESSAGE(4795, AllowAutoRelocateParameter, L"Allow automatic relocating at solve time");
// The tolerance, its unit and the status number are literal text here, so a change to any of them
// elsewhere has to be repeated by hand.
TRAVEXOR_MESSAGE(10901, SearchToleranceNote,
                 L"Left out: the sublayer's, which is 5000 Meters in a new layer. A place farther than that from every "
                 L"street is loaded with Status 1, not located.");
TRAVEXOR_MESSAGE(10902, ReportUnitsNote, L"Left out: the layer's, else the default units of the network's directions.");
// "First by name" is the order of ListParameterizedAttributes, which sorts without regard to case.
// Offer takes the front of that list.
TRAVEXOR_MESSAGE(10904, ParameterizedAttributeNote,
                 L"Left out: the first by name of the attributes that have parameters.");
// Unlike the attributes, the parameters are not sorted: the first is that of the attribute's own
// order, passing over those of type VT_UNKNOWN.
TRAVEXOR_MESSAGE(10905, AttributeParameterNameNote, L"Left out: the attribute's first parameter.");
TRAVEXOR_MESSAGE(10906, TraversedLocationNote,
                 L"Left out: the workspace setting, else scratchWorkspace, else the project's network_analysis.lms.");
TRAVEXOR_MESSAGE(10907, DefaultEdgesNote, L"Left out: Edges.");
TRAVEXOR_MESSAGE(10908, DefaultJunctionsNote, L"Left out: Junctions.");
TRAVEXOR_MESSAGE(10909, DefaultTurnsNote, L"Left out: Turns.");

}  // namespace kovu::Message
