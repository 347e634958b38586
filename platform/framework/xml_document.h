#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/com/error.h"

struct _xmlDoc;
struct _xmlNode;

namespace kovu {

/// A document that could not be read, and where. Line and column are 0 for a file that could not be opened.
class XmlParseError : public HrException {
 public:
  XmlParseError(std::wstring reason, int line, int column);
  ~XmlParseError() override;

  std::wstring reason;
  int line;
  int column;
};

/// An element of an XmlDocument, or none. Valid while the document lives. Names are without their namespace prefix.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(_xmlNode* node) : node_(node) {}

  explicit operator bool() const { return node_ != nullptr; }

  std::wstring Name() const;
  /// All the text inside the element.
  std::wstring Text() const;
  int Line() const;
  /// The namespace that a prefix stands for at this element; empty when it is not declared.
  std::wstring NamespaceOf(std::wstring_view prefix) const;
  /// The namespace of the element's own name; empty when it is in none.
  std::wstring Namespace() const;

  /// The attribute of that name, whatever its namespace.
  std::optional<std::wstring> Attribute(std::wstring_view name) const;
  /// The attribute of that name in that namespace.
  std::optional<std::wstring> Attribute(std::wstring_view name, std::wstring_view attribute_namespace) const;
  std::vector<std::pair<std::wstring, std::wstring>> Attributes() const;

  /// The child elements.
  std::vector<XmlNode> Children() const;
  /// The first child element of that name, or none.
  XmlNode Child(std::wstring_view name) const;

  /// The nodes that an XPath expression selects from here. An invalid expression selects nothing.
  std::vector<XmlNode> Select(std::wstring_view xpath) const;
  XmlNode SelectFirst(std::wstring_view xpath) const;

  /// The setters throw E_INVALIDARG for a character that XML cannot hold.
  XmlNode AddChild(std::wstring_view name, std::wstring_view text = {});
  XmlNode& SetAttribute(std::wstring_view name, std::wstring_view value);
  void AddText(std::wstring_view text);
  /// An empty prefix declares the default namespace.
  void DeclareNamespace(std::wstring_view prefix, std::wstring_view uri);
  /// Takes the element out of its document.
  void Remove();

 private:
  friend class XmlDocument;

  _xmlNode* node_ = nullptr;
};

/// An XML document in memory. Reading never uses the network, refuses a document that declares entities, and
/// refuses an attribute longer than a megabyte.
class XmlDocument {
 public:
  /// A new document with an empty root element.
  explicit XmlDocument(std::wstring_view root_name);

  /// Each throws XmlParseError.
  static XmlDocument Parse(std::wstring_view text);
  static XmlDocument ParseBytes(std::string_view bytes);
  static XmlDocument Load(const std::filesystem::path& path);
  /// A new document whose root is a copy of `element` with everything inside it.
  static XmlDocument CopyOf(XmlNode element);

  XmlNode Root() const;

  /// Without the XML declaration.
  std::wstring ToString(bool indent = false) const;
  /// Indented UTF-8 with the declaration.
  void Save(const std::filesystem::path& path) const;

  /// The output of an XSLT style sheet, which may read the files in its own folder but write none. The libraries'
  /// errors go into the exception, never to standard error.
  std::wstring Transform(const std::filesystem::path& style_sheet) const;

 private:
  explicit XmlDocument(_xmlDoc* document);

  std::unique_ptr<_xmlDoc, void (*)(_xmlDoc*)> document_;
};

/// The text with U+FFFD in place of each character that XML cannot hold, such as a control character, for a report
/// that people read and that one such character in the data should not keep from being written.
std::wstring WithStandInsForXml(std::wstring_view text);

}  // namespace kovu
