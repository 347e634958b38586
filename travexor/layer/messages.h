/*
 * Holds the texts that analysis layers show, such as headings, class labels and descriptions, each
 * as a number, a name and a default text. The placeholders stand for arguments that the caller
 * passes in order. Several entries read "Other" yet keep their own numbers, so one can be reworded
 * without the rest.
 */
#pragma once

#include "travexor/base/resource_string.h"

// The texts of analysis layers.

namespace kovu::Message {

TRAVEXOR_MESSAGE(177, CutoffHeading, L"Cutoff");
// With the arguments 0 and 5 the text becomes "0 - 5".
TRAVEXOR_MESSAGE(178, BreakRange, L"%1 - %2");
TRAVEXOR_MESSAGE(179, OtherRelatedRows, L"Other");
TRAVEXOR_MESSAGE(189, RouteNameExpressionTitle, L"%1 (%2)");
TRAVEXOR_MESSAGE(190, CaseSensitiveComparison, L"case-sensitive");
TRAVEXOR_MESSAGE(191, CaseInsensitiveComparison, L"case-insensitive");
TRAVEXOR_MESSAGE(205, AssignedRouteHeading, L"Assigned Route");
TRAVEXOR_MESSAGE(210, NotAssignedClass, L"Not Assigned");
TRAVEXOR_MESSAGE(212, OtherRoutes, L"Other");
TRAVEXOR_MESSAGE(213, OtherFacilities, L"Other");
TRAVEXOR_MESSAGE(214, OtherFacilitiesDescription, L"The '%1' field value is not a valid facility type.");
TRAVEXOR_MESSAGE(252, OtherBarriers, L"Other");
TRAVEXOR_MESSAGE(253, OtherBarriersDescription, L"The '%1' field value is not a valid barrier type.");

TRAVEXOR_MESSAGE(255, SequenceLabelClass, L"Sequence");
TRAVEXOR_MESSAGE(256, ViolatedConstraintLabelClass, L"Violated Constraint");
TRAVEXOR_MESSAGE(4513, BreakLabel, L"Break");

}  // namespace kovu::Message
