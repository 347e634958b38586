/*
 * Builds, without any search, the pieces that a solve would hand on: a solver that does nothing, a
 * context bound to a network, an output that is ready for rows, and the steps of a path spelled in
 * letters. A test makes the solver first, then its context, and opens WrittenRoutes on that
 * context. The last function reads edge rows back in a form that can be compared exactly.
 */
#include "tests/support/solving/written_routes.h"

#include <bit>

#include "travexor/context/named_set.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/schema/class_names.h"

namespace kovu::test {
namespace {

struct OwnTraits {
  SolverTraits own_traits;
};

// OwnTraits is the first base because bases are constructed in the order of their declaration: the
// traits are thus filled before Implements receives them.
class IdleSolver final : private OwnTraits, public Implements<RZSolver, IRZRouteSolver> {
 public:
  IdleSolver(const SolverSchema& schema, std::wstring_view name)
      : OwnTraits{{.kind = SolverKind::kRoute,
                   .routes = RouteFamily::kStopSequence,
                   .name = name,
                   .display_name = {0, name},
                   .schema = schema}},
        Implements(own_traits) {}

  // The route settings answer E_NOTIMPL and leave their out parameters untouched, so a caller must
  // look at the result before the value.
  HRESULT get_ResultKindKeyword(std::wstring*) override { return E_NOTIMPL; }
  HRESULT EstimateOutputCount(IRZContext*, int32_t*) override { return E_NOTIMPL; }
  HRESULT get_FindBestSequence(bool*) override { return E_NOTIMPL; }
  HRESULT put_FindBestSequence(bool) override { return E_NOTIMPL; }
  HRESULT get_PreserveFirstStop(bool*) override { return E_NOTIMPL; }
  HRESULT put_PreserveFirstStop(bool) override { return E_NOTIMPL; }
  HRESULT get_PreserveLastStop(bool*) override { return E_NOTIMPL; }
  HRESULT put_PreserveLastStop(bool) override { return E_NOTIMPL; }
  HRESULT get_UseTimeWindows(bool*) override { return E_NOTIMPL; }
  HRESULT put_UseTimeWindows(bool) override { return E_NOTIMPL; }
  HRESULT get_CreateTraversalResult(bool*) override { return E_NOTIMPL; }
  HRESULT put_CreateTraversalResult(bool) override { return E_NOTIMPL; }
  HRESULT get_OutputLines(OutputLineType*) override { return E_NOTIMPL; }
  HRESULT put_OutputLines(OutputLineType) override { return E_NOTIMPL; }
  HRESULT get_UseStartTime(bool*) override { return E_NOTIMPL; }
  HRESULT put_UseStartTime(bool) override { return E_NOTIMPL; }
  HRESULT get_StartTime(double*) override { return E_NOTIMPL; }
  HRESULT put_StartTime(double) override { return E_NOTIMPL; }

 private:
  void InternalSolve(SolveSession&) override {}
  Settings DocumentSettings() override { return {}; }
  StreamLayout StreamSettings(StreamVersions) override { return {}; }
};

}  // namespace

Ref<RZSolver> MakeIdleSolver(const SolverSchema& schema, std::wstring_view name) {
  return Make<IdleSolver>(schema, name);
}

Ref<IRZContext> BoundContext(RZSolver& solver, NetworkDataset* network, Workspace* workspace) {
  const Ref<IRZContext> context =
      Get(solver, &IRZSolverImpl::CreateContextInWorkspace, network->Describe(), L"Analysis", workspace, nullptr);
  Check(Require<IRZContextEdit>(context)->Bind(network, nullptr));
  return context;
}

Ref<Table> AnalysisClass(IRZContext& context, std::wstring_view name) {
  return FindMember<Table>(Get(context, &IRZContext::get_Classes), name);
}

WrittenRoutes::WrittenRoutes(IRZContext& context, ForwardStar* star, bool keep_traversal) {
  PrepareOutput(&context, star, {});
  // Without a traversal the constructor ends here and stops_ stays -1, which StopAt and StopOn
  // then give as their source.
  if (!keep_traversal) {
    ClearContextResult();
    return;
  }
  OpenTraversalResult(false);
  // The source's number is kept for the ends of legs. Source and route fields are both added
  // before the insert cursors open.
  stops_ = AddTraversalResultSource(kStopsClass, AnalysisClass(context, kStopsClass));
  AddTraversalAttributeFields(CreateRouteIDFieldSet());
  OpenTraversalInsertCursors();
}

std::vector<PathStep> StepsAlong(const TestNetwork& town, std::string_view letters) {
  const Graph& graph = town->graph();
  std::vector<PathStep> steps;
  Arc pending = kNoIndex;
  // Adding to i, not subtracting from the unsigned size, keeps empty letters from wrapping around;
  // none or one letter gives no steps. "ABC" gives AB and BC.
  for (size_t i = 0; i + 1 < letters.size(); ++i) {
    PathStep step{.edge = town.EdgeOf(letters.substr(i, 2))};
    if (!steps.empty()) {
      const Edge arrival = steps.back().edge;
      // A turn is stored with the step that it leads into, so the first step has none. One that
      // the graph finds goes before an implicit one, and where neither exists the step keeps its
      // default.
      if (const TurnIndex turn = graph.FindTurn(true, pending, arrival.arc(), step.edge.arc()); turn != kNoIndex) {
        step.turn = Turn(graph, turn);
      } else if (graph.IsImplicitTurn(arrival.arc(), step.edge.arc())) {
        step.turn = Turn(graph, arrival, step.edge);
      }
    }
    // This moves on after the lookup, which needs the state from before this edge; carried from
    // step to step, it lets the graph know turns that span more than two edges.
    pending = graph.PendingTurnAfter(step.edge.arc(), pending);
    steps.push_back(step);
  }
  return steps;
}

std::vector<std::vector<uint64_t>> EdgeRowShapeBits(Table& edges) {
  std::vector<std::vector<uint64_t>> shapes;
  for (const Row& edge : edges.Search()) {
    // A row without a shape still gets its entry, an empty one, so that places in the result match
    // the rows.
    std::vector<uint64_t>& ordinates = shapes.emplace_back();
    if (const Ref<Geometry> shape = edge.Shape()) {
      for (const Vertex& vertex : shape->Vertices()) {
        // Bits are stricter than values in one case: 0.0 and -0.0 differ here.
        for (const double ordinate : {vertex.x, vertex.y, vertex.z, vertex.m})
          ordinates.push_back(std::bit_cast<uint64_t>(ordinate));
      }
    }
  }
  return shapes;
}

}  // namespace kovu::test
