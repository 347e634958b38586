/*
 * Holds the rows of the server toolset, which come last in the list that ToolTable joins.
 */
#include "travexor/gptools/framework/tool_table/toolsets.h"

#include "travexor/gptools/framework/toolbox_messages.h"
#include "travexor/interfaces/class_ids/gp_tools.h"

namespace kovu {
namespace {

// The numbers run 13040001, 13040003, 13040004, so the position of a row does not give its number;
// write it out for a new row.
constexpr gp::GPName kTools[] = {
    {L"SolveVehicleRoutingProblem", Message::SolveVehicleRoutingProblemTitle,
     Message::SolveVehicleRoutingProblemSummary, Message::ServerToolset, CLSID_GPRZVehicleRoutingProblem, 13040001},
    {L"UpdateTrafficData", Message::UpdateTrafficDataTitle, Message::UpdateTrafficDataSummary, Message::ServerToolset,
     CLSID_GPRZUpdateTrafficData, 13040003},
    {L"UpdateTrafficIncidents", Message::UpdateTrafficIncidentsTitle, Message::UpdateTrafficIncidentsSummary,
     Message::ServerToolset, CLSID_GPRZUpdateTrafficIncidents, 13040004},
};

}  // namespace

std::span<const gp::GPName> ServerTools() { return kTools; }

}  // namespace kovu
