#include "platform/framework/soap_message.h"

#include <utility>

#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr std::wstring_view kTypePrefix = L"typens";

/// The prefix of the root element's name, as the document writes it; empty for none.
std::wstring PrefixOf(const XmlDocument& document) {
  const std::wstring text = document.ToString();
  const size_t name_end = text.find_first_of(L" \t\r\n/>", 1);
  const size_t colon = text.find(L':', 1);
  return text.starts_with(L'<') && colon < name_end ? text.substr(1, colon - 1) : std::wstring();
}

bool IsDocumentNamespace(std::wstring_view uri) {
  return !uri.empty() &&
         EqualsNoCase(uri, XmlNamespaceUtil::MapVersionToNamespace(XmlNamespaceUtil::MapNamespaceToVersion(uri)));
}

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
  // An operation written in one of the platform's namespaces speaks that version; else the type prefix tells, which
  // may be declared further out, on the envelope.
  XmlDocument copy = XmlDocument::CopyOf(element);
  std::wstring uri = element.NamespaceOf(PrefixOf(copy));
  if (!IsDocumentNamespace(uri)) uri = element.NamespaceOf(kTypePrefix);
  return SoapMessage(std::move(copy), XmlNamespaceUtil::MapNamespaceToVersion(uri));
}

std::wstring SoapMessage::Name() const {
  const std::wstring name = document_.Root().Name();
  const size_t colon = name.find(L':');
  return colon == std::wstring::npos ? name : name.substr(colon + 1);
}

XMLSerializeData SoapMessage::Parameters() const { return XMLSerializeData(document_.Root(), version_); }

}  // namespace kovu
