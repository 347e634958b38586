/*
 * Defines numbered error texts in kovu::Message for code to throw with an HRESULT. A text with %1
 * takes the value to put there: ExportCSVFiles passes the network's name to
 * NetworkNotBuiltForExport and hands the result to HrException.
 */
#pragma once

#include "travexor/base/messages.h"

// The texts of the network dataset object and its cursors.
namespace kovu::Message {

// The numbers are not in ascending order, so look through the whole list before choosing one for a
// new text.
TRAVEXOR_MESSAGE(4616, InvalidPropertyName, L"Invalid property name: \"%1\"");
TRAVEXOR_MESSAGE(4617, InvalidEid, L"Invalid EID: %1");
TRAVEXOR_MESSAGE(4770, CostFieldsNeedTravelMode,
                 L"ISRESTRICTED, COST, TIME, and DISTANCE properties require a travel_mode parameter.");
TRAVEXOR_MESSAGE(4784, EidsAndAreaOfInterest,
                 L"The 'eids' and 'area_of_interest' parameters cannot be used at the same time.");
TRAVEXOR_MESSAGE(8842, AttributeHasUnsupportedEvaluator,
                 L"The attribute \"%1\" is configured with an unsupported evaluator.");
TRAVEXOR_MESSAGE(4780, InvalidSqlStatement, L"An invalid SQL statement was used.");
TRAVEXOR_MESSAGE(4781, NoSuchColumn, L"A column was specified that does not exist.");
TRAVEXOR_MESSAGE(4853, NetworkNotBuiltForExport,
                 L"The network \"%1\" is not built, or its sources have changed since it was built: no file was "
                 L"written. Build the network first.");
TRAVEXOR_MESSAGE(4856, NetworkBuiltSinceCursorOpened,
                 L"The network has been built again or redefined since this cursor was opened: open a new cursor.");

}  // namespace kovu::Message
