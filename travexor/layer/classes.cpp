/*
 * Gives its caller the list of layer classes that can be created, built anew at each call.
 * AnalysisMapLayer is kept out of that list and sits in a static table of its own.
 */
#include "travexor/layer/classes.h"

#include "travexor/layer/analysis_map_layer.h"
#include "travexor/layer/document/layer.h"
#include "travexor/layer/document/layer_events_helper.h"
#include "travexor/layer/document/stop_renderer.h"
#include "travexor/layer/mapkit_helper.h"
#include "travexor/layer/sharing/analyze_task.h"
#include "travexor/layer/sharing/analyzer.h"
#include "travexor/layer/sharing/publish_settings.h"

namespace kovu {
namespace {

// A map must be able to create it, but the module does not publish it.
const ClassTable kUnpublishedClasses(kProgIdPrefix, {Creatable<AnalysisMapLayer>()});

}  // namespace

std::vector<ClassEntry> LayerClasses() {
  using enum sharing::TargetKind;
  // Only the analyzer and its task name categories here; the using declaration above lets those
  // names stand unqualified.
  return {
      Creatable<RZLayer>(),
      Creatable<RZStopRenderer>(),
      Creatable<RZMapkitHelper>(),
      Creatable<RZAnalyzer>(
          {CategoryOf(kService), CategoryOf(kRuntimeContent), CategoryOf(kPackage), CategoryOf(kAnyCoordinateSystem)}),
      Creatable<RZAnalyzeTask>({CategoryOf(kTask)}),
      Creatable<RZLayerEventsHelper>(),
  };
}

}  // namespace kovu
