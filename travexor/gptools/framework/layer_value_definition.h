#pragma once

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/context/class_locators.h"
#include "travexor/interfaces/gp_layer.h"
#include "travexor/interfaces/locator.h"

namespace kovu {

/// What the value of an analysis layer knows of the layer's definition: its locators, and where its network lies.
class SPXRZLayerDefinition final : public ZFClone<Object, IXMLSerialize, IJSONObjectSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{17AE41B7-A2CD-4EF3-B579-9733D71E0631}"), L"SPXRZLayerDefinition",
                                    ErrorSource::kNone};

  /// With a default locator that has no agents.
  SPXRZLayerDefinition();
  /// Shares the locators. Both may be null.
  SPXRZLayerDefinition(IRZLocator* default_locator, IRZClassLocators* own_locators, std::wstring network);

  /// Serves every class that has no locator of its own. May be null.
  Ref<IRZLocator> locator;
  std::vector<ClassLocator> class_locators;
  std::wstring network_path;

  /// The class's own entry, by its name without regard to case; null when it has none.
  ClassLocator* FindOverride(std::wstring_view class_name);
  /// The class's own locator, or else the default one.
  Ref<IRZLocator> FindLocatorForClass(std::wstring_view class_name);
  /// Gives the class a copy of `source` and returns that; null for a null source or an empty name.
  Ref<IRZLocator> AddLocatorOverride(IRZLocator* source, std::wstring_view class_name);

  /// By the settings alone; the stream of a locator also tells what it was bound to.
  bool IsEqual(const IClone* other) const override {
    return Is<SPXRZLayerDefinition>(other) && ToJson(other) == ToJson(this);
  }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;
};

/// The locator's own agents, in order. A null locator has none.
LocatorAgents FeatureAgentsOf(IRZLocator* locator);

}  // namespace kovu
