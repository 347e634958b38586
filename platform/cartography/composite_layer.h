#pragma once

#include <map>
#include <string_view>
#include <vector>

#include "platform/cartography/layer.h"

namespace kovu::carto {

/// A layer made of layers and tables: those that `layers` and `tables` of its definition list, at any moment. Like
/// Layer it is mixed into an object.
class CompositeLayer : public Layer {
 public:
  /// The first is drawn on top.
  std::vector<Ref<Layer>> Layers() { return MembersOf(Definition().layers); }
  std::vector<Ref<Layer>> Tables() { return MembersOf(Definition().tables); }
  /// A layer, or else a table, by its name without regard to case; null when there is none.
  virtual Ref<Layer> FindMember(std::wstring_view name);
  /// The names that FindMember finds, layers first.
  virtual std::vector<std::wstring> MemberNames();
  /// Appends to the layers; a StandaloneTable to the tables.
  void AddMember(Layer& member);

  void UpdateDefinition() override;
  /// That of the first layer that has one.
  Ref<SpatialReference> GetSpatialReference() override;
  /// Of the visible layers.
  Envelope Extent() override;

 protected:
  using Layer::Layer;

  void Connect() override;
  void DrawContent(Display& display) override;

 private:
  const Ref<Layer>& MemberOf(const DefinitionPtr& definition);
  std::vector<Ref<Layer>> MembersOf(const std::vector<DefinitionPtr>& definitions);

  /// The members that have been asked for so far.
  std::map<DefinitionPtr, Ref<Layer>> members_;
};

/// A composite layer and nothing more.
class GroupLayer final : public Object, public CompositeLayer {
 public:
  static constexpr ClassInfo kClass{CLSID_GroupLayer, L"GroupLayer"};

  explicit GroupLayer(std::wstring name = {}) : CompositeLayer(MakeDefinition(CLSID_GroupLayer, std::move(name))) {}
};

}  // namespace kovu::carto
