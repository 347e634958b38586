#include "travexor/layer/classes.h"

#include "travexor/layer/analysis_map_layer.h"

namespace kovu {
namespace {

// A map must be able to create it, but the module does not publish it.
const ClassTable kUnpublishedClasses(kProgIdPrefix, {Creatable<AnalysisMapLayer>()});

}  // namespace

std::vector<ClassEntry> LayerClasses() { return {}; }

}  // namespace kovu
