/*
 * Carries the request for a map picture, and the picture itself, in two forms. The binary stream
 * has a version but no field names, so Load must read values in exactly the order in which Save
 * wrote them; the XML form finds its elements by name. A field added to one method has to be added
 * to its partner too.
 */
#include "platform/cartography/map_export.h"

#include "platform/framework/base64.h"
#include "platform/framework/object_stream.h"

namespace kovu::carto {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

void MapDescription::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(name, honor_scale_ranges);
  // Called even when there is no area, because Load always reads an object at this place; the XML
  // form leaves the element out instead.
  stream.WriteObject(map_area.get());
}

void MapDescription::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(name, honor_scale_ranges);
  map_area = stream.Read<Ref<Geometry>>();
}

void MapDescription::Serialize(XMLSerializeData& data) const {
  data.SetType(kClass.name).Add(L"Name", name).Add(L"HonorScaleRanges", honor_scale_ranges);
  if (map_area) data.Add(L"MapArea", map_area.get());
}

void MapDescription::Deserialize(const XMLSerializeData& data) {
  data.Read(L"Name", name);
  data.Read(L"HonorScaleRanges", honor_scale_ranges);
  map_area = data.Get<Ref<Geometry>>(L"MapArea");
}

void ImageDescription::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(format, return_type, width, height, dpi);
}

void ImageDescription::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  // No range is checked here. ExportMapImage does that before it draws, and refuses a width of 0,
  // for instance.
  stream.Read(format, return_type, width, height, dpi);
}

void ImageDescription::Serialize(XMLSerializeData& data) const {
  data.SetType(kClass.name)
      .Add(L"Format", format)
      .Add(L"ReturnType", return_type)
      .Add(L"Width", width)
      .Add(L"Height", height)
      .Add(L"Dpi", dpi);
}

void ImageDescription::Deserialize(const XMLSerializeData& data) {
  data.Read(L"Format", format);
  data.Read(L"ReturnType", return_type);
  data.Read(L"Width", width);
  data.Read(L"Height", height);
  data.Read(L"Dpi", dpi);
}

void MapImage::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(format, width, height, dpi);
  stream.WriteObject(extent.get());
  stream.Write(data);
}

void MapImage::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(format, width, height, dpi);
  extent = stream.Read<Ref<Geometry>>();
  data = stream.Read<Bytes>();
}

void MapImage::Serialize(XMLSerializeData& element) const {
  // XML text cannot hold arbitrary bytes, so the image goes as base64, which makes four characters
  // of three bytes: 3000 bytes become 4000 characters.
  element.SetType(kClass.name)
      .Add(L"Format", format)
      .Add(L"Width", width)
      .Add(L"Height", height)
      .Add(L"Dpi", dpi)
      .Add(L"ImageData", ToBase64(data));
  if (extent) element.Add(L"Extent", extent.get());
}

void MapImage::Deserialize(const XMLSerializeData& element) {
  element.Read(L"Format", format);
  element.Read(L"Width", width);
  element.Read(L"Height", height);
  element.Read(L"Dpi", dpi);
  data = FromBase64(element.Get<std::wstring>(L"ImageData"));
  extent = element.Get<Ref<Geometry>>(L"Extent");
}

}  // namespace kovu::carto
