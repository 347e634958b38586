/*
 * Saves and loads a network's description, in full through a binary stream and as its schema alone
 * through XML. Either way the schema travels as template text, and both loads hand that text to
 * ReadStoredTemplate, so a derived class that overrides it changes how both forms are read.
 */
#include "platform/network/network_description.h"

#include <utility>

#include "platform/com/class_registry.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/framework/xml_document.h"
#include "platform/network/template/network_template.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

const ClassTable kClasses(L"kovuNetwork", {Creatable<NetworkDescription>(), Creatable<TravelMode>()});

}  // namespace

NetworkDescription::NetworkDescription() = default;

NetworkDescription::NetworkDescription(NetworkSchema schema) : NetworkSchema(std::move(schema)) {}

NetworkDescription::NetworkDescription(const NetworkDescription& other) = default;

NetworkDescription::~NetworkDescription() = default;

std::vector<Ref<TravelMode>> NetworkDescription::TravelModeObjects() const {
  std::vector<Ref<TravelMode>> objects;
  for (const TravelModeSettings& mode : travel_modes) objects.push_back(Make<TravelMode>(mode));
  return objects;
}

void NetworkDescription::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // The template is UTF-8 and the stream carries it as wide text. Load converts it back and reads
  // the fields in this same order, so the two methods must change together.
  stream.Write(FromUtf8(WriteNetworkTemplate(*this)), catalog_path, spatial_reference);
  stream.Write(extent.xmin, extent.ymin, extent.xmax, extent.ymax, state, build_time, build_hash);
}

void NetworkDescription::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  schema() = ReadStoredTemplate(ToUtf8(stream.Read<std::wstring>()));
  stream.Read(catalog_path, spatial_reference);
  stream.Read(extent.xmin, extent.ymin, extent.xmax, extent.ymax, state, build_time, build_hash);
}

NetworkSchema NetworkDescription::ReadStoredTemplate(std::string_view xml) { return ReadNetworkTemplate(xml); }

void NetworkDescription::Serialize(XMLSerializeData& data) const {
  // Without a type of its own, the element takes the class name, which is a derived class's own.
  WriteNetworkTemplate(*this, data.Element().AddChild(kTemplateRoot));
}

void NetworkDescription::Deserialize(const XMLSerializeData& data) {
  // An element without the template root as a child is taken for the root itself. Only the schema
  // is replaced below: the path, spatial reference, extent, state and build fields keep the values
  // they had.
  const XmlNode root = data.Element().Child(kTemplateRoot);
  // Read as the stream's template is: one element on each line, so that a fault's line tells the element.
  schema() = ReadStoredTemplate(ToUtf8(XmlDocument::CopyOf(root ? root : data.Element()).ToString(true)));
}

}  // namespace kovu
