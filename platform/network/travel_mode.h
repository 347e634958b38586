#pragma once

#include "platform/framework/clone.h"
#include "platform/framework/json_serialize.h"
#include "platform/network/travel_mode_settings.h"

namespace kovu {

/// A travel mode as an object, for where it travels in a Variant, an array or a stream. Its settings are its members.
class TravelMode final : public ZFClone<Object, IJSONObjectSerialize>, public TravelModeSettings {
 public:
  static constexpr ClassInfo kClass{Guid("{B3A1D7E2-5C48-4F19-8E6A-71C2D90F4A11}"), L"TravelMode"};

  TravelMode();
  explicit TravelMode(TravelModeSettings settings);
  ~TravelMode() override;

  TravelModeSettings& settings() { return *this; }
  const TravelModeSettings& settings() const { return *this; }

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;
};

}  // namespace kovu
