/*
 * Builds the context that a solver works on, and adjusts the solver's settings when the context
 * meets a network. For a new context, CheckContextRequest has to pass before LayOutContext, which
 * uses the network and name without testing them again and creates one aliased table for each
 * class definition. For an existing one, CheckElevationMatches refuses a network of the wrong
 * dimension, and RefreshNetworkSettings then drops what the network no longer offers.
 * ConfigureContext serves both cases and needs the tables to exist. Failures travel as exceptions,
 * which the calling solver has to turn into codes.
 */
#include "travexor/solvers/framework/solver_context.h"

#include <algorithm>

#include "platform/framework/arrays.h"
#include "platform/network/network_description.h"
#include "platform/store/edit_scope.h"
#include "travexor/base/messages.h"
#include "travexor/context/context.h"
#include "travexor/context/traversal/traversal_schema.h"
#include "travexor/schema/class_messages.h"
#include "travexor/schema/class_names.h"
#include "travexor/solvers/framework/class_definitions.h"
#include "travexor/solvers/framework/context_classes.h"
#include "travexor/solvers/framework/context_messages.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solver_configuration.h"

namespace kovu {
namespace {

// One row of the table below: the alias to show for a class, either in one schema or in general.
struct ClassAlias {
  std::wstring_view class_name;
  ResourceString alias;
  /// Null for the class of that name in every other schema.
  const SolverSchema* schema = nullptr;
};

// The first matching row wins, so a row for one schema has to stand above the general row of the
// same class. For kRoutesClass, RouteSchema stops at RoutesAlias, while other schemas pass that
// row and reach FleetRoutesAlias further down. kFacilitiesClass has no general row.
constexpr ClassAlias kClassAliases[] = {
    {kRoutesClass, Message::RoutesAlias, &RouteSchema},
    {kFacilitiesClass, Message::SAFacilitiesAlias, &ServiceAreaSchema},
    {kFacilitiesClass, Message::CFFacilitiesAlias, &ClosestFacilitySchema},
    {kFacilitiesClass, Message::LAFacilitiesAlias, &LocationAllocationSchema},
    {kBarriersClass, Message::PointBarriersAlias},
    {kPolylineBarriersClass, Message::LineBarriersAlias},
    {kPolygonBarriersClass, Message::PolygonBarriersAlias},
    {kStopsClass, Message::StopsAlias},
    {kSALinesClass, Message::SALinesAlias},
    {kSAPolygonsClass, Message::SAPolygonsAlias},
    {kIncidentsClass, Message::IncidentsAlias},
    {kCFRoutesClass, Message::CFRoutesAlias},
    {kOriginsClass, Message::OriginsAlias},
    {kDestinationsClass, Message::DestinationsAlias},
    {kODLinesClass, Message::ODLinesAlias},
    {kOrdersClass, Message::OrdersAlias},
    {kRoutesClass, Message::FleetRoutesAlias},
    {kDepotsClass, Message::DepotsAlias},
    {kRouteZonesClass, Message::RouteZonesAlias},
    {kZonesClass, Message::ZonesAlias},
    {kBreaksClass, Message::BreaksAlias},
    {kRouteRenewalsClass, Message::RouteRenewalsAlias},
    {kOrderSpecialtiesClass, Message::OrderSpecialtiesAlias},
    {kRouteSpecialtiesClass, Message::RouteSpecialtiesAlias},
    {kOrderPairsClass, Message::OrderPairsAlias},
    {kDepotVisitsClass, Message::DepotVisitsAlias},
    {kDemandPointsClass, Message::DemandPointsAlias},
    {kLALinesClass, Message::LALinesAlias},
};

void SetClassAliasName(const SolverSchema& schema, Table& table, std::wstring_view class_name) {
  const auto row = std::ranges::find_if(kClassAliases, [&](const ClassAlias& each) {
    // Schemas are compared by address, so the caller has to pass the schema object itself; a copy
    // with equal contents would miss the rows meant for it. Without a match the table keeps its
    // alias.
    return each.class_name == class_name && (!each.schema || each.schema == &schema);
  });
  if (row != std::end(kClassAliases)) table.AlterAliasName(row->alias);
}

// Brings the solver's hierarchy settings into line with the network. If the network has no
// hierarchy, its use is switched off and the name cleared, each written only when it differs.
void RefreshHierarchy(IRZSolverDefinition& solver, const NetworkDescription& element) {
  const NetworkAttribute* hierarchy = element.HierarchyAttribute();
  const std::wstring name = Get(solver, &IRZSolverDefinition::get_HierarchyAttributeName);
  const bool is_used = Get(solver, &IRZSolverDefinition::get_UseHierarchy);
  if (!hierarchy) {
    if (is_used) Check(solver.put_UseHierarchy(false));
    if (!name.empty()) Check(solver.put_HierarchyAttributeName({}));
    return;
  }
  if (!is_used) return;
  // With the same hierarchy, ignoring case, the solver's level ranges are kept unless it asks for
  // a reset on each bind. Passing this line overwrites them.
  if (EqualsNoCase(name, hierarchy->name) && !Get(solver, &IRZSolverDefinition::get_ResetHierarchyRangesOnBind)) return;

  Check(solver.put_HierarchyAttributeName(hierarchy->name));
  // For a service only the attribute name is taken over; the level count and ranges stay as they
  // were.
  if (element.IsService()) return;
  Check(solver.put_ResetHierarchyRangesOnBind(true));
  Check(solver.put_HierarchyLevelCount(element.HierarchyLevelCount()));
  // Levels count from 1 and the maxima from 0, and the last level gets no maximum. Three levels
  // set level 1 from entry 0 and level 2 from entry 1.
  for (int32_t level = 1; level < element.HierarchyLevelCount(); ++level) {
    // A value that the solver refuses is reported when it solves.
    solver.put_HierarchyMaxValue(level, element.hierarchy_level_maxima[level - 1]);
  }
}

}  // namespace

void CheckContextRequest(const SolverSchema& schema, const ContextRequest& request) {
  // Only versions that are too old are refused; there is no upper limit here.
  if (!request.element || request.name.empty() || request.version < schema.minimum_version) {
    throw HrException(E_INVALIDARG, Message::InvalidArgument);
  }
}

Ref<IRZContext> LayOutContext(IRZSolver& solver, const SolverSchema& schema, const ContextRequest& request) {
  // Without a source context this is null, and the definitions come from the schema, version and
  // network alone.
  const Ref<INamedSet> existing = request.source ? Get(request.source, &IRZContext::get_Classes) : nullptr;
  const Ref<NamedSet> definitions = InitializeDefinition(schema, {request.version, request.element, existing});

  const auto context = Make<RZContext>();
  Check(context->putref_Workspace(request.workspace));
  Check(context->Initialize(request.name, request.element));
  Check(context->putref_Solver(&solver));

  // The classes are added within one edit, which is committed only after the last of them. If
  // adding one throws, the scope is left without a commit.
  EditScope edit(request.workspace);
  const ContextClassSet classes(*context);
  for (const auto& [name, definition] : MembersOf<RZClassDefinition>(definitions)) {
    SetClassAliasName(schema, *classes.Add(*definition), name);
  }
  edit.Commit();
  return context;
}

void ConfigureContext(IRZSolver& solver, IRZContext& context) {
  // The file is read anew on each call. A file that cannot be loaded therefore makes the creation
  // or binding of a context fail.
  RZSolverConfiguration().Apply(Get(solver, &IRZSolver::get_Name), context);
}

void CheckElevationMatches(IRZContext& context, const NetworkDescription& element) {
  const bool has_z = ContextHasZ(context);
  // The two sides agree when both have Z or neither has. If they differ, has_z alone tells which:
  // shapes with Z mean a 3D layer on a 2D network, shapes without it the reverse.
  if (has_z == (element.elevation_model == ElevationModel::kZCoordinates)) return;
  throw has_z ? HrException(solver_error::kLayer3DOnNetwork2D, Message::Layer3DOnNetwork2D)
              : HrException(solver_error::kLayer2DOnNetwork3D, Message::Layer2DOnNetwork3D);
}

void RefreshNetworkSettings(IRZSolverDefinition& solver, const NetworkDescription& element) {
  const Ref<StringArray> restrictions = Get(solver, &IRZSolverDefinition::get_RestrictionAttributeNames);
  const bool has_restrictions = restrictions && !restrictions->empty();
  // With neither restrictions nor a hierarchy in use there is nothing to refresh, so even a
  // leftover hierarchy name stays.
  if (!has_restrictions && !Get(solver, &IRZSolverDefinition::get_UseHierarchy)) return;

  RefreshHierarchy(solver, element);
  // A description that lists no attributes gives nothing to check against, so the restrictions are
  // kept and not all dropped as missing.
  if (!has_restrictions || element.attributes.empty()) return;
  const auto is_gone = [&](const std::wstring& name) {
    const NetworkAttribute* attribute = element.FindAttribute(name);
    // The name is compared again after the lookup, so a restriction whose spelling differs from
    // the network's, even only in case, counts as gone. So does an attribute that still exists but
    // is no longer a restriction.
    return !attribute || attribute->name != name || attribute->usage != AttributeUsage::kRestriction;
  };
  if (std::erase_if(restrictions->Edit(), is_gone) > 0) Check(solver.put_RestrictionAttributeNames(restrictions));
}

}  // namespace kovu
