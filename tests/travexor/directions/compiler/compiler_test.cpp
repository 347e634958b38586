/*
 * Compiles language sources to the binary resource format, reads them back and checks the
 * sentences that come out. TwoLanguages sends a short Polish source and the full English one
 * through compiler, writer and reader, so its tests cover the three together. Say and Minutes then
 * build a key, look up the template for the best matching language and expand it. The last test
 * feeds the compiler faulty sources and checks the message and, where given, the line number.
 */
#include <gmock/gmock.h>

#include <sstream>

#include "travexor/directions/compiler/resource_writer.h"
#include "travexor/directions/core/text/resources.h"

namespace kovu::travexor::directions::compiler {
namespace {

// A partial language may leave sentences out, so two are enough here. In <-Distance> the minus
// uses the placeholder without printing it, so a count of 1 reads "jedna minuta" with no digit. A
// star line serves the values that have no line of their own, and a backslash makes a bracket
// literal.
constexpr char kPolish[] = R"(
[language]
tag = pl
partial = yes

[phrase minutes by plural]
one = jedna<-Distance> minuta
few = <Distance> minuty
* = <Distance> minut

[phrase turn by actionFirst]
left = śmiało w lewo
* = dalej

[sentences]
summaryTimePlural = {minutes}
TurnAtStopSign = {Turn}[ w <BranchOrStreet>| \[bez nazwy\]]
)";

const VariantTable& Variants() {
  // The list is read at the first call and shared by the tests after that.
  static const VariantTable variants = ListVariants(ReadSource(SOURCES "text_types.txt"));
  return variants;
}

class TwoLanguages : public testing::Test {
 protected:
  TwoLanguages() {
    // Polish is passed first, but the languages are later expected in the order en, pl.
    const Language languages[] = {CompileLanguage(ParseSource(kPolish, "pl.txt"), Variants()),
                                  CompileLanguage(ReadSource(SOURCES "languages/en.txt"), Variants())};
    resources_.ReadDirectionsResourceFile(std::make_unique<std::istringstream>(WriteResourceFile(languages)));
  }

  std::wstring Say(std::wstring_view language, const template_key& key, const template_arguments& arguments) const {
    return ExpandDirectionsTemplate(
        resources_.LookupDirectionsString(resources_.FindBestLanguageMatch(ParseLanguageTag(language)), key),
        arguments);
  }

  std::wstring Minutes(std::wstring_view language, int count) const {
    // The plural form must come from the language that is spoken: in Polish 22 takes "few" and 12
    // does not, while English uses one form for both.
    const PluralForm form = PluralRules(language).PluralCategory(count, false);
    return Say(language,
               {.stringId = text_type::summaryTimePlural, .timeUnits = key_time_units::minutes, .plural = form},
               {{placeholder::Distance, std::to_wstring(count)}});
  }

  directions_resources resources_;
};

TEST_F(TwoLanguages, AreMatchedAndTakeTheirOwnPlurals) {
  EXPECT_THAT(resources_.ListDirectionsLanguages(),
              testing::ElementsAre(ParseLanguageTag(L"en"), ParseLanguageTag(L"pl")));
  // With no German present the match is an empty tag, not one of the other languages.
  EXPECT_EQ(resources_.FindBestLanguageMatch(ParseLanguageTag(L"de-DE")), LanguageTag{});
  EXPECT_EQ(Minutes(L"pl-PL", 1), L"jedna minuta");
  EXPECT_EQ(Minutes(L"pl-PL", 22), L"22 minuty");
  EXPECT_EQ(Minutes(L"pl", 12), L"12 minut");
  EXPECT_EQ(Minutes(L"en-GB", 22), L"22 minutes");
}

TEST_F(TwoLanguages, ClausesFollowTheNamesThatAreThere) {
  template_key key{
      .stringId = text_type::TurnAtStopSign, .streetName = presence::present, .actionFirst = key_action::left};
  // The clause with the street name is chosen because the name is present. The sentence gets its
  // capital even though the phrase starts with a letter outside ASCII.
  EXPECT_EQ(Say(L"pl", key, {{placeholder::BranchOrStreet, L"Długą"}}), L"Śmiało w lewo w Długą");
  key.streetName = presence::absent;
  // Going straight has no line in the turn phrase and falls back to "dalej".
  key.actionFirst = key_action::straight;
  EXPECT_EQ(Say(L"pl", key, {}), L"Dalej [bez nazwy]");
}

TEST(DirectionsCompiler, NamesTheLineOfEachMistake) {
  // In the last case a second [language] section turns partial off, so the sentences that are left
  // out become an error.
  const std::pair<std::string, const char*> cases[] = {
      {"Header = Start at <StopNameDeparture>", "x.txt:5: <StopNameDeparture> may be missing"},
      {"Header = Start[ at <StopNameArrival>]", "x.txt:5: <StopNameDeparture> is not used"},
      {"Header = Start[ at <Stop>]", "unknown name <Stop>"},
      {"Header = Start[ at <StopNameDeparture>", "expected ]"},
      {"Header = [<StopNameDeparture>]", "the sentence is empty"},
      {"transit = {ride}", "unknown phrase {ride}"},
      {"transit = {loop}\n[phrases]\nloop = {loop}", "x.txt:7: a phrase refers to itself"},
      {"ShortManeuver = {go}\n[phrase go by maneuverFirst]\nleft = Left", "{go} has no line for maneuverFirst"},
      {"Heading = Start", "unknown sentence Heading"},
      {"transit = Ride\ntransit = Ride", "x.txt:6: transit is given twice"},
      {"[language]\npartial = no", "the sentence Header is missing"},
  };
  for (const auto& [lines, message] : cases) {
    // Four lines stand before the lines of a case, so its first line is number 5. In the loop case
    // the phrase is the third line, hence x.txt:7.
    const std::string source = "[language]\ntag = xx\npartial = yes\n[sentences]\n" + lines;
    EXPECT_THAT([&] { CompileLanguage(ParseSource(source, "x.txt"), Variants()); },
                testing::ThrowsMessage<std::runtime_error>(testing::HasSubstr(message)));
  }
}

}  // namespace
}  // namespace kovu::travexor::directions::compiler
