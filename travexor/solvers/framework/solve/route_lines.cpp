/*
 * Puts lines into the rows of a class of routes, either dissolved from the traversal result or
 * taken from an agent that already holds them. Both ways end in StoreLine, which deals with
 * measures before it stores the row.
 */
#include "travexor/solvers/framework/solve/route_lines.h"

#include "platform/com/class_registry.h"
#include "platform/store/edit_scope.h"
#include "platform/store/random_access_cursor.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/dissolve_path.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

void StoreLine(SolveSession& session, const Table& routes, Row& route, Geometry& line) {
  // Only a line that has measures and is not empty has a range to compare with the class's domain.
  if (line.HasM() && !line.IsEmpty()) {
    // A class without a name field still gets its warning, with an empty name.
    const int name = route.FindField(kNameField);
    session.DropOutOfRangeMValues(line, routes.GetSpatialReference()->MDomain(), name < 0 ? L"" : route.Text(name),
                                  routes.AliasName());
  }
  route.SetShape(&line);
  route.Store();
}

}  // namespace

void WriteTrueShapes(SolveSession& session, Table& routes, bool with_measures, bool forward) {
  if (!TryWriteTrueShapes(session, routes, with_measures, session.cancel(), forward))
    session.Warn(S_OK, Message::TrueShapeMissing(routes.AliasName()));
}

bool TryWriteTrueShapes(SolveSession& session, Table& routes, bool with_measures, TrackCancel* cancel, bool forward) {
  const auto agent = Create<IRZDissolvePathAgent>(CLSID_RZDissolvePathAgent);
  Check(agent->BeginDissolve(&session.context(), kRouteIDField, with_measures, forward, cancel));

  WriteBatch batch(routes);
  RandomAccessCursor rows(routes);
  bool shape_missing = false;
  while (true) {
    Variant route_id;
    Ref<Geometry> line;
    const HRESULT outcome = Check(agent->NextDissolvedPath(cancel, &route_id, &line));
    // An empty ID is the agent's sign that no line is left, so it must be tested before the row is
    // fetched.
    if (route_id.IsEmpty()) break;
    // S_FALSE marks a line with a missing shape. The line is stored all the same, and one such
    // line makes the final answer false.
    shape_missing |= outcome == S_FALSE;
    StoreLine(session, routes, *rows.Get(route_id.ToInt64()), *line);
  }
  batch.Finish();
  return !shape_missing;
}

void WriteStraightLines(SolveSession& session, Table& routes, IRZDissolvePathAgent& lines) {
  int32_t index = 0;
  for (Row& route : routes.Update()) {
    Variant key;
    // Lines are matched to rows by position alone, the third row taking item 2, so the agent must
    // hold them in the order in which Update visits the rows.
    StoreLine(session, routes, route, *Get(lines, &IRZDissolvePathAgent::QueryItem, index++, &key));
  }
}

}  // namespace kovu
