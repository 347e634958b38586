/*
 * Lists the library's creatable classes and holds what layers of all kinds share. CreateLayer
 * finds the class by the ID in the definition, makes the object and binds the two; Draw and
 * IsValid then lead to the kind's own DrawContent and Connect.
 */
#include "platform/cartography/layer.h"

#include "platform/cartography/composite_layer.h"
#include "platform/cartography/display.h"
#include "platform/cartography/feature_layer.h"
#include "platform/cartography/map_export.h"
#include "platform/cartography/network_dataset_layer.h"
#include "platform/com/class_registry.h"
#include "platform/framework/text.h"

namespace kovu::carto {
namespace {

const ClassTable kClasses(L"kovuCartography",
                          {Creatable<FeatureLayer>(), Creatable<StandaloneTable>(), Creatable<GroupLayer>(),
                           Creatable<NetworkDatasetLayer>(), Creatable<LegendGroup>(), Creatable<StoredRenderer>(),
                           Creatable<MapDescription>(), Creatable<ImageDescription>(), Creatable<MapImage>()});

}  // namespace

Layer::Layer() : Layer(std::make_shared<LayerDefinition>()) {}

Layer::Layer(DefinitionPtr definition) : definition_(std::move(definition)) {}

bool Layer::IsValid() {
  const PreserveErrorInfo preserve;
  // Only an HrException counts as "not valid"; other exceptions reach the caller.
  try {
    Connect();
    return true;
  } catch (const HrException&) {
    return false;
  }
}

void Layer::Draw(Display& display) {
  // Leaving here keeps a hidden or out-of-range layer from reaching DrawContent, whose data may be
  // slow to open or gone.
  if (!definition_->visible || !definition_->scale_range.Contains(display.Scale())) return;
  display.DrawLayer(definition_->transparency, [&] { DrawContent(display); });
}

Ref<Layer> CreateLayer(DefinitionPtr definition) {
  const Guid& kind = definition->layer_class;
  // An object that is not a Layer ends in the same error as an unknown class.
  const Ref<Layer> layer = FindClass(kind) ? As<Layer>(ZfCreateInstance(kind)) : nullptr;
  if (!layer) {
    throw HrException(REGDB_E_CLASSNOTREG,
                      Format(L"The layer \"{}\" is of an unknown kind, {}.", definition->name, kind.ToString()));
  }
  // Comes last because the move empties `definition`, which the error text above still needs.
  layer->Bind(std::move(definition));
  return layer;
}

}  // namespace kovu::carto
