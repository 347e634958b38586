/*
 * Presents the layers and tables listed in a definition as live objects. The definition's lists
 * decide which members there are and in what order; `members_` only remembers the object made for
 * each definition, so that later calls get the same one. Extent, spatial reference, connecting and
 * drawing all fetch their members through those lists and hand the work on to them.
 */
#include "platform/cartography/composite_layer.h"

#include "platform/framework/text.h"
#include "platform/geometry/projection.h"

namespace kovu::carto {

const Ref<Layer>& CompositeLayer::MemberOf(const DefinitionPtr& definition) {
  auto found = members_.find(definition);
  // Keyed by the shared pointer, not the content, so two equal definitions are two members. The
  // returned reference stays valid while others are added, as a map does not move its elements.
  if (found == members_.end()) found = members_.emplace(definition, CreateLayer(definition)).first;
  return found->second;
}

std::vector<Ref<Layer>> CompositeLayer::MembersOf(const std::vector<DefinitionPtr>& definitions) {
  std::vector<Ref<Layer>> members;
  for (const DefinitionPtr& definition : definitions) members.push_back(MemberOf(definition));
  return members;
}

Ref<Layer> CompositeLayer::FindMember(std::wstring_view name) {
  for (const auto* definitions : {&Definition().layers, &Definition().tables}) {
    for (const DefinitionPtr& definition : *definitions) {
      if (EqualsNoCase(definition->name, name)) return MemberOf(definition);
    }
  }
  return nullptr;
}

std::vector<std::wstring> CompositeLayer::MemberNames() {
  std::vector<std::wstring> names;
  for (const auto* definitions : {&Definition().layers, &Definition().tables}) {
    for (const DefinitionPtr& definition : *definitions) names.push_back(definition->name);
  }
  return names;
}

void CompositeLayer::AddMember(Layer& member) {
  const bool is_table = member.Definition().layer_class == CLSID_StandaloneTable;
  (is_table ? Definition().tables : Definition().layers).push_back(member.SharedDefinition());
  // Registers the very object that was passed in; otherwise MemberOf would create a second one for
  // the same definition.
  members_[member.SharedDefinition()] = &member;
}

void CompositeLayer::UpdateDefinition() {
  // Members that were never asked for have no object, and their definitions stand as they are.
  for (const auto& [definition, member] : members_) member->UpdateDefinition();
}

Ref<SpatialReference> CompositeLayer::GetSpatialReference() {
  for (const Ref<Layer>& layer : Layers()) {
    if (Ref<SpatialReference> reference = layer->GetSpatialReference()) return reference;
  }
  return nullptr;
}

Envelope CompositeLayer::Extent() {
  // The result is in the reference of the first layer that has one, even if that layer is hidden;
  // each extent is projected to it before being added.
  const Ref<SpatialReference> reference = GetSpatialReference();
  Envelope extent;
  for (const Ref<Layer>& layer : Layers()) {
    if (layer->Definition().visible) extent.Add(Projected(layer->Extent(), layer->GetSpatialReference(), reference));
  }
  return extent;
}

void CompositeLayer::Connect() {
  // Hidden members are checked too, and the first that is not valid ends the loop with an error
  // naming it.
  for (const auto& members : {Layers(), Tables()}) {
    for (const Ref<Layer>& member : members) {
      if (!member->IsValid()) throw HrException(E_FAIL, L"The data of \"" + member->Name() + L"\" cannot be opened.");
    }
  }
}

void CompositeLayer::DrawContent(Display& display) {
  const std::vector<Ref<Layer>> layers = Layers();
  // Runs from last to first, because what is drawn later covers what was drawn before.
  for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer) (*layer)->Draw(display);
}

}  // namespace kovu::carto
