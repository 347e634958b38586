#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/framework/object_stream.h"
#include "platform/geoprocessing/data_type.h"
#include "platform/geoprocessing/environment.h"
#include "platform/geoprocessing/list_values.h"
#include "platform/geoprocessing/nearest_words.h"
#include "platform/geoprocessing/parameter.h"
#include "tests/support/basics/failures.h"

namespace kovu::gp {
namespace {

using ::testing::ElementsAre;

Ref<DataType> Queries() { return ValueTableType({{L"Name", StringType()}, {L"Query", QueryType()}}); }

Ref<Value> Parse(const DataType& type, std::wstring_view text) {
  Ref<Value> value = type.NewValue();
  EXPECT_EQ(value->SetAsText(text).text, L"");
  return value;
}

TEST(Values, SurviveTheirTextStreamAndXmlForms) {
  const std::tuple<Ref<DataType>, std::wstring, std::wstring> cases[] = {
      {StringType(), L"a; b", L"a; b"},
      {StringType(), L"", L""},
      {LongType(), L" -12", L"-12"},
      {DoubleType(), L"2.50", L"2.5"},
      {BooleanType(), L"TRUE", L"true"},
      {DateType(), L"2026-03-14T14:05", L"3/14/2026 2:05:00 PM"},
      {LinearUnitType(), L"1.5  kilometers", L"1.5 Kilometers"},
      {LinearUnitType(), L"20", L"20 Unknown"},
      {MultiValueType(StringType()), L"Oneway; Height 3;;\"a;b\";Driver's", L"Oneway;'Height 3';'a;b';'Driver''s'"},
      {MultiValueType(StringType()), L"Café's;Zoë's", L"'Café''s';'Zoë''s'"},
      {MultiValueType(StringType()), L"Cafe\u0301's;Zoe\u0308's", L"'Cafe\u0301''s';'Zoe\u0308''s'"},
      {Queries(), L"Streets Name = 'a;b';'My Turns' #;Places", L"Streets 'Name = ''a;b''';'My Turns' #;Places #"},
      {TableViewType(), L"Route/Stops", L"Route/Stops"},
  };
  for (const auto& [type, given, shown] : cases) {
    SCOPED_TRACE(::testing::PrintToString(given));
    const Ref<Value> value = Parse(*type, given);
    EXPECT_EQ(value->IsEmpty(), given.empty());
    for (const Ref<Value>& copy : {value, Parse(*type, shown), Require<Value>(LoadObject(SaveObject(value))),
                                   Require<Value>(ObjectFromXml(ObjectToXml(value)))}) {
      EXPECT_EQ(copy->GetAsText(), shown);
      EXPECT_TRUE(HaveEqualStreams(copy, value));
    }
  }
}

TEST(Values, TheLastCellOfARowTakesAQueryAsItStands) {
  const Ref<ValueTable> table = Require<ValueTable>(Parse(*Queries(), L"Streets \"Name\" = 'A' OR Toll = 1"));
  EXPECT_THAT(table->rows, ElementsAre(ElementsAre(L"Streets", L"\"Name\" = 'A' OR Toll = 1")));
}

TEST(Values, RefuseTextsOfAnotherForm) {
  const std::tuple<Ref<DataType>, std::wstring, int32_t> cases[] = {
      {LongType(), L"2.5", 840},       {LongType(), L"3000000000", 840},      {DoubleType(), L"1,5", 840},
      {DoubleType(), L"nan", 840},     {BooleanType(), L"maybe", 840},        {DateType(), L"2026-02-30", 840},
      {LinearUnitType(), L"far", 840}, {LinearUnitType(), L"5 Minutes", 800},
  };
  for (const auto& [type, text, number] : cases) {
    const Ref<Value> value = type->NewValue();
    EXPECT_EQ(value->SetAsText(text).code, number) << ::testing::PrintToString(text);
    EXPECT_TRUE(value->IsEmpty());
  }
}

TEST(Values, APasswordIsNeitherShownNorStored) {
  const Ref<Value> password = Parse(*PasswordType(), L"sesame");
  EXPECT_EQ(Require<PasswordValue>(CloneOf(password))->Secret(), L"sesame");
  EXPECT_EQ(password->GetAsText(), L"*****");
  EXPECT_EQ(Require<PasswordValue>(LoadObject(SaveObject(password)))->Secret(), L"");
  EXPECT_EQ(ObjectToXml(password).ToString().find(L"sesame"), std::wstring::npos);
}

TEST(Parameters, AreFoundByEitherNameInTheOrderThatTheToolGivesThem) {
  const Parameters parameters = {{.name = L"in_table", .type = StringType()},
                                 {.name = L"append", .type = BooleanType(), .alternate_name = L"keep_rows"}};
  EXPECT_EQ(parameters.IndexOf(L"in_table"), 0u);
  EXPECT_EQ(parameters.IndexOf(L"KEEP_ROWS"), 1u);
  EXPECT_EQ(&parameters[L"append"], &parameters[1]);
  EXPECT_FAILS(E_INVALIDARG, parameters.IndexOf(L"output"));
  EXPECT_FAILS(E_INVALIDARG, parameters.IndexOf(L""));
}

TEST(Catalogue, HasEachNumberOnceAndWordsForAnyOther) {
  std::set<int32_t> numbers;
  for (const CatalogueEntry& entry : MessageCatalogue())
    EXPECT_TRUE(numbers.insert(entry.number).second) << entry.number;
  EXPECT_EQ(Error(msg::kOutOfRange, 6, L"%1").text, L"The value must be from 6 to %1.");
  EXPECT_THAT(Error(7, L"Stops").text, ::testing::HasSubstr(L"no text, about Stops."));
}

TEST(NearestWords, OffersSlipsAndFragmentsButNotStrangers) {
  const std::vector<std::wstring> words = {L"Solve", L"AddLocations", L"CalculateLocations"};
  EXPECT_THAT(NearestWords(L"slove", words), ElementsAre(L"Solve"));
  EXPECT_THAT(NearestWords(L"locations", words), ElementsAre(L"AddLocations", L"CalculateLocations"));
  EXPECT_THAT(NearestWords(L"Directions", words), ElementsAre());
}

}  // namespace
}  // namespace kovu::gp
