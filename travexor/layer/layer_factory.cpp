/*
 * Builds an analysis layer in three steps: a solver context in a workspace, a definition that
 * describes it, and a layer bound to both. Describe is the common core of the two definition
 * makers; it stores the analysis in the definition, derives the symbology from the stored solver
 * kind and has BuildSublayerDefinitions add the members. Besides its result, that path changes the
 * map's repository and can move the shared colour cycle. Failures travel as exceptions, so a later
 * step runs only after the earlier ones have succeeded.
 */
#include "travexor/layer/layer_factory.h"

#include "platform/cartography/feature_layer.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/network/network_description.h"
#include "platform/store/workspace.h"
#include "travexor/interfaces/solver.h"
#include "travexor/layer/stored_analysis.h"
#include "travexor/layer/symbology/label_classes.h"
#include "travexor/layer/symbology/palette.h"
#include "travexor/layer/symbology/symbolizer_factory.h"

namespace kovu {
namespace {

// The name that finds the table in the context is the class name, while the member is titled with
// the display name. A missing table throws here, before any definition is made for it.
carto::DefinitionPtr MemberDefinition(const Guid& layer_class, ClassKind kind, IRZContext& context) {
  const std::wstring_view name = GetClassKindName(kind);
  const Ref<Table> table = GetContextClassTable(&context, name);
  if (!table) throw HrException(E_UNEXPECTED, Format(L"The analysis has no class \"{}\".", name));
  return carto::MakeDefinition(layer_class, GetClassDisplayName(name), carto::GetDataConnectionFromDataset(*table));
}

// The renderer depends on solver, class and scheme, but transparency and label classes on the
// class kind alone.
carto::DefinitionPtr CreateFeatureSublayerDefinition(SolverKind solver, ClassKind kind, IRZContext& context,
                                                     const ColorScheme& scheme) {
  const carto::DefinitionPtr sublayer = MemberDefinition(carto::CLSID_FeatureLayer, kind, context);
  sublayer->transparency = GetClassKindTransparency(kind);
  sublayer->renderer = RZSymbolizerFactory::CreateClassRenderer(solver, kind, scheme);
  sublayer->label_classes = CreateClassLabelClasses(kind);
  sublayer->labels_visible = true;
  return sublayer;
}

carto::DefinitionPtr CreateTableSublayerDefinition(ClassKind kind, IRZContext& context) {
  return MemberDefinition(carto::CLSID_StandaloneTable, kind, context);
}

// StoreAnalysis has to come before StoredSolverKind, which reads the kind back from the definition
// and not from the context.
carto::DefinitionPtr Describe(IRZContext& context, std::wstring_view name, carto::Map& map) {
  const Ref<Workspace> workspace = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_Workspace);
  if (!workspace) throw HrException(E_UNEXPECTED, L"The analysis has no workspace.");
  const carto::DefinitionPtr definition = carto::MakeDefinition(CLSID_AnalysisMapLayer, std::wstring(name),
                                                                carto::GetWorkspaceConnectionFromWorkspace(*workspace));
  StoreAnalysis(context, *definition);

  const SolverKind solver = StoredSolverKind(*definition);
  auto [scheme, is_on] = RZSymbolizerFactory::GetDefaultSymbology(solver);
  // Only the mode is reset. A colour in the scheme stays, so BuildSublayerDefinitions can still
  // move the colour cycle past it.
  if (!is_on) scheme.mode = SymbologyMode::kNone;
  BuildSublayerDefinitions(solver, *definition, context, scheme);
  // Registration comes last, so a context that lacks a class throws without leaving a definition
  // in the repository.
  return map.GetRepository().Add(definition, map.Uri());
}

/// Lays a sublayer whose shapes have no Z on the surface, and answers whether they have Z.
bool SetSublayerElevation(carto::FeatureLayer& sublayer, const std::wstring& surface) {
  if (carto::FeatureLayerUtil::HasZ(sublayer.GetTable())) return true;
  sublayer.Definition().elevation = {surface};
  sublayer.Definition().elevation_expression = carto::FeatureLayerUtil::c_defaultElevationExpression;
  return false;
}

}  // namespace

// Only the network element is taken from `pattern`; the workspace and the name are the caller's.
Ref<IRZContext> CreateSolverContext(IRZSolver& solver, Workspace& workspace, IRZContext& pattern,
                                    std::wstring_view name) {
  const auto element = Get(Require<IRZContextImpl>(&pattern), &IRZContextImpl::get_NetworkElement);
  // One scope spans the creation of all the classes. If that throws, Commit is not reached.
  EditScope all_classes(&workspace);
  const Ref<IRZContext> context = Get(Require<IRZSolverImpl>(&solver), &IRZSolverImpl::CreateContextInWorkspace,
                                      element, name, &workspace, nullptr);
  all_classes.Commit();
  return context;
}

carto::DefinitionPtr CreateAnalysisLayerDefinition(IRZContext& context, std::wstring_view name,
                                                   const carto::DataConnection& network, carto::Map& map) {
  const carto::DefinitionPtr definition = Describe(context, name, map);
  // The context gives up the workspace only once the description has succeeded; if Describe
  // throws, ownership is as it was.
  Check(Require<IRZContextImpl>(&context)->put_OwnsWorkspace(false));
  definition->description = name;
  if (!network.IsEmpty()) definition->connections[carto::kNetworkConnection] = network;
  return definition;
}

carto::DefinitionPtr CreateWorkspaceAnalysisLayerDefinition(IRZContext& context, carto::Map& map) {
  return Describe(context, Get(context, &IRZContext::get_Name), map);
}

// Both lists are filled before either is moved into the layer, so an exception for a missing class
// leaves the layer's former members in place.
void BuildSublayerDefinitions(SolverKind solver, carto::LayerDefinition& layer, IRZContext& context,
                              const ColorScheme& scheme) {
  std::vector<carto::DefinitionPtr> sublayers;
  std::vector<carto::DefinitionPtr> tables;
  for (const ClassKind kind : GetFeatureSublayerClassKinds(solver)) {
    sublayers.push_back(CreateFeatureSublayerDefinition(solver, kind, context, scheme));
  }
  // Having no feature classes is what marks a solver kind as unknown. An empty list of tables is
  // accepted.
  if (sublayers.empty()) throw HrException(E_UNEXPECTED, L"The analysis has no solver of a known kind.");
  for (const ClassKind kind : GetTableSublayerClassKinds(solver)) {
    tables.push_back(CreateTableSublayerDefinition(kind, context));
  }
  layer.layers = std::move(sublayers);
  layer.tables = std::move(tables);

  if (!scheme.color || scheme.mode == SymbologyMode::kByRoute) return;
  // Position 0 counts as found, hence the test for >= 0. A colour from outside the palette leaves
  // the cycle where it is.
  if (const int used = FindColorIndex(*scheme.color, CreatePaletteColorArray()); used >= 0) AdvanceLayerColor(used);
}

// The definition is bound and the context set before the symbology is refreshed, and the sublayers
// are visited after that.
Ref<AnalysisMapLayer> CreateAnalysisMapLayer(const carto::DefinitionPtr& definition, IRZContext& context,
                                             const carto::Map& map) {
  const auto layer = Make<AnalysisMapLayer>();
  layer->Bind(definition);
  Check(layer->putref_Context(&context));
  layer->RefreshSymbology();

  bool has_z = false;
  // The loop does not stop at the first sublayer with Z, because each one without Z must still be
  // laid on the surface. Members that are not feature layers are passed over.
  for (const Ref<carto::Layer>& member : layer->Layers()) {
    const auto sublayer = As<carto::FeatureLayer>(member);
    if (sublayer && SetSublayerElevation(*sublayer, map.ElevationSurface())) has_z = true;
  }
  // A single sublayer with Z makes the whole layer three-dimensional; it is draped only if none
  // has any.
  carto::LayerUtil::SetSceneLayerType(
      *layer, has_z ? carto::SceneLayerType::kThreeDimensional : carto::SceneLayerType::kDraped);
  return layer;
}

}  // namespace kovu
