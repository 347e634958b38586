/*
 * Checks how a table of abbreviations is narrowed down to the map for one street name. The table
 * is attached to the network's schema while it is built, and the reader then answers each request
 * by language, country, class and component.
 */
#include "travexor/directions/data/readers/name_details.h"

#include <gtest/gtest.h>

#include "tests/support/streets/streets.h"

namespace kovu::DirectionsX {
namespace {

void AddAbbreviations(NetworkSchema& schema, Workspace& workspace) {
  const Ref<Table> table = workspace.CreateTable({L"Abbreviations",
                                                  {{L"Language", FieldType::kString},
                                                   {L"CountryRegionCode", FieldType::kString},
                                                   {L"NameClass"},
                                                   {L"NameComponent"},
                                                   {L"AbbreviationText", FieldType::kString},
                                                   {L"VoiceText", FieldType::kString}}});
  // The language is the same for all rows, so they differ only in the columns that the test is
  // about.
  const auto add = [&](const wchar_t* country, Variant name_class, int component, const wchar_t* text,
                       const wchar_t* voice) {
    table->Insert({{L"Language", L"en"},
                   {L"CountryRegionCode", country},
                   {L"NameClass", name_class},
                   {L"NameComponent", component},
                   {L"AbbreviationText", text},
                   {L"VoiceText", voice}});
  };
  add(L"US", 0, 1, L"St", L"Street");
  // This row differs from the one before only in the case of the abbreviation. The first one read
  // is kept.
  add(L"US", 0, 1, L"ST", L"Second spelling");
  add(L"US", 0, 2, L"St", L"Saint");
  // A row without a class does not count as class 0, so it must not turn up in the answer.
  add(L"US", Variant::Null(), 1, L"Rd", L"No class");
  add(L"GB", 0, 1, L"Cl", L"Close");
  schema.directions->name_details_table = L"Abbreviations";
}

TEST(NameDetails, AreChosenByLanguageCountryClassAndComponent) {
  const test::TestNetwork town = test::Streets("A---B").Adapt(AddAbbreviations).Build();
  name_details_schema fields;
  NameDetailsReader reader(*town.network(), fields);
  const auto details = [&](std::wstring_view language, std::wstring_view country, name_component component) {
    return reader.GetNameDetails({ParseLanguageTag(language), ParseCountryRegion(country), 0, component});
  };
  // The tags are given in another case than in the table and still match. Comparing the whole map
  // also shows that the second spelling, the row without a class and the British row stayed out.
  EXPECT_EQ(details(L"EN", L"us", name_component::street_type), (AbbreviationMap{{L"St", L"Street"}}));
  // Component 2 gives the same abbreviation another meaning, and the map finds it in lower case
  // too.
  EXPECT_EQ(details(L"en", L"US", name_component::name).at(L"st"), L"Saint");
  // No matching row gives an empty map and not an error.
  EXPECT_TRUE(details(L"de", L"US", name_component::name).empty());
  // A quote in a feature's language or country is only a character.
  EXPECT_TRUE(details(L"e'n", L"'or'", name_component::name).empty());
}

}  // namespace
}  // namespace kovu::DirectionsX
