/*
 * Checks how XML is turned into calls on a tree of states, and how dates and decimals in such XML
 * are read. ReadXmlText parses a text and drives a ContentConverter, which walks the
 * ConverterState tree along with the elements and calls the handlers set on its states. Most of
 * those tests share a small recorded tree and compare the order of the calls, so both the sequence
 * and the text matter. Failures, whether from the parser, a handler or a limit, are expected to
 * reach the caller as HrException.
 */
#include "travexor/traffic/providers/converter_state.h"

#include <gmock/gmock.h>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "tests/support/basics/made_locale.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

/// A tree a → b whose handlers note what they see.
struct Recorder {
  // The handlers capture this, so a Recorder has to stay where it was built.
  ConverterState root;
  std::vector<std::wstring> seen;

  Recorder() {
    ConverterState& a = root.AddChild(L"a");
    ConverterState& b = a.AddChild(L"b");
    a.OnLeave([this] { seen.push_back(L"leave a"); });
    // The return value decides whether the element is entered: with a skip attribute it is false,
    // and then neither its text nor OnText follows.
    b.OnEnter([this](const SaxAttributes& attributes) {
      seen.push_back(L"enter b " + attributes.Find(L"k").value_or(L"-"));
      return attributes.Find(L"skip") == std::nullopt;
    });
    b.OnText([this](std::wstring_view text) { seen.push_back(L"text b [" + std::wstring(text) + L"]"); });
  }

  // Each call starts a new converter on the same tree, while seen keeps growing from one call to
  // the next.
  void Read(std::string_view xml) {
    ContentConverter converter(root);
    ReadXmlText(xml, L"test", converter);
  }
};

TEST(ContentConverter, FindsStatesBelowUnknownElementsAndCollectsTheirText) {
  Recorder recorder;
  // x is unknown, yet the b inside it is found as a child of a. The text of y is left out of b's,
  // and the pieces before and after it are joined. An empty b still reports its empty text.
  recorder.Read("<a><x><b k='1'>one<y>hidden</y> two</b></x><b k='2' skip='1'>skipped</b><b/></a>");
  EXPECT_THAT(recorder.seen,
              ElementsAre(L"enter b 1", L"text b [one two]", L"enter b 2", L"enter b -", L"text b []", L"leave a"));
}

TEST(ContentConverter, AnUnknownElementNamedAsTheCurrentStateEndsOnlyItself) {
  Recorder within_b;
  // State b has no child b, so the inner one counts as unknown. If its end tag were taken for the
  // end of the state, " two" would be lost.
  within_b.Read("<a><b k='1'>one<b>hidden</b> two</b><b k='2'>three</b></a>");
  EXPECT_THAT(within_b.seen,
              ElementsAre(L"enter b 1", L"text b [one two]", L"enter b 2", L"text b [three]", L"leave a"));
  Recorder within_a;
  within_a.Read("<a><a><b k='1'/></a><b k='2'/></a>");
  EXPECT_THAT(within_a.seen, ElementsAre(L"enter b 1", L"text b []", L"enter b 2", L"text b []", L"leave a"));
}

TEST(ContentConverter, MatchesQualifiedNamesOnly) {
  Recorder recorder;
  // The name is compared with its prefix, so ns:b is not b.
  recorder.Read("<a xmlns:ns='urn:x'><ns:b>no</ns:b></a>");
  EXPECT_THAT(recorder.seen, ElementsAre(L"leave a"));
}

TEST(ContentConverter, RefusesTwoChildrenOfOneNameAndHandlersOnTheRoot) {
  ConverterState root;
  root.AddChild(L"a");
  EXPECT_THROW(root.AddChild(L"a"), HrException);
  EXPECT_THROW(root.OnLeave([] {}), HrException);
}

// The first document points at a file that really exists, so an expanded entity would put its text
// into seen. The second nests entities tenfold at each level: l is one character, m 10, n 100 and
// o 1000.
TEST(SaxReader, RefusesDocumentTypesExternalEntitiesAndMalformedXml) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "secret.txt", "secret");
  const std::string documents[] = {
      "<!DOCTYPE a [<!ENTITY e SYSTEM 'file://" + (folder.path() / "secret.txt").string() + "'>]><a><b>&e;</b></a>",
      "<!DOCTYPE a [<!ENTITY l '1'><!ENTITY m '&l;&l;&l;&l;&l;&l;&l;&l;&l;&l;'>"
      "<!ENTITY n '&m;&m;&m;&m;&m;&m;&m;&m;&m;&m;'><!ENTITY o '&n;&n;&n;&n;&n;&n;&n;&n;&n;&n;'>]><a><b>&o;</b></a>",
      "<!DOCTYPE a SYSTEM 'http://127.0.0.1:1/a.dtd'><a/>",
      "<a><b>unclosed</a>",
  };
  for (const std::string& document : documents) {
    Recorder recorder;
    EXPECT_THROW(recorder.Read(document), HrException) << document;
    // Handlers may have run before the error was met, so this checks what they saw and not that
    // they saw nothing.
    EXPECT_THAT(recorder.seen, ::testing::Not(::testing::Contains(HasSubstr(L"secret"))));
  }
}

TEST(SaxReader, AHandlersFailureEndsTheReadWithItsDescription) {
  ConverterState root;
  // The return type is spelled out because a body that only throws would be deduced as void.
  root.AddChild(L"a").OnEnter([](const SaxAttributes&) -> bool { throw HrException(E_FAIL, L"The data is old."); });
  ContentConverter converter(root);
  try {
    ReadXmlText("<a/>", L"test", converter);
    FAIL();
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_FAIL);
    EXPECT_EQ(failure.GetErrorDescription(), L"The data is old.");
  }
}

// Text of exactly the limit passes, and one character more ends the read. The text in x exceeds
// the limit too, but no state collects it.
TEST(ContentConverter, EndsTheReadWhenOneElementCollectsTooMuchText) {
  const std::string most(ContentConverter::kMostElementText, 'x');
  Recorder recorder;
  recorder.Read("<a><b>" + most + "</b><x>" + most + "y</x></a>");  // text outside a text state is not kept
  ASSERT_EQ(recorder.seen.size(), 3u);
  EXPECT_EQ(recorder.seen[1].size(), most.size() + 9);  // "text b [" and "]" around it
  try {
    // The child y doesn't start the count again: the text on both sides of it adds up to one more
    // than the limit.
    recorder.Read("<a><b>" + most + "<y/>y</b></a>");
    FAIL();
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), E_FAIL);
    EXPECT_THAT(failure.GetErrorDescription(), HasSubstr(L"element b"));
  }
}

TEST(XmlDateTime, ReadsWholeSecondsWithOrWithoutAZone) {
  struct Case {
    std::wstring_view text;
    bool valid;
    bool utc;
    // Set only for a numeric zone, in minutes with its sign: -01:30 is -90. It is empty both for Z
    // and for no zone, and is_utc tells those two apart.
    std::optional<int32_t> offset;
  };
  const Case cases[] = {
      {L"2024-05-01T12:30:00Z", true, true, std::nullopt},
      {L"2024-05-01T12:30:00+02:00", true, false, 120},
      {L"2024-05-01T12:30:00-01:30", true, false, -90},
      {L"2024-05-01T12:30:00", true, false, std::nullopt},
      {L"2024-05-01T12:30:00.5Z", false, false, std::nullopt},
      {L"2024-05-01 12:30:00", false, false, std::nullopt},
      // Offsets go as far as 14 hours either way.
      {L"2024-05-01T12:30:00+14:00", true, false, 840},
      {L"2024-05-01T12:30:00-14:00", true, false, -840},
      {L"2024-05-01T12:30:00+14:01", false, false, std::nullopt},
      {L"2024-05-01T12:30:00+99:99", false, false, std::nullopt},
      {L"2024-05-01T12:30:00-05:60", false, false, std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<XmlDateTime> time = ParseXmlDateTime(c.text);
    ASSERT_EQ(time.has_value(), c.valid) << std::string(c.text.begin(), c.text.end());
    if (!time) continue;
    // The value is the time as written, whatever the zone; Utc() is what applies the offset, 12:30
    // less 120 minutes being 10:30.
    EXPECT_EQ(time->value, *OleDate::FromCivil({2024, 5, 1, 12, 30, 0}));
    EXPECT_EQ(time->is_utc, c.utc);
    EXPECT_EQ(time->offset_minutes, c.offset);
  }
  EXPECT_EQ(ParseXmlDateTime(L"2024-05-01T12:30:00+02:00")->Utc(), *OleDate::FromCivil({2024, 5, 1, 10, 30, 0}));
}

// German writes a decimal comma, so a parser that followed the locale would misread 57.25. A comma
// makes the whole text invalid instead of ending the number at 57, while an empty text or a lone
// period reads as 0.
TEST(Decimal, ReadsSpeedsWithAPeriodInTheLocaleOfAScriptsHost) {
  const test::MadeLocale german("de_DE");
  if (!german.missing().empty()) GTEST_SKIP() << german.missing();
  EXPECT_EQ(ParseDecimal(L"57.25"), 57.25);
  EXPECT_EQ(ParseDecimal(L"-.5"), -0.5);
  EXPECT_EQ(ParseDecimal(L"+3."), 3);
  EXPECT_EQ(ParseDecimal(L""), 0);
  EXPECT_EQ(ParseDecimal(L"."), 0);
  EXPECT_EQ(ParseDecimal(L"57,25"), std::nullopt);
}

}  // namespace
}  // namespace kovu
