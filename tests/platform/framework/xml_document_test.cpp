/*
 * XML documents are parsed, searched, built, saved and transformed here, with most weight on what
 * must be refused. Text goes in through Parse or Load, nodes are reached from Root, and results
 * come out as text, through Save or through Transform. Malformed or excessive input is expected to
 * throw XmlParseError with a place or a reason, and other failures an HrException with a code. One
 * test replaces the memory functions of libxml2 for the whole process and has to put them back
 * before anything else uses the library.
 */
#include "platform/framework/xml_document.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <libxml/xmlmemory.h>

#include <cctype>
#include <string_view>

#include "platform/framework/files.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

/// A path as a URI gives it, with blanks and letters beyond ASCII escaped, wherever the temporary folder lies.
std::string UriPath(const std::filesystem::path& path) {
  std::string escaped;
  // The loop variable is unsigned because isalnum is undefined for negative values. Escaping goes
  // byte by byte, so an é in UTF-8 becomes %C3%A9.
  for (const unsigned char c : path.string()) {
    escaped += std::isalnum(c) || std::string_view("/-._~").find(static_cast<char>(c)) != std::string_view::npos
                   ? std::string(1, static_cast<char>(c))
                   : fmt::format("%{:02X}", c);
  }
  return escaped;
}

TEST(XmlDocument, SelectsByXPath) {
  const auto document = XmlDocument::Parse(L"<R><S name='a'/>\n<S name='é'><F>1</F><F>2</F></S></R>");
  const XmlNode solver = document.Root().SelectFirst(L"/R/S[@name='é']");
  ASSERT_TRUE(solver);
  EXPECT_EQ(solver.Line(), 2);
  EXPECT_EQ(solver.Select(L"F").at(1).Text(), L"2");
  // The apostrophe in o'clock ends the string early, so the expression is malformed; that counts
  // as finding nothing and does not throw.
  EXPECT_FALSE(document.Root().SelectFirst(L"S[@name='o'clock']"));
  // A missing child is an empty node that can itself be asked for children, so a chain needs no
  // check at each step.
  EXPECT_FALSE(solver.Child(L"absent").Child(L"deeper"));
}

TEST(XmlDocument, SaysWhereItIsMalformed) {
  try {
    XmlDocument::Parse(L"<a>\n<b></c>\n</a>");
    FAIL();
  } catch (const XmlParseError& error) {
    EXPECT_EQ(error.line, 2);
    // The text <b></c> fills columns 1 to 7, and the error is placed just behind it.
    EXPECT_EQ(error.column, 8);
  }
  EXPECT_THROW(XmlDocument::Load("/no/such/file.xml"), XmlParseError);
  // A document that nests too deeply is told so, without the parser's option that no user can set.
  std::wstring deep;
  // 300 levels lie past the limit of 256 that the message names, and the elements are closed
  // properly, so depth is the only fault.
  for (int i = 0; i < 300; ++i) deep += L"<a>";
  for (int i = 0; i < 300; ++i) deep += L"</a>";
  try {
    XmlDocument::Parse(deep);
    FAIL() << "accepted";
  } catch (const XmlParseError& error) {
    EXPECT_EQ(error.reason, L"The elements nest more than 256 deep.");
  }
  // So too the groups of an element's declaration.
  const std::wstring groups =
      L"<!DOCTYPE a [<!ELEMENT a " + std::wstring(300, L'(') + L"b" + std::wstring(300, L')') + L">]><a/>";
  try {
    XmlDocument::Parse(groups);
    FAIL() << "accepted";
  } catch (const XmlParseError& error) {
    // Reading stops at the first level that is too deep, so the message says 129 although there
    // are 300.
    EXPECT_EQ(error.reason, L"The groups of an element's declaration nest 129 deep, more than can be read.");
  }
}

TEST(XmlDocument, RefusesDeclaredEntitiesAndHugeAttributes) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "secret", "secret");
  // One entity of 40,000 characters used 40,000 times in an attribute would expand to 1.6 GB.
  std::wstring uses;
  for (int i = 0; i < 40'000; ++i) uses += L"&e;";
  // The three texts declare an external entity, an internal one and a parameter entity. The last
  // is never used: the declaration alone is enough to be refused.
  for (const std::wstring& text :
       {L"<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + FromUtf8(UriPath(folder.path() / "secret")) + L"'>]><a>[&x;]</a>",
        L"<!DOCTYPE a [<!ENTITY e '" + std::wstring(40'000, L'x') + L"'>]>\n<a b='" + uses + L"'/>",
        std::wstring(L"<!DOCTYPE a [<!ENTITY % p 'x'>]><a/>")}) {
    try {
      // The attribute is read too, so the test holds whether the refusal comes while parsing or
      // only when the value is expanded.
      XmlDocument::Parse(text).Root().Attribute(L"b");
      FAIL() << "accepted";
    } catch (const XmlParseError& error) {
      EXPECT_THAT(error.reason, testing::HasSubstr(L"declares the entity"));
    }
  }
  // A DOCTYPE without entities is accepted, and so are the predefined &amp; and character
  // references, as they need no declaration.
  EXPECT_EQ(XmlDocument::Parse(L"<!DOCTYPE a><a b='&amp;&#65;'/>").Root().Attribute(L"b"), L"&A");
  // One character more than 1,048,576 still parses; the limit is applied when the value is read,
  // by either method.
  const auto document = XmlDocument::Parse(L"<a b='" + std::wstring((1 << 20) + 1, L'x') + L"'/>");
  EXPECT_THROW(document.Root().Attribute(L"b"), XmlParseError);
  EXPECT_THROW(document.Root().Attributes(), XmlParseError);
}

TEST(XmlDocument, IsBuiltSavedAndTransformed) {
  const TemporaryFolder folder;
  XmlDocument built(L"Route");
  // The ampersand and the quotes have to be escaped when saved and come back unchanged after
  // loading.
  built.Root().AddChild(L"Step", L"A & é").SetAttribute(L"n", L"\"1\"");
  // XML 1.0 has no way to write this control character, not even escaped, so it must be refused
  // before it reaches a file.
  EXPECT_FAILS(E_INVALIDARG, built.Root().AddText(L"\x01"));
  built.Save(folder.path() / "route.xml");
  WriteFile(folder.path() / "sheet.xsl", R"(<x:stylesheet version="1.0" xmlns:x="http://www.w3.org/1999/XSL/Transform">
    <x:output method="text" encoding="ISO-8859-1"/>
    <x:template match="/"><x:value-of select="//Step/@n"/>:<x:value-of select="//Step"/></x:template></x:stylesheet>)");
  // The sheet asks for ISO-8859-1, yet the é arrives intact: the result is decoded from the
  // sheet's own encoding.
  EXPECT_EQ(XmlDocument::Load(folder.path() / "route.xml").Transform(folder.path() / "sheet.xsl"), L"\"1\":A & é");
}

// These three take the place of libxml2's allocator and fail at each call, as if memory had run
// out.
void* NoMemory(size_t) { return nullptr; }
void* NoMemoryAgain(void*, size_t) { return nullptr; }
char* NoCopy(const char*) { return nullptr; }

TEST(XmlDocument, BuildingFailsForWantOfMemoryRatherThanLeaveOutWhatItCouldNotBuild) {
  // The nodes are made while memory can still be had, so that only the steps under test fail.
  XmlDocument document(L"answer");
  XmlNode root = document.Root();
  XmlNode named = root.AddChild(L"name", L"Depot");
  XmlNode cost = root.AddChild(L"cost");
  xmlFreeFunc free_memory = nullptr;
  xmlMallocFunc allocate = nullptr;
  xmlReallocFunc reallocate = nullptr;
  xmlStrdupFunc copy = nullptr;
  xmlMemGet(&free_memory, &allocate, &reallocate, &copy);
  // The real free function stays, since memory handed out earlier must still be released by its
  // own allocator.
  xmlMemSetup(free_memory, NoMemory, NoMemoryAgain, NoCopy);
  // Turns a build step into its error code, so that the codes can be kept and compared after the
  // allocator is back.
  const auto outcome = [](auto build) {
    try {
      build();
      return S_OK;
    } catch (const HrException& error) {
      return error.Code();
    }
  };
  const HRESULT child = outcome([&] { root.AddChild(L"line"); });
  const HRESULT attribute = outcome([&] { root.SetAttribute(L"count", L"1"); });
  // The values of a serialized answer are the text of their elements, alone or after text that is there already.
  const HRESULT value = outcome([&] { cost.AddText(L"12.5"); });
  const HRESULT more_value = outcome([&] { named.AddText(L" North"); });
  const HRESULT text = outcome([&] { (void)document.ToString(); });
  // This must come before the ToString below, which needs memory of its own.
  xmlMemSetup(free_memory, allocate, reallocate, copy);
  EXPECT_EQ(child, E_OUTOFMEMORY);
  EXPECT_EQ(attribute, E_OUTOFMEMORY);
  EXPECT_EQ(value, E_OUTOFMEMORY);
  EXPECT_EQ(more_value, E_OUTOFMEMORY);
  EXPECT_EQ(text, E_OUTOFMEMORY);
  // No failed step left a trace: there is no line element and no count attribute, and both texts
  // are as before.
  EXPECT_EQ(document.ToString(), L"<answer><name>Depot</name><cost/></answer>");
  // The same nodes can be used again once memory is back.
  named.AddText(L" North");
  cost.AddText(L"12.5");
  EXPECT_EQ(document.ToString(), L"<answer><name>Depot North</name><cost>12.5</cost></answer>");
}

TEST(XmlDocument, StyleSheetReadsOnlyItsOwnFolder) {
  const TemporaryFolder outside;
  WriteFile(outside.path() / "secret.xml", "<s>secret</s>");
  WriteFile(outside.path() / "passwd", "root:x:0:0\n");
  const TemporaryFolder folder;
  WriteFile(folder.path() / "mine.xml", "<m>mine</m>");
  // Writes the sheet anew at each call, with document() asking for the given file.
  const auto sheet = [&](const std::string& file) {
    WriteFile(folder.path() / "sheet.xsl",
              "<x:stylesheet version='1.0' xmlns:x='http://www.w3.org/1999/XSL/Transform'><x:output method='text'/>"
              "<x:template match='/'><x:value-of select=\"document('" +
                  file + "')\"/></x:template></x:stylesheet>");
    return folder.path() / "sheet.xsl";
  };
  const XmlDocument route(L"Route");
  // A file beside the sheet can be read, which shows that the refusals below are not a ban on
  // document() itself.
  EXPECT_EQ(route.Transform(sheet("mine.xml")), L"mine");
  // The same boundary is tried by absolute path, by file URI, by climbing with "..", and over the
  // network.
  for (const std::string& file :
       {UriPath(outside.path() / "secret.xml"), "file://" + UriPath(outside.path() / "passwd"),
        "../" + outside.path().filename().string() + "/secret.xml", std::string("http://localhost:9/x.xml")}) {
    // libxml2 prints its errors to stderr by default; the capture proves that the refusal reaches
    // the caller only as an exception.
    testing::internal::CaptureStderr();
    try {
      route.Transform(sheet(file));
      ADD_FAILURE() << file << " was read";
    } catch (const HrException& error) {
      EXPECT_THAT(error.GetErrorDescription(), testing::HasSubstr(L"only the files in its own folder")) << file;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << file;
  }
}

}  // namespace
}  // namespace kovu
