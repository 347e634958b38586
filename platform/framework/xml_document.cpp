/*
 * Reads, queries, builds, writes and transforms XML through libxml2 and libxslt. Parsing goes
 * through one reader, which refuses declared entities and turns the first error into an exception
 * with its place. A document owns its tree, while nodes are bare pointers into it, good only as
 * long as the document lives and the node is not removed. A transformation sets up a record for
 * its thread, through which the libraries' callbacks limit what the style sheet reads and keep
 * what went wrong.
 */
#include "platform/framework/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/chvalid.h>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltutils.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <functional>
#include <utility>

#include "platform/framework/files.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

// unique_ptr skips `free` for a null pointer, so the result of a failed library call can be
// wrapped before it is checked.
template <class T, class Free>
auto Own(T* pointer, Free free) {
  return std::unique_ptr<T, Free>(pointer, free);
}

std::wstring TextOf(const xmlChar* text) { return text ? FromUtf8(reinterpret_cast<const char*>(text)) : L""; }

// The temporary owner lives to the end of the statement, after the text has been copied, and frees
// the library's bytes even if the copy throws.
std::wstring TakeText(xmlChar* text) { return TextOf(Own(text, xmlFree).get()); }

// Among the control characters below U+0020 only tab, line feed and carriage return pass.
// Surrogates, U+FFFE and U+FFFF fail.
bool XmlHolds(wchar_t c) { return xmlIsCharQ(c); }

/// A text as the library takes it.
class XmlText {
 public:
  // A zero character is refused with the others; it would otherwise end the text early where the
  // library reads it as a C string.
  explicit XmlText(std::wstring_view text) : bytes_(ToUtf8(text)) {
    if (!std::ranges::all_of(text, XmlHolds)) {
      throw HrException(E_INVALIDARG, L"The text has a character that XML cannot hold.");
    }
  }

  // The pointer is good only while this object lives. A temporary passed as an argument lasts
  // until the call is over.
  operator const xmlChar*() const { return reinterpret_cast<const xmlChar*>(bytes_.c_str()); }

 private:
  std::string bytes_;
};

// The static makes the first caller run xmlInitParser and threads that arrive meanwhile wait for
// it.
void StartLibrary() { [[maybe_unused]] static const bool kStarted = (xmlInitParser(), true); }

/// No attribute that this system reads comes near this; a longer one is an attack on memory.
constexpr std::size_t kMaxAttributeBytes = 1 << 20;

/// Later errors only follow from the first.
void KeepFirstError(void* parser, xmlError* error) {
  // Read put its own error record into _private before parsing began.
  auto* first = static_cast<xmlError*>(static_cast<xmlParserCtxt*>(parser)->_private);
  // Copied with its strings, since the library reuses its record for the next error. Warnings do
  // not count.
  if (error->level >= XML_ERR_ERROR && first->code == XML_ERR_OK) xmlCopyError(error, first);
}

/// An entity that a document declares can expand to any size where it is used, so such a document is refused as
/// soon as the declaration is read, before anything expands it.
void RefuseEntity(void* context, const xmlChar* name, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* parser = static_cast<xmlParserCtxt*>(context);
  auto* first = static_cast<xmlError*>(parser->_private);
  // An error met before the declaration stays the one reported.
  if (first->code == XML_ERR_OK) {
    const std::string message = "The document declares the entity \"" +
                                std::string(reinterpret_cast<const char*>(name)) + "\", which is not accepted.";
    first->code = XML_ERR_ENTITY_LOOP;
    first->level = XML_ERR_FATAL;
    // Must come from the library's allocator, because xmlResetError in Read frees it.
    first->message = reinterpret_cast<char*>(xmlCharStrdup(message.c_str()));
    first->line = xmlSAX2GetLineNumber(parser);
    first->int2 = xmlSAX2GetColumnNumber(parser);
  }
  xmlStopParser(parser);
  // Makes the read return null, so that Read throws the error kept above instead of handing out
  // the part parsed so far.
  parser->wellFormed = 0;
}

/// An attribute value that the library hands over, refused when it is longer than any that this system reads.
std::wstring TakeAttribute(xmlChar* value, const xmlChar* name, const xmlNode* node) {
  // Owned before the length is checked, so that the throw below frees it too. A null value, as
  // from an attribute without content, counts as length 0 and gives empty text.
  const auto owned = Own(value, xmlFree);
  // Counts UTF-8 bytes, not characters: 1,048,576 bytes still pass, one more does not.
  if (xmlStrlen(value) > static_cast<int>(kMaxAttributeBytes)) {
    throw XmlParseError(
        L"The attribute \"" + TextOf(name) + L"\" is longer than " + std::to_wstring(kMaxAttributeBytes) + L" bytes.",
        static_cast<int>(xmlGetLineNo(node)), 0);
  }
  return TextOf(value);
}

// The caller owns the document returned. A given encoding overrules the one that the document
// declares.
xmlDoc* Read(std::string_view bytes, const char* encoding, const char* location = nullptr) {
  if (bytes.empty()) throw XmlParseError(L"The document is empty.", 1, 1);
  // The library takes the length as an int.
  if (!std::in_range<int>(bytes.size())) throw XmlParseError(L"The document is too large.", 1, 1);
  StartLibrary();
  xmlError error{};
  // Frees the strings inside the record, not the record, which is on the stack. Declared before
  // the parser, it outlives the parser that points to it.
  const auto error_texts = Own(&error, xmlResetError);
  const auto parser = Own(xmlNewParserCtxt(), xmlFreeParserCtxt);
  parser->_private = &error;
  parser->sax->serror = KeepFirstError;
  parser->sax->entityDecl = RefuseEntity;
  // Text converted to UTF-8 may still declare another encoding, which would now be wrong, so it is
  // ignored when `encoding` is given. XML_PARSE_BIG_LINES keeps line numbers past 65,535.
  const int options = XML_PARSE_NONET | XML_PARSE_BIG_LINES | (encoding ? XML_PARSE_IGNORE_ENC : 0);
  xmlDoc* document =
      xmlCtxtReadMemory(parser.get(), bytes.data(), static_cast<int>(bytes.size()), location, encoding, options);
  if (document) return document;
  // Trim returns a view into the temporary from FromUtf8, so the copy has to be made within this
  // statement.
  std::wstring reason(Trim(FromUtf8(error.message ? error.message : "The document is not XML.")));
  // The library's reasons for its limits name an option of its own, which no user can set here, and some name its
  // functions.
  if (const size_t option = reason.find(L"use XML_PARSE_HUGE"); option != std::wstring::npos) {
    // Cuts the rest of the message, then the blank or comma left at its end. "Excessive depth in
    // document: 256 use XML_PARSE_HUGE option" becomes "Excessive depth in document: 256", and
    // below "The elements nest more than 256 deep."
    reason.erase(option);
    while (!reason.empty() && (reason.back() == L' ' || reason.back() == L',')) reason.pop_back();
  }
  constexpr std::wstring_view kDepth = L"Excessive depth in document: ";
  if (reason.starts_with(kDepth)) reason = L"The elements nest more than " + reason.substr(kDepth.size()) + L" deep.";
  constexpr std::wstring_view kGroupDepth = L"xmlParseElementChildrenContentDecl : depth ";
  constexpr std::wstring_view kTooDeep = L" too deep";
  if (reason.starts_with(kGroupDepth) && reason.ends_with(kTooDeep)) {
    // Takes what stands between the two fixed parts, which is the depth.
    const std::wstring depth = reason.substr(kGroupDepth.size(), reason.size() - kGroupDepth.size() - kTooDeep.size());
    reason = L"The groups of an element's declaration nest " + depth + L" deep, more than can be read.";
  }
  throw XmlParseError(reason, error.line, error.int2);
}

xmlDoc* ReadFromFile(const std::filesystem::path& path) {
  std::string bytes;
  try {
    bytes = ReadFile(path);
  } catch (const HrException& error) {
    throw XmlParseError(error.GetErrorDescription(), 0, 0);
  }
  // The path becomes the document's own address, against which a style sheet's relative imports
  // are resolved.
  return Read(bytes, nullptr, path.c_str());
}

std::wstring Located(const std::wstring& reason, int line, int column) {
  if (line == 0) return reason;
  return reason + L" (line " + std::to_wstring(line) + L", column " + std::to_wstring(column) + L")";
}

/// What a style sheet that is being applied on this thread may read, and the errors that it has met.
struct StyleSheetRun {
  // In canonical form, as ReadsInsideItsFolder compares it with canonical paths.
  std::filesystem::path folder;
  std::string first_error;
  // The first location turned away. It fails the run even when the transformation finishes, and is
  // reported in preference to first_error.
  std::string refused;
};
// The callbacks get no context of ours, so they find their run here. Null while no style sheet is
// being applied.
thread_local StyleSheetRun* current_run = nullptr;

/// Keeps the first error of the run instead of the libraries' lines on standard error.
void KeepRunError(const std::string& text) {
  if (current_run && current_run->first_error.empty()) {
    // For a text of blanks only, find_last_not_of gives npos, and npos + 1 is 0: the error stays
    // empty and the next one can still take its place.
    current_run->first_error = text.substr(0, text.find_last_not_of(" \n") + 1);
  }
}

void KeepGenericError(void*, const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  char text[512];
  // A longer message is cut to 511 bytes and the closing zero.
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  KeepRunError(text);
}

void KeepStructuredError(void*, xmlError* error) {
  if (error && error->message && error->level >= XML_ERR_ERROR) KeepRunError(error->message);
}

/// A style sheet reads only files inside its own folder, and nothing over the network.
int ReadsInsideItsFolder(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* uri) {
  // 0 refuses and 1 allows. Without a run there is no folder to compare with, so nothing may be
  // read.
  if (!current_run || !uri) return 0;
  std::string_view location(uri);
  if (location.starts_with("file://")) {
    location.remove_prefix(7);
  } else if (location.find("://") != std::string_view::npos) {
    return 0;
  }
  std::error_code error;
  // Resolves ".." and symbolic links, so that a path which begins in the folder but leads out of
  // it is judged by where it ends.
  const std::filesystem::path file = std::filesystem::weakly_canonical(std::string(location), error);
  if (error) return 0;
  // Compares whole path components, which a comparison of characters would not: for the folder
  // /a/b, /a/b/c.xsl uses up the folder and passes, while /a/bc/d.xsl differs at "bc".
  const auto [end, _] = std::ranges::mismatch(current_run->folder, file);
  if (end == current_run->folder.end()) return 1;
  if (current_run->refused.empty()) current_run->refused = location;
  return 0;
}

int ReadsNoNetwork(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* uri) {
  if (current_run && current_run->refused.empty() && uri) current_run->refused = uri;
  return 0;
}

xsltSecurityPrefsPtr StyleSheetSecurity() {
  // Built once and kept for the life of the process, since the library holds on to it as the
  // default.
  static xsltSecurityPrefsPtr const kSecurity = [] {
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    for (const auto action : {XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY, XSLT_SECPREF_WRITE_NETWORK}) {
      xsltSetSecurityPrefs(security, action, xsltSecurityForbid);
    }
    xsltSetSecurityPrefs(security, XSLT_SECPREF_READ_FILE, ReadsInsideItsFolder);
    xsltSetSecurityPrefs(security, XSLT_SECPREF_READ_NETWORK, ReadsNoNetwork);
    // Sheets that a sheet imports are read under the same rule.
    xsltSetDefaultSecurityPrefs(security);
    // libxslt has one such handler for the whole process, so it is set once here, and current_run
    // sorts the errors by thread.
    xsltSetGenericErrorFunc(nullptr, KeepGenericError);
    return security;
  }();
  return kSecurity;
}

/// Routes the libraries' errors on this thread into the run while it lasts.
class StyleSheetErrors {
 public:
  // The former run is remembered, so that runs on one thread can nest.
  explicit StyleSheetErrors(StyleSheetRun& run) : previous_(std::exchange(current_run, &run)) {
    xmlSetGenericErrorFunc(nullptr, KeepGenericError);
    xmlSetStructuredErrorFunc(nullptr, KeepStructuredError);
  }
  ~StyleSheetErrors() {
    xmlSetGenericErrorFunc(nullptr, nullptr);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    current_run = previous_;
  }
  StyleSheetErrors(const StyleSheetErrors&) = delete;
  StyleSheetErrors& operator=(const StyleSheetErrors&) = delete;

 private:
  StyleSheetRun* previous_;
};

}  // namespace

// The base is built first, while `why` is still whole; only afterwards is it moved into `reason`.
XmlParseError::XmlParseError(std::wstring why, int at_line, int at_column)
    : HrException(E_FAIL, Located(why, at_line, at_column)), reason(std::move(why)), line(at_line), column(at_column) {}

XmlParseError::~XmlParseError() = default;

std::wstring XmlNode::Name() const { return node_ ? TextOf(node_->name) : L""; }

// For an element this is the text of all its descendants run together; a null node gives empty
// text.
std::wstring XmlNode::Text() const { return TakeText(xmlNodeGetContent(node_)); }

int XmlNode::Line() const { return static_cast<int>(xmlGetLineNo(node_)); }

std::wstring XmlNode::NamespaceOf(std::wstring_view prefix) const {
  const XmlText name(prefix);
  // The search goes from the node up through its ancestors, and a null prefix asks for the default
  // namespace. The plus sign turns the XmlText into a pointer, which gives both branches one type.
  const xmlNs* found = node_ ? xmlSearchNs(node_->doc, node_, prefix.empty() ? nullptr : +name) : nullptr;
  return found ? TextOf(found->href) : L"";
}

std::wstring XmlNode::Namespace() const { return node_ && node_->ns ? TextOf(node_->ns->href) : L""; }

std::optional<std::wstring> XmlNode::Attribute(std::wstring_view name) const {
  const XmlText wanted(name);
  // Goes by the local name, whatever the attribute's namespace. The result is a copy, which
  // TakeAttribute frees; null means no such attribute, which differs from an empty one.
  xmlChar* value = xmlGetProp(node_, wanted);
  return value ? std::optional(TakeAttribute(value, wanted, node_)) : std::nullopt;
}

std::optional<std::wstring> XmlNode::Attribute(std::wstring_view name, std::wstring_view attribute_namespace) const {
  const XmlText wanted(name);
  xmlChar* value = xmlGetNsProp(node_, wanted, XmlText(attribute_namespace));
  return value ? std::optional(TakeAttribute(value, wanted, node_)) : std::nullopt;
}

std::vector<std::pair<std::wstring, std::wstring>> XmlNode::Attributes() const {
  std::vector<std::pair<std::wstring, std::wstring>> attributes;
  // Only an element has a list of attributes; in other kinds of node the field must not be read.
  if (!node_ || node_->type != XML_ELEMENT_NODE) return attributes;
  // Namespace declarations are not in this list, as the library keeps them apart.
  for (const xmlAttr* attribute = node_->properties; attribute; attribute = attribute->next) {
    attributes.emplace_back(
        TextOf(attribute->name),
        TakeAttribute(xmlNodeListGetString(node_->doc, attribute->children, 1), attribute->name, node_));
  }
  return attributes;
}

std::vector<XmlNode> XmlNode::Children() const {
  std::vector<XmlNode> children;
  // Text, comments and processing instructions are passed over.
  for (xmlNode* child = xmlFirstElementChild(node_); child; child = xmlNextElementSibling(child)) {
    children.emplace_back(child);
  }
  return children;
}

// Compares local names exactly, with regard to case and not to namespace. Without a match the node
// returned is null.
XmlNode XmlNode::Child(std::wstring_view name) const {
  const XmlText wanted(name);
  xmlNode* child = xmlFirstElementChild(node_);
  while (child && !xmlStrEqual(child->name, wanted)) child = xmlNextElementSibling(child);
  return XmlNode(child);
}

std::vector<XmlNode> XmlNode::Select(std::wstring_view xpath) const {
  std::vector<XmlNode> nodes;
  if (!node_) return nodes;
  const auto context = Own(xmlXPathNewContext(node_->doc), xmlXPathFreeContext);
  // An expression that does not compile gives a null result, and so no nodes, without a line on
  // standard error.
  context->error = [](void*, xmlError*) {};
  // Relative paths start at this node. No prefixes are registered, so an expression reaches
  // elements in a namespace through local-name().
  const auto result = Own(xmlXPathNodeEval(node_, XmlText(xpath), context.get()), xmlXPathFreeObject);
  for (int i = 0; result && i < xmlXPathNodeSetGetLength(result->nodesetval); ++i) {
    // Namespace nodes are copies that go with the result.
    if (xmlNode* node = result->nodesetval->nodeTab[i]; node->type != XML_NAMESPACE_DECL) nodes.emplace_back(node);
  }
  return nodes;
}

XmlNode XmlNode::SelectFirst(std::wstring_view xpath) const {
  const std::vector<XmlNode> nodes = Select(xpath);
  return nodes.empty() ? XmlNode() : nodes.front();
}

XmlNode XmlNode::AddChild(std::wstring_view name, std::wstring_view text) {
  // The child inherits the parent's namespace. The text is left to AddText, because xmlNewChild
  // would take "&" in its content for the start of an entity reference.
  XmlNode child(xmlNewChild(node_, nullptr, XmlText(name), nullptr));
  // The library says only on its own error output that it ran out of memory, and would go on without the element.
  if (node_ && !child) throw HrException(E_OUTOFMEMORY);
  child.AddText(text);
  return child;
}

XmlNode& XmlNode::SetAttribute(std::wstring_view name, std::wstring_view value) {
  // Replaces the value of an attribute that is already there. A null node is passed over without
  // an error.
  if (!xmlSetProp(node_, XmlText(name), XmlText(value)) && node_) throw HrException(E_OUTOFMEMORY);
  return *this;
}

void XmlNode::AddText(std::wstring_view text) {
  const XmlText content(text);
  // These cases make no new text node under an element, so there is none to check; on a null node
  // the call does nothing.
  if (!node_ || text.empty() || node_->type != XML_ELEMENT_NODE) {
    xmlNodeAddContent(node_, content);
    return;
  }
  // The library would go on without text that it has no memory for, so what it makes is checked.
  if (xmlNode* last = node_->last; last && last->type == XML_TEXT_NODE) {
    // Measured before the call, which changes last->content: 3 bytes joined with 4 must give 7.
    const int joined = xmlStrlen(last->content) + xmlStrlen(content);
    xmlNodeAddContent(last, content);
    if (xmlStrlen(last->content) != joined) throw HrException(E_OUTOFMEMORY);
    return;
  }
  xmlNode* added = xmlNewDocText(node_->doc, content);
  // The library can return a node whose content it failed to allocate; that counts as a failure
  // too.
  if (added && !added->content) xmlFreeNode(std::exchange(added, nullptr));
  if (!added) throw HrException(E_OUTOFMEMORY);
  // With no text before it to join, the node is linked as it is.
  xmlAddChild(node_, added);
}

void XmlNode::DeclareNamespace(std::wstring_view prefix, std::wstring_view uri) {
  const XmlText name(prefix);
  // Adds only the declaration, for an empty prefix that of the default namespace. The element
  // itself stays in the namespace it had.
  xmlNewNs(node_, XmlText(uri), prefix.empty() ? nullptr : static_cast<const xmlChar*>(name));
}

void XmlNode::Remove() {
  // Unlinked first, since freeing alone would leave the parent and siblings pointing at it. The
  // whole subtree goes, so other XmlNodes into it become invalid; this one becomes null.
  xmlUnlinkNode(node_);
  xmlFreeNode(std::exchange(node_, nullptr));
}

XmlDocument::XmlDocument(xmlDoc* document) : document_(document, xmlFreeDoc) {}

XmlDocument::XmlDocument(std::wstring_view root_name) : document_(nullptr, xmlFreeDoc) {
  StartLibrary();
  document_.reset(xmlNewDoc(nullptr));
  if (!document_) throw HrException(E_OUTOFMEMORY);
  // Without an encoding the library would write characters beyond ASCII as numeric references.
  document_->encoding = xmlCharStrdup("UTF-8");
  xmlDocSetRootElement(document_.get(), xmlNewDocNode(document_.get(), nullptr, XmlText(root_name), nullptr));
}

XmlDocument XmlDocument::Parse(std::wstring_view text) { return XmlDocument(Read(ToUtf8(text), "UTF-8")); }

// With no encoding given, the parser goes by the byte order mark or the declaration, and otherwise
// takes UTF-8.
XmlDocument XmlDocument::ParseBytes(std::string_view bytes) { return XmlDocument(Read(bytes, nullptr)); }

XmlDocument XmlDocument::Load(const std::filesystem::path& path) { return XmlDocument(ReadFromFile(path)); }

XmlDocument XmlDocument::CopyOf(XmlNode element) {
  // The root named here only holds the place until the copied element replaces it.
  XmlDocument copy(L"copy");
  xmlNode* root = xmlDocCopyNode(element.node_, copy.document_.get(), 1);
  if (!root) throw HrException(E_OUTOFMEMORY);
  // Setting the root hands back the former one, which no longer belongs to the document and has to
  // be freed.
  xmlFreeNode(xmlDocSetRootElement(copy.document_.get(), root));
  // Namespaces that the element used from its former ancestors get declared within the copy.
  xmlReconciliateNs(copy.document_.get(), root);
  return copy;
}

XmlNode XmlDocument::Root() const { return XmlNode(xmlDocGetRootElement(document_.get())); }

std::wstring XmlDocument::ToString(bool indent) const {
  const auto buffer = Own(xmlBufferCreate(), xmlBufferFree);
  // Starts at the root element, so the XML declaration and whatever stands outside the root are
  // left out; Save writes a declaration of its own.
  if (xmlNodeDump(buffer.get(), document_.get(), xmlDocGetRootElement(document_.get()), 0, indent) < 0) {
    throw HrException(E_OUTOFMEMORY);
  }
  return TextOf(xmlBufferContent(buffer.get()));
}

void XmlDocument::Save(const std::filesystem::path& path) const {
  WriteFile(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + ToUtf8(ToString(true)) + "\n");
}

std::wstring XmlDocument::Transform(const std::filesystem::path& style_sheet) const {
  StyleSheetRun run;
  // Reads `run` when called, so each throw reports what has been collected by then.
  const auto fail = [&] {
    std::wstring message = L"Cannot apply the style sheet \"" + PathText(style_sheet) + L"\".";
    if (!run.refused.empty()) {
      message += L" It may read only the files in its own folder, not \"" + FromUtf8(run.refused) + L"\".";
    } else if (!run.first_error.empty()) {
      message += L" " + FromUtf8(run.first_error);
    }
    return HrException(E_FAIL, message);
  };
  XmlDocument source = Load(style_sheet);
  // Has to be set before the sheet is parsed, because its imports are already read then.
  run.folder = std::filesystem::weakly_canonical(std::filesystem::absolute(style_sheet)).parent_path();
  xsltSecurityPrefsPtr const security = StyleSheetSecurity();
  const StyleSheetErrors errors(run);
  // If this fails, `source` still owns its document and frees it.
  const auto sheet = Own(xsltParseStylesheetDoc(source.document_.get()), xsltFreeStylesheet);
  if (!sheet) throw fail();
  std::ignore = source.document_.release();  // The sheet owns it now.
  // Overrules the encoding that the sheet asks for, since TakeText below reads the output as
  // UTF-8.
  xmlFree(std::exchange(sheet->encoding, xmlCharStrdup("UTF-8")));

  const auto context = Own(xsltNewTransformContext(sheet.get(), document_.get()), xsltFreeTransformContext);
  xsltSetCtxtSecurityPrefs(security, context.get());
  xsltSetTransformErrorFunc(context.get(), nullptr, KeepGenericError);
  // The documents that document() reads get no DTD and no expanded entities.
  context->parserOptions = XML_PARSE_NONET | XML_PARSE_NOCDATA;
  const XmlDocument result(
      xsltApplyStylesheetUser(sheet.get(), document_.get(), nullptr, nullptr, nullptr, context.get()));
  // A sheet can stop itself, as with a terminating xsl:message, and need not leave an error text.
  if (context->state != XSLT_STATE_OK && run.first_error.empty()) run.first_error = "The transformation stopped.";
  xmlChar* output = nullptr;
  int length = 0;
  // A refused document() may still let the transformation finish, with a result that lacks its
  // content, so `refused` is checked as well. Saving comes last, so no output is allocated when an
  // earlier check fails.
  if (!result.document_ || context->state != XSLT_STATE_OK || !run.refused.empty() ||
      xsltSaveResultToString(&output, &length, result.document_.get(), sheet.get()) < 0)
    throw fail();
  return TakeText(output);
}

std::wstring WithStandInsForXml(std::wstring_view text) {
  std::wstring held(text);
  // One character for one, so length and positions stay the same, and XmlText accepts the result:
  // "a", U+0001, "b" becomes "a", U+FFFD, "b".
  std::ranges::replace_if(held, std::not_fn(XmlHolds), L'\uFFFD');
  return held;
}

}  // namespace kovu
