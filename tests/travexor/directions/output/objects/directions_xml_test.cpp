/*
 * Checks the XML document that a street directions container writes for its routes, from the exact
 * text down to the rules for paths, times, locale and failures. Most tests take a sample route,
 * change it, write it through DocumentOf and pick values out of the text with an XPath in Select.
 * Failures show as exceptions of DocumentOf, while saving to a file answers with an HRESULT.
 */
#include <gmock/gmock.h>

#include <clocale>
#include <cstdlib>
#include <locale>

#include "platform/framework/date_text.h"
#include "platform/framework/files.h"
#include "platform/framework/time_zone.h"
#include "tests/support/basics/failures.h"
#include "tests/travexor/directions/output/objects/sample_directions.h"
#include "travexor/directions/output/objects/containers.h"

namespace kovu::DirectionsX {
namespace {

std::wstring DocumentOf(IUnknown* route) {
  const auto container = Make<RZStreetDirectionsContainer>();
  // A route may be refused here already or only when the text is asked for; callers see an
  // exception in both cases.
  Check(container->AddRouteDirections(route));
  return Get(container, &IRZStreetDirectionsContainerImpl::GetXMLDocumentText);
}

std::vector<std::wstring> Select(const std::wstring& text, std::wstring_view xpath) {
  const XmlDocument document = XmlDocument::Parse(text);
  std::vector<std::wstring> values;
  for (const XmlNode node : document.Root().Select(xpath)) values.push_back(node.Text());
  return values;
}

/// Compiles a German locale and makes it that of the process.
class GermanLocale {
 public:
  GermanLocale() {
    const std::string command = "localedef -i de_DE -f ISO-8859-1 '" + (folder_.path() / "de_DE").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    // Has to be set before the locale is made, as the C library looks for the compiled files
    // there.
    setenv("LOCPATH", folder_.path().c_str(), 1);
    // Making a named locale global also sets that of the C library, so both stream output and
    // printf-like functions get the decimal comma.
    std::locale::global(std::locale("de_DE"));
  }

  ~GermanLocale() {
    // The classic locale is back before folder_ deletes the compiled files, since members are
    // destroyed after this body.
    std::locale::global(std::locale::classic());
    unsetenv("LOCPATH");
  }

 private:
  TemporaryFolder folder_;
};

// Numbered directions sit in a PATH, while the summary follows the paths directly under ROUTE.
// Each time keeps its own offset, or none, and markup characters in texts are escaped.
TEST(DirectionsXml, WritesEveryElementInItsPlace) {
  EXPECT_EQ(ToUtf8(DocumentOf(sample::Route())),
            R"(<?xml version="1.0"?>
<RZ:DIRECTIONS version="1.0" xmlns:RZ="urn:kovu:travexor:directions" xmlns="urn:kovu:travexor:directions">
  <ROUTE id="7" name="Zürich">
    <PATH id="1" fromStop="Home" toStop="Work">
      <DIRECTION id="1" distance="2.500000" cumul_length="1234.500000" eta="2024-05-02T18:00:00-06:00")"
            R"( time="3.250000" drivetime="3.000000" turn_angle="91.000000" depart_bearing="92.000000")"
            R"( general_bearing="93.000000" maneuvertype="turn_right_right">
        <ENVELOPE minx="-1.000000" miny="2.000000" maxx="3.000000" maxy="4.000000"/>
        <POINT name="maneuver" x="-1.000000" y="2.000000"/>
        <STRINGS>
          <STRING style="street_name" text="A &amp; &quot;B&quot;"/>
        </STRINGS>
        <EVENTS>
          <EVENT index="0" eta="2024-05-02T18:00:00+05:30">
            <POINT name="point" x="7.000000" y="8.000000"/>
            <STRINGS>
              <STRING style="normal" text="Pass the mill"/>
            </STRINGS>
          </EVENT>
        </EVENTS>
      </DIRECTION>
    </PATH>
    <DIRECTION id="summary" distance="0.000000" cumul_length="0.000000" eta="2024-05-02T18:00:00")"
            R"( time="0.000000" drivetime="0.000000" turn_angle="0.000000" depart_bearing="0.000000")"
            R"( general_bearing="0.000000" maneuvertype="unknown">
      <ENVELOPE minx="0.000000" miny="0.000000" maxx="0.000000" maxy="0.000000"/>
      <STRINGS>)"
            "\n        \n"
            R"(      </STRINGS>
    </DIRECTION>
  </ROUTE>
</RZ:DIRECTIONS>
)");
}

TEST(DirectionsXml, IsTheSameUnderADecimalComma) {
  // Both texts are made before the locale changes and serve as the reference.
  const std::wstring document = DocumentOf(sample::Route());
  const std::wstring stored = ObjectToXml(sample::Route()).ToString();
  const GermanLocale german;
  // Proves that the German locale is in force; otherwise the checks below would pass without
  // testing anything.
  ASSERT_EQ(std::to_string(2.5), "2,500000");
  EXPECT_EQ(DocumentOf(sample::Route()), document);
  // Goes through reading as well as writing, so numbers with a point must also be parsed correctly
  // under a decimal comma.
  EXPECT_EQ(ObjectToXml(ObjectFromXml(XmlDocument::Parse(stored))).ToString(), stored);
}

TEST(DirectionsXml, StartsAPathWhereTheIndexChanges) {
  const auto route = sample::Route();
  // The route already has a direction of path 1, so the first one added joins it and the next two
  // open paths of their own. The ids count on across paths, which makes the last ones 2, 3 and 4.
  // Path 1 leads from the first stop to the second; where an index has no stop, as at the end of
  // path 2 or the start of path 0, the name is empty.
  for (const int32_t path : {1, 2, 0}) {
    const auto direction = sample::Direction();
    direction->put_PathIndex(path);
    route->AddDirection(direction);
  }
  const std::wstring text = DocumentOf(route);
  EXPECT_THAT(Select(text, L"*/*[@toStop]/*[last()]/@id"), testing::ElementsAre(L"2", L"3", L"4"));
  EXPECT_THAT(Select(text, L"//@fromStop"), testing::ElementsAre(L"Home", L"Work", L""));
  EXPECT_THAT(Select(text, L"//@toStop"), testing::ElementsAre(L"Work", L"", L"Home"));
}

TEST(DirectionsXml, TakesTheFormOfItsTimesFromTheSummary) {
  // A summary time of 0 leaves out every eta, even those of directions that have a time.
  EXPECT_THAT(Select(DocumentOf(sample::Route({0})), L"//@eta"), testing::IsEmpty());
  const auto noon_today = [] { return FormatIsoDate({std::trunc(UtcNow().days) + 0.5}); };
  // Today's noon is taken before and after the writing, so the test also holds when midnight
  // passes in between.
  const std::wstring before = noon_today();
  // A summary time below one day has no date and is written with today's. One millionth of a day
  // is 0.0864 seconds, so the time has to be rounded to noon and not cut to 11:59:59. The summary
  // comes last in the document, hence back().
  const std::wstring written = Select(DocumentOf(sample::Route({0.5 - 1e-6})), L"//@eta").back();
  EXPECT_THAT(written, testing::AnyOf(before, noon_today()));
}

TEST(DirectionsXml, FailsForWhatItCannotWrite) {
  const auto unknown_type = Make<RZStreetDirection>();
  // A maneuver type that has no name in the document.
  unknown_type->put_ManeuverType(DirectionsManeuverType{32});
  const auto foreign_event = sample::Direction();
  // A point among the events is no event, and the writer refuses it instead of skipping it.
  Get(foreign_event, &IDirectionManeuver::get_Events)->push_back(MakePoint({}));
  for (const Ref<IUnknown>& direction : std::vector<Ref<IUnknown>>{unknown_type, foreign_event, MakePoint({})}) {
    // Each bad direction gets a route of its own, so that every failure is caused by that one
    // alone.
    const auto route = sample::Route();
    route->AddDirection(direction);
    EXPECT_FAILS(E_FAIL, DocumentOf(route));
  }
  // A route with nothing set cannot be written, and neither can an object that is no route.
  EXPECT_FAILS(E_FAIL, DocumentOf(Make<RZStreetDirections>()));
  EXPECT_FAILS(E_FAIL, DocumentOf(MakePoint({})));
}

TEST(DirectionsXml, SavesOnlyIntoAFolderThatExists) {
  const TemporaryFolder folder;
  const auto container = Make<RZStreetDirectionsContainer>();
  container->AddRouteDirections(sample::Route());
  ASSERT_OK(container->SaveXMLDocument(PathText(folder.path() / "d.xml")));
  EXPECT_EQ(XmlDocument::Load(folder.path() / "d.xml").Root().Child(L"ROUTE").Attribute(L"name"), L"Zürich");
  // The missing folder is not created; the save reports a failure.
  EXPECT_TRUE(Failed(container->SaveXMLDocument(PathText(folder.path() / "missing" / "d.xml"))));
}

}  // namespace
}  // namespace kovu::DirectionsX
