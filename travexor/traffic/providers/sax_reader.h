#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kovu {

/// The attributes of one start tag, alive for the call that receives them.
class SaxAttributes {
 public:
  virtual ~SaxAttributes() = default;
  virtual size_t size() const = 0;
  virtual std::wstring QName(size_t index) const = 0;
  virtual std::wstring Value(size_t index) const = 0;
  /// By qualified name, compared exactly; nothing when absent.
  virtual std::optional<std::wstring> Find(std::wstring_view qname) const = 0;
};

/// Receives the events of a streaming XML read. Element names are qualified names, as they are written. A handler
/// that throws ends the read with that failure.
class SaxContentHandler {
 public:
  virtual ~SaxContentHandler() = default;
  virtual void StartElement(std::wstring_view qname, const SaxAttributes& attributes) = 0;
  virtual void Characters(std::wstring_view text) = 0;
  virtual void EndElement(std::wstring_view qname) = 0;
};

/// Reads an XML file in one pass and hands its elements to a handler, without building a tree. Files come from
/// outside, so the reader takes no document type declaration, reads no external entity and bounds the expansion of
/// entities. Malformed XML throws E_FAIL with the parser's message; a handler's failure keeps its description and
/// leaves as E_FAIL.
void ReadXmlFile(const std::filesystem::path& path, SaxContentHandler& handler);
/// The same for a document in memory, named by `name` in errors.
void ReadXmlText(std::string_view bytes, std::wstring_view name, SaxContentHandler& handler);

}  // namespace kovu
