/*
 * Declares the shared texts, each with a number, a name to use in code and the wording. A caller
 * refers to a text by its name and supplies values for the places %1, %2 and so on, whose order is
 * thus a contract between the text and its callers. The numbers mostly ascend, but a few blocks
 * stand out of order, so search the whole list before taking a new number.
 */
#pragma once

#include "travexor/base/messages.h"

// The texts that all solvers share.

namespace kovu::Message {

TRAVEXOR_MESSAGE(8056, InvalidLocations, L"Invalid locations detected.");
TRAVEXOR_MESSAGE(8058, CannotConvertInput, L"Unable to convert solver input to type required by the solver.");
TRAVEXOR_MESSAGE(8064, SolveContextNotBound, L"Solve context must be bound to a Network Dataset.");
// The pieces of a long text are joined by the compiler with nothing between them, so each piece
// but the last has to end with its own space.
TRAVEXOR_MESSAGE(8065, NoEdgeSources,
                 L"The network dataset does not have any line feature classes. Add a line feature class and build the "
                 L"network dataset before performing analysis.");
TRAVEXOR_MESSAGE(8075, NoSolutionFound, L"No solution found.");
TRAVEXOR_MESSAGE(8089, ContextOfOtherSolver,
                 L"Unable to perform the requested operation on the solver because the input network context was "
                 L"created by a different solver instance.");
// A count of zero is not negative and has the next text, which applies only when hierarchy is to
// be used.
TRAVEXOR_MESSAGE(8091, NegativeLevelCount, L"Negative hierarchy level count.");
TRAVEXOR_MESSAGE(8092, NoHierarchyLevels, L"Cannot use hierarchy when the hierarchy level count is zero.");
TRAVEXOR_MESSAGE(8094, HierarchySettingsError, L"General error in hierarchy settings.");
// One is the smallest value accepted, for the number of transitions below as well.
TRAVEXOR_MESSAGE(8095, MaxValueBelowOne, L"Max value for hierarchy level %1 is less than one.");
TRAVEXOR_MESSAGE(8096, TransitionsBelowOne, L"Num transitions to hierarchy level %1 is less than one.");
// With a count of 3 this concerns level 3 and above, so only levels 1 and 2 can have a max value.
// The same holds for the transitions in the next text.
TRAVEXOR_MESSAGE(8097, MaxValueBeyondCount,
                 L"Max value is meaningless for a hierarchy level greater than or equal to the hierarchy level count.");
TRAVEXOR_MESSAGE(
    8098, TransitionsBeyondCount,
    L"Num transitions is meaningless for a hierarchy level greater than or equal to the hierarchy level count.");
// The higher level comes first. If levels 1 and 2 both have the max value 3, the text names level
// 2 as %1 and level 1 as %2, since equal values are refused too.
TRAVEXOR_MESSAGE(8099, MaxValuesNotAscending,
                 L"Max value for hierarchy level %1 is smaller than or equal to max value for hierarchy level %2.");
// Serves in place of a name for a location that has none, as in "Unnamed (ObjectID = 7)".
TRAVEXOR_MESSAGE(8102, UnnamedLocation, L"Unnamed (ObjectID = %1)");
TRAVEXOR_MESSAGE(8109, HierarchyNotSupported, L"The %1 does not use hierarchy");
TRAVEXOR_MESSAGE(8110, ComputingClass, L"Computing \"%1\"");
TRAVEXOR_MESSAGE(8111, ComputingClassFor, L"Computing \"%1\" for \"%2\"");
TRAVEXOR_MESSAGE(8112, WritingClass, L"Writing \"%1\"");
// The fourth value names what is being counted, not what is being computed: Computing "Routes" (3
// of 20 "Orders").
TRAVEXOR_MESSAGE(8115, ComputingProgress, L"Computing \"%1\" (%2 of %3 \"%4\")");
TRAVEXOR_MESSAGE(8125, ProcessingProgress, L"Processing \"%1\" (%2 of %3)");
TRAVEXOR_MESSAGE(8127, TrueShapeMissing,
                 L"The solver could not generate the geometry for one or more features in \"%1\". The network dataset "
                 L"needs to be rebuilt, or the data license does not cover the extent of the analysis.");
// The first value is the class that is written and the second the one whose empty geometry caused
// it; swapped, the text would blame the output.
TRAVEXOR_MESSAGE(8128, StraightLineEmpty,
                 L"One or more \"%1\" has an empty geometry due to an empty geometry in \"%2\".");
// Names both the attribute and the parameter because it leaves open which of the two is wrong.
TRAVEXOR_MESSAGE(8131, UnknownParameter, L"Attribute name [%1] or parameter name [%2] is invalid.");
TRAVEXOR_MESSAGE(8132, ParameterNotSet,
                 L"Unable to set the attribute parameter value on the network dataset for \"%1 : %2\"");
// The location has been found before, but its element is gone from the network. A location that
// was never found has LocationUnlocated, and one whose position cannot be travelled has
// LocationNotTraversable.
TRAVEXOR_MESSAGE(8133, LocationWithoutElement,
                 L"Location \"%1\" in \"%2\" does not have a corresponding network element. The network dataset needs "
                 L"to be rebuilt.");
TRAVEXOR_MESSAGE(8374, LocationOnUnlocatableSource,
                 L"Location \"%1\" in \"%2\" is located on an unlocatable network source.");
TRAVEXOR_MESSAGE(8375, SourceMissingFromResult, L"The source name \"%1\" is missing from the traversal result.");
TRAVEXOR_MESSAGE(8390, RowByObjectId, L"OID %1");
TRAVEXOR_MESSAGE(8394, LocationNotReached, L"Location \"%1\" in \"%2\" could not be reached on the network.");
// Together with the next two texts this sets out which barriers may change a cost: AddedCost is
// for points without FullEdge, and ScaledCost is for lines and polygons.
TRAVEXOR_MESSAGE(
    8405, AddedCostOnFullEdge,
    L"Point barriers cannot have the field value combination of BarrierType = \"AddedCost\" and FullEdge = \"True\".");
TRAVEXOR_MESSAGE(8406, ScaledCostOnPoint, L"Point barriers cannot have a field value of BarrierType = \"ScaledCost\".");
TRAVEXOR_MESSAGE(8407, AddedCostOnRange,
                 L"Polyline/polygon barriers cannot have a field value of BarrierType = \"AddedCost\".");
// A warning in its wording: it speaks of unexpected results and does not say that the barrier is
// refused.
TRAVEXOR_MESSAGE(8456, ZeroScaleFactor,
                 L"Barrier \"%1\" in \"%2\" has a scale value of zero for cost attribute \"%3\". Scaling cost "
                 L"attribute values by zero can lead to unexpected results.");
TRAVEXOR_MESSAGE(8471, BarrierNotLocated, L"Barrier \"%1\" in \"%2\" has no associated network location information.");
TRAVEXOR_MESSAGE(8472, TimeZoneConversionFailed, L"Unable to perform time zone conversion for %1 (ObjectID = %2).");
TRAVEXOR_MESSAGE(8475, MethodDeprecated, L"This method has been deprecated and should no longer be used.");
// There is one place for all the names, so the caller has to join them into a single string first.
TRAVEXOR_MESSAGE(
    8479, AvoidedElementsTraversed,
    L"Network elements with avoid-restrictions are traversed in the output (restriction attribute names: %1).");
// Only earlier times are meant, so the first moment of 1970 is still valid.
TRAVEXOR_MESSAGE(8480, TimeBefore1970, L"TimeOfDay value is before Jan. 1, 1970.");
TRAVEXOR_MESSAGE(8481, TimeAfter9999, L"TimeOfDay value is after Dec. 30, 9999.");
// Only the M values are missing; the geometry itself is still there. The next text is its
// counterpart for the lower end of the domain.
TRAVEXOR_MESSAGE(8488, MeasuresTooLarge,
                 L"The output geometry for \"%1\" in \"%2\" has no M values because the maximum M value is larger than "
                 L"the largest M value that can be supported by the M domain.");
TRAVEXOR_MESSAGE(8489, MeasuresTooSmall,
                 L"The output geometry for \"%1\" in \"%2\" has no M values because the Minimum M value is smaller "
                 L"than the smallest M value that can be supported by the M domain.");
TRAVEXOR_MESSAGE(8496, BarrierElementInvalid, L"Barrier \"%1\" in \"%2\" references an invalid network element id.");
// Zero is called invalid, while a value of one is merely neutral and has NeutralRestriction, by
// which the attribute is ignored.
TRAVEXOR_MESSAGE(8498, ZeroRestriction,
                 L"The restriction attribute \"%1\" has an attribute parameter \"%2\" with an invalid value of zero.");
TRAVEXOR_MESSAGE(8532, RelocatedAfterRebuild,
                 L"All network location fields were recalculated because the network dataset has been rebuilt since "
                 L"the last time the location fields were calculated.");
TRAVEXOR_MESSAGE(8537, RelocatedAfterSettingsChange,
                 L"All network location fields were recalculated because the layer's locate settings were changed "
                 L"since the last time the location fields were calculated.");
// The text states the value -1 that users will see for transit lines, so it has to change along
// with that value. It marks an unknown time and is not a cost.
TRAVEXOR_MESSAGE(
    8606, TransitWithoutTime,
    L"The accumulated cost attribute \"%1\" uses the Public Transit evaluator, but no time of day has been specified "
    L"for the analysis. The Public Transit evaluator cannot determine a travel time for the transit lines without a "
    L"specified time of day, so the accumulated impedance value of each transit line will be -1.");
// Concerns the hierarchy of road classes in the network, not the contraction hierarchy of the
// texts that follow.
TRAVEXOR_MESSAGE(
    8610, NetworkWithoutHierarchy,
    L"The solver did not use hierarchy during the analysis because the network dataset does not support hierarchy.");
// The shortcuts of a contraction hierarchy are computed ahead with fixed costs, so they do not
// hold when a cost changes with the time of travel.
TRAVEXOR_MESSAGE(8884, PlainSearchForTimeOfDay,
                 L"The solver did not use the network's contraction hierarchy because the travel costs depend on the "
                 L"time of day.");
// The file could be read but its content is of no use, and rebuilding helps. When the file cannot
// be read at all, the next text gives its name and the reason.
TRAVEXOR_MESSAGE(8886, UnreadableHierarchy,
                 L"The solver did not use the network's contraction hierarchy because its file is damaged or of "
                 L"another version. Rebuild the network dataset.");
TRAVEXOR_MESSAGE(8887, HierarchyFileNotOpened,
                 L"The solver did not use the network's contraction hierarchy because its file \"%1\" cannot be "
                 L"read: %2.");
// Only the logs are lost according to this text; it says nothing against the solution.
TRAVEXOR_MESSAGE(8892, SearchLogNotWritten,
                 L"The search logs that WriteLogs asks for are not written, since the file \"%1\" cannot be "
                 L"opened: %2.");
// A shortcut stands for a whole path and may run over a closed road, which the search could not
// see from the shortcut alone.
TRAVEXOR_MESSAGE(8885, PlainSearchForRoadClosures,
                 L"The solver did not use the network's contraction hierarchy because the analysis has road closures.");
TRAVEXOR_MESSAGE(8637, LocatingProgress, L"Locating \"%1\" (%2 of %3)");
TRAVEXOR_MESSAGE(8638, Solving, L"Solving");
TRAVEXOR_MESSAGE(8713, RoadClosuresTraversed, L"One or more road closures were traversed.");
TRAVEXOR_MESSAGE(8803, AttributeNotFound, L"Unable to find attribute %1.");
TRAVEXOR_MESSAGE(8804, WrongAttributeUsage, L"Invalid attribute usage type for %1.");
// All five values are counts, so two of them in the wrong order would go unnoticed: solves, then
// pages used, fetched, dropped and reloaded.
TRAVEXOR_MESSAGE(
    8805, CacheStatistics,
    L"Cache statistics: performed %1 solves, used %2 pages, fetched %3 pages, dropped %4 pages, reloaded %5 pages");
TRAVEXOR_MESSAGE(8806, LocationUnlocated, L"Location \"%1\" in \"%2\" is unlocated.");
TRAVEXOR_MESSAGE(8807, LocationNotTraversable,
                 L"Location \"%1\" in \"%2\" is on a non-traversable network element position.");
// The value of one multiplies a cost without changing it, which is why the attribute can be
// ignored.
TRAVEXOR_MESSAGE(8811, NeutralRestriction,
                 L"The restriction attribute \"%1\" has an attribute parameter \"%2\" with a neutral value of one.  "
                 L"The solver will ignore this attribute.");
TRAVEXOR_MESSAGE(8813, FieldMissing, L"Field %1 missing in %2.");
TRAVEXOR_MESSAGE(8823, NetworkHasNoEdges, L"The network dataset has no edge elements. It may be unbuilt.");
// The first value is how many are valid and the last how many are needed, as in 1 location(s) in
// "Stops" with at least 2 needed.
TRAVEXOR_MESSAGE(8829, TooFewValidLocations,
                 L"%1 location(s) in \"%2\" are valid.  Need at least %3 valid location(s).");
TRAVEXOR_MESSAGE(8834, InvalidFieldValue, L"Invalid value in field %1 while loading %2 (ObjectID %3).");
TRAVEXOR_MESSAGE(8835, InvalidContext, L"Invalid context.");
TRAVEXOR_MESSAGE(8838, NullContext, L"Invalid argument.  RZContext cannot be null.");
TRAVEXOR_MESSAGE(8839, NullMessages, L"Invalid argument.  GPMessages cannot be null.");
TRAVEXOR_MESSAGE(8840, NullPartialFlag, L"Invalid argument.  IsPartialSolution cannot be null.");
TRAVEXOR_MESSAGE(8841, UnsupportedEvaluatorUsed,
                 L"The travel mode uses an attribute \"%1\" configured with an unsupported evaluator.");

}  // namespace kovu::Message
