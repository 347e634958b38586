#include "travexor/gptools/analysis/editing/copy_traversed_source_features.h"

#include "platform/com/class_registry.h"
#include "platform/geoprocessing/decode.h"
#include "platform/network/network_description.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/edit_scope.h"
#include "platform/store/name_rules.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/editing/traversed_source_writer.h"
#include "travexor/gptools/analysis/solve/directions_classes.h"
#include "travexor/gptools/framework/layer_results.h"
#include "travexor/gptools/framework/layer_solve.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/gptools/framework/parameter_tables.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/interfaces/class_ids/directions.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

using namespace copy_traversed;

struct Output {
  ElementType type;
  std::wstring_view name;
  std::wstring_view dataset;
  std::wstring_view default_name;
  /// For the help: the name that a run takes when none is given.
  std::wstring_view note;
  Ref<Fields> TraversalFields::*fields;
};

constexpr Output kOutputs[] = {
    {ElementType::kEdge, kEdgeName, kEdges, Message::DefaultEdgesName, Message::DefaultEdgesNote,
     &TraversalFields::edges},
    {ElementType::kJunction, kJunctionName, kJunctions, Message::DefaultJunctionsName, Message::DefaultJunctionsNote,
     &TraversalFields::junctions},
    {ElementType::kTurn, kTurnName, kTurns, Message::DefaultTurnsName, Message::DefaultTurnsNote,
     &TraversalFields::turns},
};

/// None when the location is not there or cannot be opened, which the standard validation reports.
std::optional<CatalogItem> LocationOf(const gp::Parameter& location, gp::Environment& environment) {
  std::optional<CatalogItem> item;
  Guard([&] { item = environment.FindData(gp::CatalogPathOf(*location.value)); });
  return item;
}

Ref<Workspace> WorkspaceOf(const gp::Parameter& location, gp::Environment& environment) {
  const std::optional<CatalogItem> item = LocationOf(location, environment);
  return item ? item->workspace : nullptr;
}

/// Without the separators that may end it, so that a name joins it with one.
std::wstring LocationPath(const gp::Parameter& location) {
  return std::wstring(WithoutEndSeparators(gp::CatalogPathOf(*location.value)));
}

/// The path of the workspace that holds the feature dataset at `path`, written as `path` is.
std::wstring HoldingWorkspacePath(std::wstring_view path) {
  const size_t separator = path.find_last_of(L"/\\");
  return std::wstring(path.substr(0, separator == std::wstring_view::npos ? 0 : separator));
}

/// None are known for a layer that keeps no traversal as it stands.
TraversalFields TraversalFieldsOf(const gp::Parameter& layer_parameter, gp::Environment& environment) {
  TraversalFields fields;
  if (const auto layer = As<AnalysisMapLayer>(gp::DecodeLayer(*layer_parameter.value, environment))) {
    const auto solver = Require<IRZSolverImpl>(Get(layer->Context(), &IRZContext::get_Solver));
    Check(solver->GetOutputAttributeFieldNames(&layer->Context(), &fields));
  }
  return fields;
}

/// Whether the layer's solver keeps its traversal only on the classic search, and would solve on the engine.
bool SearchesOnEngineWithoutTraversal(AnalysisMapLayer& layer) {
  const Ref<IRZSolver> solver = Get(layer.Context(), &IRZContext::get_Solver);
  const auto kind = As<IRZSolverKind>(solver);
  if (!kind || !Get(kind, &IRZSolverKind::get_TraversalOnlyOnClassicSearch)) return false;
  const auto overrides = As<IRZSolverOverrides>(solver);
  return ReadUseRuntimeFlag(layer.GetNetworkDataset().get(),
                            overrides ? Get(overrides, &IRZSolverOverrides::get_SolverOverrides).get() : nullptr);
}

GPMessage EngineKeepsNoTraversal() {
  return {Severity::kError, msg::kSolverHasNoTraversal,
          gp::MessageText(msg::kSolverHasNoTraversal) +
              L" A service area records them only on the classic search: solve the layer with the override "
              L"\"UseRuntime\" false."};
}

/// 0 when a solve of the layer with its present settings keeps the elements that it traverses; else the message that
/// says why it does not.
int32_t WhyNoTraversal(AnalysisMapLayer& layer) {
  const auto solver = As<IRZSolverKind>(Get(layer.Context(), &IRZContext::get_Solver));
  return solver ? Get(solver, &IRZSolverKind::get_NoTraversalReason) : msg::kSolverHasNoTraversal;
}

/// Whether the layer is a service area that draws no lines, which validation tells of before all else.
bool IsServiceAreaWithoutLines(AnalysisMapLayer& layer) {
  if (layer.Kind() != SolverKind::kServiceArea) return false;
  const auto areas = As<IRZServiceAreaSolver>(Get(layer.Context(), &IRZContext::get_Solver));
  return !areas || Get(areas, &IRZServiceAreaSolver::get_OutputLines) == OutputLineType::kNone;
}

bool CheckLayerSupportsTraversal(AnalysisMapLayer& layer, gp::Parameter& parameter) {
  if (!CheckNetworkIsLocal(*layer.GetNetworkElement(), parameter)) return false;
  if (IsServiceAreaWithoutLines(layer)) {
    parameter.SetError(msg::kServiceAreaHasNoLines);
  } else if (const int32_t reason = WhyNoTraversal(layer)) {
    parameter.SetError(reason);
  } else if (SearchesOnEngineWithoutTraversal(layer)) {
    parameter.message = EngineKeepsNoTraversal();
  }
  return !parameter.HasError();
}

/// The same checks at the start of a run, where what the solves of every kind must keep comes before the lines.
void RequireLayerSupportsTraversal(AnalysisMapLayer& layer) {
  if (const int32_t reason = WhyNoTraversal(layer)) throw gp::ToolError(gp::Error(reason), E_FAIL);
  if (SearchesOnEngineWithoutTraversal(layer)) throw gp::ToolError(EngineKeepsNoTraversal(), E_FAIL);
}

void CheckOutputNames(gp::Parameters& parameters, Workspace& workspace, bool may_overwrite) {
  NoCaseSet taken;
  for (const Output& output : kOutputs) {
    gp::Parameter& parameter = parameters[output.name];
    const std::wstring name = parameter.Text();
    if (!IsValidTableName(name)) {
      parameter.SetError(msg::kNameHasInvalidCharacters, name.empty() ? L"?" : name);
    } else if (!taken.insert(name).second) {
      parameter.SetError(msg::kOutputNameRepeated, name);
    } else if (const std::optional<CatalogEntry> existing = workspace.Find(name)) {
      const std::wstring path = parameters[output.dataset].Text();
      parameter.message = gp::ExistingOutput(msg::kDatasetExists, may_overwrite, path);
      // Refused here, before the layer is solved for outputs that would then not be written, and refused as such
      // without --overwrite too, which would not make way for it either.
      try {
        RequireReplaceableTable(workspace, *existing, path);
      } catch (const HrException& refused) {
        parameter.message = GPMessage{Severity::kError, 0, refused.GetErrorDescription()};
      }
    }
  }
}

}  // namespace

gp::Parameters GPRZCopyTraversedSourceFeatures::ParameterInfo() const {
  // The location and the names may be left out: UpdateParameters fills them in.
  gp::Parameters parameters = CopyTraversedSourceFeaturesParameters();
  parameters[kLocation].note = Message::TraversedLocationNote;
  for (const Output& output : kOutputs) parameters[output.name].note = output.note;
  return parameters;
}

void GPRZCopyTraversedSourceFeatures::UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) {
  gp::Parameter& location = parameters[kLocation];
  if (location.IsEmpty()) location.Give(GetDefaultOutputWorkspace(environment), environment);
  for (const Output& output : kOutputs) {
    if (parameters[output.name].IsEmpty()) parameters[output.name].Set(output.default_name);
  }
  parameters[kOutputLayer].CopyValue(parameters[kLayer]);
  const std::optional<CatalogItem> item = LocationOf(location, environment);
  if (!item) return;
  const Ref<Workspace>& workspace = item->workspace;

  const TraversalFields traversal = TraversalFieldsOf(parameters[kLayer], environment);
  const std::wstring path = LocationPath(location);
  for (const Output& output : kOutputs) {
    // A table cannot lie in a feature dataset.
    const std::wstring container =
        output.type == ElementType::kTurn && item->dataset ? HoldingWorkspacePath(path) : path;
    const Ref<gp::DataElement> dataset = Make<gp::DataElement>();
    dataset->SetName(container + L"/" + parameters[output.name].Text());
    if (const Ref<Fields>& fields = traversal.*output.fields) {
      dataset->SetFields(Make<Fields>(BuildTraversedSourceFields(*fields, output.type, workspace)));
    }
    parameters[output.dataset].value = dataset;
  }
}

void GPRZCopyTraversedSourceFeatures::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  const Ref<AnalysisMapLayer> layer = ValidateLayerParameter(parameters, parameters.IndexOf(kLayer), environment);
  if (!layer || !CheckLayerSupportsTraversal(*layer, parameters[kLayer])) return;
  const Ref<Workspace> workspace = WorkspaceOf(parameters[kLocation], environment);
  if (!workspace) return;
  if (workspace->Kind() == WorkspaceKind::kFolder) parameters[kLocation].SetError(msg::kWrongWorkspaceType);
  CheckOutputNames(parameters, *workspace, environment.overwrite_outputs);
}

void GPRZCopyTraversedSourceFeatures::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<AnalysisMapLayer> layer = RequireAnalysisLayer(*parameters[kLayer].value, run.environment);
  RequireLayerSupportsTraversal(*layer);
  const bool is_solved = RestoreLayerResult(*layer);
  const bool solves_again = !is_solved || !LayerHasTraversedEdges(*layer);
  if (solves_again) Check(SolveLayerInEditSession(*layer, *parameters[kOutputLayer].value, run));
  AfterSolvingAgain(*layer, solves_again, [&] {
    if (!is_solved) {
      const auto engine = Create<IRZDirectionsEngine>(CLSID_RZDirectionsXEngine);
      // Directions that cannot be written leave the routes, and the elements that they traverse, to be copied.
      for (GPMessage& said : RewriteDirectionsClasses(*layer, *engine, run)) {
        if (said.severity == Severity::kError) said.severity = Severity::kWarning;
        run.messages.Add(std::move(said));
      }
    }
    const Ref<IRZContext> routes = RouteContextOf(*layer);
    const auto result = As<IRZTraversalResult>(routes ? Get(routes, &IRZContext::get_Result) : nullptr);
    if (!result) throw gp::ToolError(gp::Error(msg::kSolverHasNoTraversal), E_UNEXPECTED);
    Check(Require<IRZTraversalResultEdit>(result)->PopulateElementShapes({}, &run.track_cancel));

    const Ref<Workspace> workspace = Require<Workspace>(WorkspaceOf(parameters[kLocation], run.environment));
    EditScope edit(workspace);
    for (const Output& output : kOutputs) {
      WriteTraversedSourceClass(*result, output.type, *workspace, parameters[output.dataset].Text(), run);
    }
    // The layer is saved before the outputs are in, so that a run that cannot save it, as when another command changed
    // it meanwhile, leaves none of them behind. The order counts: in the project's own database the outputs are an
    // operation inside the edit session that holds the run's changes to the map, and the map's commit ends that session
    // with them in it, all or nothing, so that this commit then finds nothing left to end. Elsewhere the map's commit
    // comes first: a commit here that fails after it leaves the layer saved as solved again and the copies of the run
    // before, and the next run copies without solving.
    run.environment.SaveMap();
    edit.Commit();
  });
}

}  // namespace kovu
