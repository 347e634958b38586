#pragma once

#include <string>
#include <string_view>

#include "platform/framework/document_version.h"
#include "platform/framework/xml_document.h"
#include "platform/framework/xml_serialize.h"

namespace kovu {

/// One operation of a SOAP exchange, a request or its response: the operation's element of the body, whose children
/// are its parameters. The host wraps it in the envelope and takes it out again.
class SoapMessage {
 public:
  /// An empty message, whose objects are written for documents of `version`.
  explicit SoapMessage(std::wstring_view name, DocumentVersion version = kCurrentDocumentVersion);
  /// A message from the text of its element. Throws XmlParseError.
  static SoapMessage Parse(std::wstring_view element);
  /// A message from an element of a larger document, such as the body of an envelope.
  static SoapMessage FromElement(XmlNode element);

  /// The operation's name, without a namespace prefix.
  std::wstring Name() const;
  /// The parameters, to read or to add to.
  XMLSerializeData Parameters() const;
  /// Whether the answer's geometries may be written in their binary form.
  bool BinaryGeometries() const { return binary_geometries_; }
  void SetBinaryGeometries(bool binary) { binary_geometries_ = binary; }

  /// Puts the operation's element, and every element inside it without a prefix, into `uri`.
  void SetNamespace(std::wstring_view uri) { document_.Root().DeclareNamespace(L"", uri); }

  std::wstring ToString() const { return document_.ToString(); }

 private:
  explicit SoapMessage(XmlDocument document);
  SoapMessage(XmlDocument document, DocumentVersion version);

  XmlDocument document_;
  DocumentVersion version_;
  bool binary_geometries_ = false;
};

}  // namespace kovu
