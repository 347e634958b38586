#include "platform/framework/soap_message.h"

namespace kovu {
namespace {

constexpr std::wstring_view kTypePrefix = L"typens";

}  // namespace

SoapMessage::SoapMessage(std::wstring_view name, DocumentVersion version) : document_(name), version_(version) {
  XmlNode root = document_.Root();
  root.DeclareNamespace(L"xsi", L"http://www.w3.org/2001/XMLSchema-instance");
  root.DeclareNamespace(L"xs", L"http://www.w3.org/2001/XMLSchema");
  root.DeclareNamespace(kTypePrefix, XmlNamespaceUtil::MapVersionToNamespace(version));
}

SoapMessage::SoapMessage(XmlDocument document)
    : document_(std::move(document)),
      version_(XmlNamespaceUtil::MapNamespaceToVersion(document_.Root().NamespaceOf(kTypePrefix))) {}

SoapMessage::SoapMessage(XmlDocument document, DocumentVersion version)
    : document_(std::move(document)), version_(version) {}

SoapMessage SoapMessage::Parse(std::wstring_view element) { return SoapMessage(XmlDocument::Parse(element)); }

SoapMessage SoapMessage::FromElement(XmlNode element) {
  // The type prefix may be declared further out, on the envelope.
  const DocumentVersion version = XmlNamespaceUtil::MapNamespaceToVersion(element.NamespaceOf(kTypePrefix));
  return SoapMessage(XmlDocument::CopyOf(element), version);
}

std::wstring SoapMessage::Name() const {
  const std::wstring name = document_.Root().Name();
  const size_t colon = name.find(L':');
  return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

XMLSerializeData SoapMessage::Parameters() const { return XMLSerializeData(document_.Root(), version_); }

}  // namespace kovu
