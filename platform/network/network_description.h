#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/network_schema.h"
#include "platform/network/travel_mode.h"

namespace kovu {

/// The data element of a network dataset: its schema, where it lies and how it stands. It is a copy that exists apart
/// from the dataset, and making one never reads the graph. Its XML form is the template and holds the schema alone.
///
/// The module derives from it to describe a routing service.
class NetworkDescription : public ZFClone<Object, IXMLSerialize>, public NetworkSchema {
 public:
  static constexpr ClassInfo kClass{Guid("{B3A1D7E3-5C48-4F19-8E6A-71C2D90F4A11}"), L"NetworkDescription"};

  NetworkDescription();
  explicit NetworkDescription(NetworkSchema schema);
  NetworkDescription(const NetworkDescription& other);
  ~NetworkDescription() override;

  NetworkSchema& schema() { return *this; }
  const NetworkSchema& schema() const { return *this; }

  /// Whether it stands for a routing service rather than for stored data.
  virtual bool IsService() const { return false; }

  /// New objects for the travel modes, in order.
  std::vector<Ref<TravelMode>> TravelModeObjects() const;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;

  std::wstring catalog_path;
  Ref<SpatialReference> spatial_reference;  ///< Null in a description that no dataset has given.
  Envelope extent;
  NetworkState state = NetworkState::kEmpty;
  int64_t build_time = 0;   ///< Seconds since 1970; 0 when never built.
  uint32_t build_hash = 0;  ///< 0 when never built; otherwise new with each build, and never 1, 2 or 0xFFFFFFFF.

 protected:
  /// The schema of the template that a stream or an XML document holds. Throws TemplateError.
  virtual NetworkSchema ReadStoredTemplate(std::string_view xml);
};

}  // namespace kovu
