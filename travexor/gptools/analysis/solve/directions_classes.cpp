#include "travexor/gptools/analysis/solve/directions_classes.h"

#include "platform/store/edit_scope.h"

namespace kovu {

void EmptyDirectionsClasses(AnalysisMapLayer& layer) {
  for (const Ref<Table>& table : {layer.DirectionPoints(), layer.DirectionLines()}) {
    if (table) table->DeleteAllRows();
  }
}

void PrepareDirectionsFeatureClasses(AnalysisMapLayer& layer, IRZDirectionsEngine& engine,
                                     IRZDirectionsOutput& output) {
  const Ref<Table> points = layer.DirectionPoints();
  const Ref<Table> lines = layer.DirectionLines();
  if (points && lines) {
    Check(output.putref_DirectionPointsClass(points));
    Check(output.putref_DirectionLinesClass(lines));
    return;
  }
  const DirectionsTableNames names = layer.GetDirectionsTableNames();
  if (points || lines) {
    throw HrException(E_FAIL, Format(L"The layer has lost its class \"{}\".", points ? names.lines : names.points));
  }
  EditScope both(&layer.GetWorkspace());
  Check(engine.CreateDirectionFeatureOutputs(names.feature_dataset, names.points, names.lines, &layer.Context(),
                                             &output));
  both.Commit();
}

}  // namespace kovu
