#pragma once

#include <cstdint>
#include <string>

#include "platform/framework/clone.h"
#include "platform/framework/xml_serialize.h"
#include "platform/geometry/geometry.h"

// What a client asks of a map service when it wants a picture of the map, and the picture it gets.

namespace kovu::carto {

/// The encodings of an exported picture, by the numbers that clients send.
enum class ImageFormat : int32_t { kPng = 1 };
/// How an exported picture travels: in the answer itself.
enum class ImageReturnType : int32_t { kData = 1 };

/// Which part of a map to show, and how.
class MapDescription final : public ZFClone<Object, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{5F31E130-D2B1-4A4F-AE92-7E994AD72BC6}"), L"MapDescription"};

  /// The map's name in its service.
  std::wstring name;
  /// An envelope in the spatial reference that the picture is drawn in; null leaves the choice to the caller.
  Ref<Geometry> map_area;
  /// Whether layers keep to their scale ranges at the picture's scale.
  bool honor_scale_ranges = true;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
};

/// The picture that is wanted: its encoding, how it travels, and its size.
class ImageDescription final : public ZFClone<Object, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{01C116DF-FA85-4240-A202-13BA1B3FE618}"), L"ImageDescription"};

  ImageFormat format = ImageFormat::kPng;
  ImageReturnType return_type = ImageReturnType::kData;
  int32_t width = 100;   ///< Pixels.
  int32_t height = 100;  ///< Pixels.
  double dpi = 96;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
};

/// An exported picture of a map: the encoded image and what it shows.
class MapImage final : public ZFClone<Object, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid("{39C4F377-E80D-4C7F-B191-AA747A580751}"), L"MapImage"};

  ImageFormat format = ImageFormat::kPng;
  int32_t width = 0;   ///< Pixels.
  int32_t height = 0;  ///< Pixels.
  double dpi = 96;
  /// The envelope on the ground that the picture spans, which may reach beyond the map area that was asked for.
  Ref<Geometry> extent;
  /// The encoded image.
  Bytes data;

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
};

}  // namespace kovu::carto
