/*
 * Defines the numbered texts that the dissolve shows or throws, with %1 and %2 as places for
 * names, paths and counts. The rule set uses some of them in two ways: as the text of an exception
 * that ends the build, and as a warning that carries both the id and the finished text while the
 * build goes on. Because warnings carry the id, renumbering a text also changes what readers of
 * the warnings receive. The numbers ascend with gaps, and none is used twice.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of the dissolve.
namespace kovu::Message {

// Thrown for a cost that still reads several unclaimed fields once the conditional form with one
// selector and one measure has been ruled out.
TRAVEXOR_MESSAGE(4408, DissolveTooManyFields,
                 L"The field evaluator %1 uses too many fields in its VBScript logic.  Create a new field on the edge "
                 L"source, calculate the value of the new field using the VBScript logic and have the field evaluator "
                 L"reference the new field.");
// The counts compared are those of fields that no earlier rule has claimed. An attribute reading A
// and B along, C and D against, is refused with this text if A already has a rule, because one
// field then faces two.
TRAVEXOR_MESSAGE(4409, DissolveFieldCountsDiffer,
                 L"The network attribute %1 uses a different number of fields for each digitized direction.");
// Thrown only for attributes other than costs, when the counts match but the names do not. Case
// and order make no difference to that test.
TRAVEXOR_MESSAGE(4410, DissolveFieldsDiffer,
                 L"The network attribute %1 does not use the same fields for the along and against digitized "
                 L"directions.  Create a new field on the edge source, calculate the value of the new field using the "
                 L"VBScript logic and have the field evaluator reference the new field.");
TRAVEXOR_MESSAGE(4411, OverrideSuffix, L"Override");
TRAVEXOR_MESSAGE(4417, DissolveSameWorkspace,
                 L"The output workspace is the same workspace as the input network dataset.");
// The rule set itself avoids this case by checking whether a name is taken before it makes a rule
// for it.
TRAVEXOR_MESSAGE(4418, DissolveFieldTwice, L"The field %1 is being dissolved by two or more dissolve rules.");
TRAVEXOR_MESSAGE(4421, DissolvingChainsProgress, L"Dissolving feature chains (%1 of %2 chains processed).");
TRAVEXOR_MESSAGE(4422, CopyingToScratch, L"Copying edge source into a scratch workspace.");
TRAVEXOR_MESSAGE(4423, CreatingConnectivityGraph, L"Creating connectivity graph.");
TRAVEXOR_MESSAGE(4424, CreatingFeatureChains, L"Creating feature chains.");
TRAVEXOR_MESSAGE(4426, CreatingOverridePoints, L"Creating override points.");
TRAVEXOR_MESSAGE(4427, CopyingNetworkTables, L"Copying and updating turns, signposts, and traffic tables.");
TRAVEXOR_MESSAGE(4429, CreatingOutputNetwork, L"Creating the output network dataset.");
// Names the same step as the progress text with counts, for use where no counts are given.
TRAVEXOR_MESSAGE(4430, DissolvingChains, L"Dissolving feature chains.");
TRAVEXOR_MESSAGE(4433, DissolveInputNotBuilt, L"The input network dataset has not been built.");
TRAVEXOR_MESSAGE(4434, ExaminingJunctions, L"Examining input network dataset for undissolvable junctions.");
// The length field and the shape field have separate texts, although JoinedValues reads both as
// the length of the edge.
TRAVEXOR_MESSAGE(4435, DissolveLengthFieldShared,
                 L"The input network dataset contains an evaluator that uses the system-managed shape length field "
                 L"together with other fields.  Calculate a new field with the logic and have the evaluator reference "
                 L"it.");
TRAVEXOR_MESSAGE(4436, DissolveShapeFieldShared,
                 L"The input network dataset contains an evaluator that uses the system-managed shape field together "
                 L"with other fields.  Calculate a new field with the logic and have the evaluator reference it.");
TRAVEXOR_MESSAGE(4439, DissolveFeatureDatasetExists,
                 L"The feature dataset \"%1\" already exists in the output workspace.");
TRAVEXOR_MESSAGE(4440, DissolveTableExists, L"The table \"%1\" already exists in the output workspace.");
TRAVEXOR_MESSAGE(4441, DissolveNetworkExists, L"The network dataset \"%1\" already exists in the output workspace.");
TRAVEXOR_MESSAGE(4449, DissolveNoSystemJunctions,
                 L"The input network dataset cannot be dissolved because it contains no system junctions.  Edge "
                 L"features can only be dissolved if connected by a system junction.");
// A warning, not a refusal: the fields still get their rules. The second value is put in twice,
// and it can be a list of names separated by commas, since the rule set joins all the unclaimed
// fields.
TRAVEXOR_MESSAGE(
    4456, DissolveDifferingLogic,
    L"The network attribute %1 uses field evaluators that read from one common field %2 but has differing "
    L"VB Script logic for the along and against digitized directions.  Features with common values in the %2 field "
    L"will be dissolved together, but this may be incorrect if the values depend on the digitized "
    L"direction of the features.");
// Describes the mismatch that JoinedValues::Disagreeing looks for. A field with precalculated
// values helps because the evaluator then reads a plain value instead of working one out from
// sums.
TRAVEXOR_MESSAGE(4457, DissolveValuesKeptApart,
                 L"The network attribute %1 would have other values on a joined edge, which adds up the fields that "
                 L"costs read, than on its streets, so those streets were kept apart.  Calculate its values into a "
                 L"field of the edge source and have the evaluator read that field to let them be joined.");
// Reported once per one-way field, not per restriction: a second restriction on a field that is
// already claimed adds neither a rule nor this warning.
TRAVEXOR_MESSAGE(4519, DissolveOnewayAssumed,
                 L"The restriction attribute %1 is assumed to be a oneway restriction that uses differing script logic "
                 L"to determine attribute values for the along and against digitized directions.");
TRAVEXOR_MESSAGE(4565, DissolveFeatureClassExists, L"The feature class \"%1\" already exists in the output workspace.");
TRAVEXOR_MESSAGE(4566, DissolveSystemField,
                 L"The input network dataset contains an attribute that references the field \"%1\" which is "
                 L"system-managed and cannot be dissolved.");
TRAVEXOR_MESSAGE(11000, DissolveNoMappingFile, L"Unable to create OID mapping CSV file at '%1'.");

}  // namespace kovu::Message
