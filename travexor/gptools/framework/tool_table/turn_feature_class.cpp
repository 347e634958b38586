/*
 * Holds the rows of the turn feature class toolset, which ToolTable places second, between the
 * analysis and the network dataset rows.
 */
#include "travexor/gptools/framework/tool_table/toolsets.h"

#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids/gp_tools.h"
#include "travexor/interfaces/class_ids/gp_values.h"

namespace kovu {
namespace {

// Values are matched to fields by position alone. Title and summary are both texts, so swapping
// the two in a row could still compile and would show the wrong one. Here the numbers do follow
// the rows, 13030001 to 13030006.
constexpr gp::GPName kTools[] = {
    {L"IncreaseMaximumEdges", Message::IncreaseMaximumEdgesTitle, Message::IncreaseMaximumEdgesSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZIncreaseMaximumEdges, 13030001},
    {L"CreateTurnFeatureClass", Message::CreateTurnFeatureClassTitle, Message::CreateTurnFeatureClassSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZCreateTurnFeatureClass, 13030002},
    {L"PopulateAlternateIDFields", Message::PopulateAlternateIDFieldsTitle, Message::PopulateAlternateIDFieldsSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZPopulateAlternateIDFields, 13030003},
    {L"TurnTableToTurnFeatureClass", Message::TurnTableToTurnFeatureClassTitle,
     Message::TurnTableToTurnFeatureClassSummary, Message::TurnFeatureClassToolset,
     CLSID_GPRZTurnTableToTurnFeatureClass, 13030004},
    {L"UpdateByAlternateIDFields", Message::UpdateByAlternateIDFieldsTitle, Message::UpdateByAlternateIDFieldsSummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZUpdateByAlternateIDFields, 13030005},
    {L"UpdateByGeometry", Message::UpdateByGeometryTitle, Message::UpdateByGeometrySummary,
     Message::TurnFeatureClassToolset, CLSID_GPRZUpdateByGeometry, 13030006},
};

}  // namespace

// Callers get a view of constant rows and cannot change the table through it.
std::span<const gp::GPName> TurnFeatureClassTools() { return kTools; }

}  // namespace kovu
