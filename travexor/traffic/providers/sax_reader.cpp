/*
 * Reads XML from a file or from memory with Xerces and passes elements and text to a
 * `SaxContentHandler` as wide strings. Both entry points build an input source and give it to
 * `Read`, which sets up the parser and lets `HandlerAdapter` stand between it and the handler. The
 * adapter stops the parse by throwing a SAX exception and records the reason in its own fields.
 * `Read` then looks at those fields to choose the error that the caller sees.
 */
#include "travexor/traffic/providers/sax_reader.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/sax/EntityResolver.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/sax2/Attributes.hpp>
#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>
#include <xercesc/sax2/XMLReaderFactory.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <exception>
#include <memory>
#include <mutex>

#include "platform/com/error.h"
#include "platform/framework/files.h"

namespace kovu {
namespace {

namespace xml = xercesc;

/// Entities that expand into more than this many others end the read.
constexpr XMLSize_t kEntityExpansionLimit = 1000;

// Joins UTF-16 surrogate pairs into single characters, which needs a 32-bit wchar_t. For D83D DE00
// the sum is 0x10000 + 0xF400 + 0x200 = 0x1F600. A high surrogate in the last position has no
// partner and is copied as it is.
std::wstring Wide(const XMLCh* text, size_t length) {
  std::wstring wide;
  wide.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const char32_t c = text[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < length) {
      wide.push_back(static_cast<wchar_t>(0x10000 + ((c - 0xd800) << 10) + (text[i + 1] - 0xdc00)));
      ++i;
    } else {
      wide.push_back(static_cast<wchar_t>(c));
    }
  }
  return wide;
}

std::wstring Wide(const XMLCh* text) {
  return text == nullptr ? std::wstring() : Wide(text, xml::XMLString::stringLen(text));
}

// The reverse of `Wide`: 0x1F600 less 0x10000 is 0xF600, whose upper bits give D83D and whose
// lower ten bits give DE00.
std::u16string Utf16(std::wstring_view text) {
  std::u16string utf16;
  for (const wchar_t c : text) {
    if (static_cast<char32_t>(c) >= 0x10000) {
      const char32_t v = static_cast<char32_t>(c) - 0x10000;
      utf16.push_back(static_cast<char16_t>(0xd800 + (v >> 10)));
      utf16.push_back(static_cast<char16_t>(0xdc00 + (v & 0x3ff)));
    } else {
      utf16.push_back(static_cast<char16_t>(c));
    }
  }
  return utf16;
}

// Xerces must be initialized before any of its other classes are used. If the initialization
// throws, the once flag stays unset and the next call tries again.
void InitializeXmlPlatform() {
  static std::once_flag once;
  std::call_once(once, [] { xml::XMLPlatformUtils::Initialize(); });
}

// Holds a reference to the parser's own attributes, which are valid only during the start-element
// event. A handler must take the strings it needs and not keep the adapter.
class AttributesAdapter final : public SaxAttributes {
 public:
  explicit AttributesAdapter(const xml::Attributes& attributes) : attributes_(attributes) {}
  size_t size() const override { return attributes_.getLength(); }
  std::wstring QName(size_t index) const override { return Wide(attributes_.getQName(index)); }
  std::wstring Value(size_t index) const override { return Wide(attributes_.getValue(index)); }
  // The name must match exactly, including case. An attribute that is present but empty gives an
  // empty string, not nullopt.
  std::optional<std::wstring> Find(std::wstring_view qname) const override {
    const std::u16string name = Utf16(qname);
    const XMLCh* value = attributes_.getValue(name.c_str());
    if (value == nullptr) return std::nullopt;
    return Wide(value);
  }

 private:
  const xml::Attributes& attributes_;
};

/// Hands the events on, refuses every document type declaration and external entity, and keeps what a handler
/// threw so that it leaves the read unchanged in meaning.
class HandlerAdapter final : public xml::DefaultHandler {
 public:
  explicit HandlerAdapter(SaxContentHandler& handler) : handler_(handler) {}

  void startElement(const XMLCh*, const XMLCh*, const XMLCh* qname, const xml::Attributes& attributes) override {
    Forward([&] { handler_.StartElement(Wide(qname), AttributesAdapter(attributes)); });
  }
  void characters(const XMLCh* chars, const XMLSize_t length) override {
    Forward([&] { handler_.Characters(Wide(chars, length)); });
  }
  void endElement(const XMLCh*, const XMLCh*, const XMLCh* qname) override {
    Forward([&] { handler_.EndElement(Wide(qname)); });
  }

  // Stops at the declaration itself, before any entity declared in it can be used.
  void startDTD(const XMLCh*, const XMLCh*, const XMLCh*) override { Refuse(L"a document type declaration"); }
  xml::InputSource* resolveEntity(const XMLCh*, const XMLCh*) override { Refuse(L"an external entity"); }
  void fatalError(const xml::SAXParseException& failure) override { throw failure; }
  // Errors that Xerces regards as recoverable end the read as well, so a handler gets no further
  // events after one.
  void error(const xml::SAXParseException& failure) override { throw failure; }

  std::exception_ptr failure;
  std::wstring refused;

 private:
  // An exception of the handler is stored and replaced by a SAX exception, which `Read` catches.
  // `Read` later takes up the stored one.
  template <class Call>
  void Forward(Call call) {
    try {
      call();
    } catch (...) {
      failure = std::current_exception();
      throw xml::SAXException("handler failed");
    }
  }
  [[noreturn]] void Refuse(std::wstring_view what) {
    refused = what;
    throw xml::SAXException("refused");
  }

  SaxContentHandler& handler_;
};

// Returns only after a complete parse; every other way out is an exception. The handler may
// already have received events by then, so its state can be partial.
void Read(const xml::InputSource& source, std::wstring_view name, SaxContentHandler& handler) {
  InitializeXmlPlatform();
  const std::unique_ptr<xml::SAX2XMLReader> reader(xml::XMLReaderFactory::createXMLReader());
  xml::SecurityManager security;
  security.setEntityExpansionLimit(kEntityExpansionLimit);
  reader->setProperty(xml::XMLUni::fgXercesSecurityManager, &security);
  reader->setFeature(xml::XMLUni::fgXercesLoadExternalDTD, false);
  reader->setFeature(xml::XMLUni::fgXercesDisableDefaultEntityResolution, true);
  reader->setFeature(xml::XMLUni::fgSAX2CoreValidation, false);
  // With namespaces off, elements are known by their names as written, prefix included. The
  // adapter therefore uses only the qualified name.
  reader->setFeature(xml::XMLUni::fgSAX2CoreNameSpaces, false);

  HandlerAdapter adapter(handler);
  reader->setContentHandler(&adapter);
  reader->setErrorHandler(&adapter);
  reader->setEntityResolver(&adapter);
  // `startDTD` is a lexical event, so without this registration a document type declaration would
  // not be refused.
  reader->setLexicalHandler(&adapter);
  const auto fail = [&](std::wstring_view reason) {
    throw HrException(E_FAIL, L"Cannot read the XML file " + std::wstring(name) + L": " + std::wstring(reason) + L".");
  };
  try {
    reader->parse(source);
    return;
  } catch (const xml::SAXParseException& failure) {
    if (!adapter.refused.empty()) fail(L"it holds " + adapter.refused + L", which is not read");
    fail(Wide(failure.getMessage()) + L" (line " + std::to_wstring(failure.getLineNumber()) + L")");
  } catch (const xml::SAXException&) {
    if (!adapter.refused.empty()) fail(L"it holds " + adapter.refused + L", which is not read");
  } catch (const xml::XMLException& failure) {
    fail(Wide(failure.getMessage()));
  } catch (const xml::OutOfMemoryException&) {
    throw HrException(E_OUTOFMEMORY);
  }
  // An `HrException` from the handler keeps its description but leaves as E_FAIL whatever its code
  // was. Any other exception passes through with its type unchanged.
  if (adapter.failure) {
    try {
      std::rethrow_exception(adapter.failure);
    } catch (const HrException& failure) {
      throw HrException(E_FAIL, failure.GetErrorDescription());
    }
  }
  // Reached when a SAX exception came neither from a refusal nor from the handler.
  fail(L"the read was stopped");
}

}  // namespace

void ReadXmlFile(const std::filesystem::path& path, SaxContentHandler& handler) {
  InitializeXmlPlatform();
  const std::wstring name = PathText(path);
  // A missing path or a folder is turned away here, before Xerces is asked to open it.
  if (!std::filesystem::is_regular_file(path)) throw HrException(E_FAIL, L"Cannot open the XML file " + name + L".");
  const std::u16string file = Utf16(PathText(std::filesystem::absolute(path)));
  try {
    const xml::LocalFileInputSource source(file.c_str());
    Read(source, name, handler);
  } catch (const xml::XMLException& failure) {
    throw HrException(E_FAIL, L"Cannot open the XML file " + name + L": " + Wide(failure.getMessage()) + L".");
  }
}

void ReadXmlText(std::string_view bytes, std::wstring_view name, SaxContentHandler& handler) {
  InitializeXmlPlatform();
  // The source reads the caller's bytes without copying them, so they must stay in place until the
  // call returns. Error messages use `name`; "memory" is only the identifier given to Xerces.
  const xml::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(), "memory");
  Read(source, name, handler);
}

}  // namespace kovu
