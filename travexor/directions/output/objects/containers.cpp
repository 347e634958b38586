/*
 * Builds one XML text from the routes of the container and either saves it as UTF-8 or hands it
 * out.
 */
#include "travexor/directions/output/objects/containers.h"

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/directions/output/objects/directions_xml.h"

namespace kovu::DirectionsX {

HRESULT RZStreetDirectionsContainer::SaveXMLDocument(std::wstring_view path) {
  // The text is complete before WriteFile is called, so a route that cannot be written out throws
  // before that.
  return Guard([&] { WriteFile(ToPath(path), ToUtf8(BuildDirectionsXMLDocument(*this))); });
}

HRESULT RZStreetDirectionsContainer::GetXMLDocumentText(std::wstring* text) {
  return Guard([&] { return Give(text, BuildDirectionsXMLDocument(*this)); });
}

}  // namespace kovu::DirectionsX
