#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/cartography/layer_definition.h"
#include "platform/com/object.h"
#include "platform/geometry/spatial_reference.h"

namespace kovu::carto {

class Display;

/// A named item of a map: a definition, and the live objects that it stands for.
///
/// It is mixed into an object, so that a module can bring its own base and supply a kind of layer of its own:
/// `class X : public Implements<Unknown, IX>, public CompositeLayer`, creatable by the class ID that its definitions
/// hold in `layer_class`. `As<Layer>(p)` finds it.
///
/// A layer opens its data when that is first needed, so making one is cheap and succeeds even if the data is gone.
class Layer : public virtual IUnknown {
 public:
  /// The layer's own: change it in place.
  LayerDefinition& Definition() const { return *definition_; }
  const DefinitionPtr& SharedDefinition() const { return definition_; }
  const std::wstring& Name() const { return definition_->name; }

  /// Makes this the layer of a definition, as CreateLayer does once. An override calls its base first.
  virtual void Bind(DefinitionPtr definition) { definition_ = std::move(definition); }
  /// Writes into the definition whatever the layer keeps elsewhere, such as a solver. Called before each save.
  virtual void UpdateDefinition() {}

  /// Whether its data can be opened. The methods below throw when it cannot.
  bool IsValid();
  /// Null when it has none.
  virtual Ref<SpatialReference> GetSpatialReference() = 0;
  /// Of its shapes, in that spatial reference.
  virtual Envelope Extent() = 0;
  /// Draws it, unless it is hidden or the display's scale is out of its range.
  void Draw(Display& display);

 protected:
  /// With a definition of its own, empty.
  Layer();
  explicit Layer(DefinitionPtr definition);

  /// Opens the data, or throws.
  virtual void Connect() = 0;
  virtual void DrawContent(Display& display) = 0;

 private:
  DefinitionPtr definition_;
};

/// The layer factory: the object of the definition's class, bound to it. Throws when no loaded library has that class.
Ref<Layer> CreateLayer(DefinitionPtr definition);

}  // namespace kovu::carto
