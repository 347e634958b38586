#include "platform/framework/xml_document.h"

#include "platform/framework/files.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

TEST(XmlDocument, SelectsByXPath) {
  const auto document = XmlDocument::Parse(L"<R><S name='a'/>\n<S name='é'><F>1</F><F>2</F></S></R>");
  const XmlNode solver = document.Root().SelectFirst(L"/R/S[@name='é']");
  ASSERT_TRUE(solver);
  EXPECT_EQ(solver.Line(), 2);
  EXPECT_EQ(solver.Select(L"F").at(1).Text(), L"2");
  EXPECT_FALSE(document.Root().SelectFirst(L"S[@name='o'clock']"));
  EXPECT_FALSE(solver.Child(L"absent").Child(L"deeper"));
}

TEST(XmlDocument, SaysWhereItIsMalformed) {
  try {
    XmlDocument::Parse(L"<a>\n<b></c>\n</a>");
    FAIL();
  } catch (const XmlParseError& error) {
    EXPECT_EQ(error.line, 2);
    EXPECT_EQ(error.column, 8);
  }
  EXPECT_THROW(XmlDocument::Load("/no/such/file.xml"), XmlParseError);
}

TEST(XmlDocument, DoesNotLoadExternalEntities) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "secret", "secret");
  const auto document = XmlDocument::Parse(L"<!DOCTYPE a [<!ENTITY x SYSTEM 'file://" + PathText(folder.path()) +
                                           L"/secret'>]><a>[&x;]</a>");
  EXPECT_EQ(document.Root().Text(), L"[]");
}

TEST(XmlDocument, IsBuiltSavedAndTransformed) {
  const TemporaryFolder folder;
  XmlDocument built(L"Route");
  built.Root().AddChild(L"Step", L"A & é").SetAttribute(L"n", L"\"1\"");
  EXPECT_FAILS(E_INVALIDARG, built.Root().AddText(L"\x01"));
  built.Save(folder.path() / "route.xml");
  WriteFile(folder.path() / "sheet.xsl", R"(<x:stylesheet version="1.0" xmlns:x="http://www.w3.org/1999/XSL/Transform">
    <x:output method="text" encoding="ISO-8859-1"/>
    <x:template match="/"><x:value-of select="//Step/@n"/>:<x:value-of select="//Step"/></x:template></x:stylesheet>)");
  EXPECT_EQ(XmlDocument::Load(folder.path() / "route.xml").Transform(folder.path() / "sheet.xsl"), L"\"1\":A & é");
}

}  // namespace
}  // namespace kovu
