#pragma once

#include "platform/geoprocessing/tool.h"
#include "platform/network/network_description.h"
#include "platform/network/travel_mode.h"
#include "travexor/gptools/framework/network_defaults.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/directions_engine.h"
#include "travexor/interfaces/named_set.h"
#include "travexor/interfaces/scripting/solver_object.h"
#include "travexor/interfaces/solver.h"

// The steps of SolveVehicleRoutingProblem: from its parameters to the solver's settings, the checks of its inputs
// against the service's limits, and its outputs. Each throws a tool error that names what is wrong.

namespace kovu {

class NetworkDataset;
class SpatialReference;
class Table;

/// Those of a new vehicle routing solver.
Ref<INamedSet> VrpClassDefinitions();
/// E_UNEXPECTED when there is none of the name.
IRZClassDefinition& RequireClassDefinition(INamedSet& definitions, std::wstring_view class_name);

/// The fields that a table of a class's inputs offers: its input fields but the network location and a few others,
/// and the text lists that stand for its numbered fields. The shape is in WGS 1984.
std::vector<Field> BuildInputSchemaFields(IRZClassDefinition& definition);
/// A record set of an empty table with those fields.
Ref<gp::Value> CreateEmptyRecordSetFromClass(IRZClassDefinition& definition);
/// The table that the parameter gives; null when it is empty.
Ref<Table> GetRecordSetParameter(const gp::Parameter& parameter, gp::Environment& environment);
/// The unit of a distance keyword such as "kilometers"; unknown for any other text.
Units GetDistanceUnitsFromName(std::wstring_view name);
/// Those of the attribute of that name, without regard to case; unknown when there is none.
Units GetNetworkAttributeUnits(const NetworkSchema& network, std::wstring_view name);

/// Error 30213 for a name that is given and is no cost attribute of that measure.
void CheckAttributeName(const gp::Parameter& parameter, const NetworkSchema& network, Measure measure);
/// Units, penalties, default date, time zone, U-turns, restrictions, impedance, hierarchy and what to do with orders
/// that cannot be located. A keyword or a value that is refused gets error 30071.
void ApplyVRPSolverSettings(gp::Parameters& parameters, IRZSolver& solver, const NetworkDescription& network,
                            IRZContext* context, Messages& messages);
/// The settings of the solver as the travel mode "CUSTOM".
Ref<TravelMode> BuildCustomTravelMode(IRZSolver& solver, const gp::Parameters& parameters,
                                      const NetworkDescription& network);
/// The custom mode, or the named one applied to the solver; error 30158 when there is none of the name, 30246 for one
/// that is not scheduled by time. Writes the mode's time attribute into time_attribute.
Ref<TravelMode> ChooseTravelMode(gp::Parameters& parameters, IRZSolver& solver, const NetworkDescription& network,
                                 IRZContext* context, Messages& messages);
void ApplyDirectionsSettings(const gp::Parameters& parameters, IRZSolver& solver,
                             const SpatialReference* output_reference);
/// The where clauses of the sources that the rows name. A table without rows leaves every source as it is.
void ApplyLocatorWhereClauses(const gp::Parameter& clauses, IGPRZSolver& script);

/// Error 30131 for the first route that may serve more orders than `limit`.
void CheckRouteMaxOrderCount(Table& routes, int32_t limit);
/// Error 30095 when the barriers, or the network features that they cross, are more than `limit`.
void CheckFeaturesIntersectingBarriers(Table* barriers, NetworkDataset& network, std::wstring_view class_name,
                                       int32_t limit);
/// Error 30190 for a line barrier of BarrierType 1.
void CheckLineBarrierTypes(Table& line_barriers);
/// Deletes the rows whose Status is not OK, and answers how many.
int32_t RemoveUnlocatedRows(Table& table);
/// Turns the hierarchy on when two of the orders and depots lie further apart than `distance`; says whether it did.
bool ForceHierarchyBeyondDistance(IRZSolver& solver, INamedSet& classes, double distance, Units units);

/// "_lqs_rd" with the digits of a new UUID and the network's build number, in the scratch folder or else the project's;
/// empty without a network or either folder.
std::wstring MakeDefaultRouteDataPath(const NetworkDescription* network, gp::Environment& environment);
std::wstring RemoveDashes(std::wstring_view text);

/// The context whose routes the fleet's solve drove along the network. Throws where no route serves an order, as in a
/// solve without orders, which drives none.
Ref<IRZContext> FleetRouteContext(IRZContext& context);
/// The directions feature class at `path`, with the directions of the solved routes when `generate`.
void WriteDirectionsOutput(std::wstring_view path, IRZContext& context, const SpatialReference* output_reference,
                           IRZDirectionsEngine& engine, bool generate, gp::Execution& run);
/// The solved routes as route data in the archive at `path`, which may be overwritten only when the environment
/// allows it; with their directions when the solver describes them.
void WriteRouteDataOutput(std::wstring_view path, IRZContext& context, const TravelMode& mode,
                          const NetworkDescription& network, Ref<SpatialReference> output_reference,
                          IRZDirectionsEngine& engine, const gp::Environment& environment, TrackCancel* cancel,
                          Messages& messages);

}  // namespace kovu
