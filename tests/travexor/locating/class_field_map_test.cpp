/*
 * Checks how a class field map is written as text, read back, built from the fields of an input
 * and kept when those fields change. In the text, items are parted by semicolons and each gives a
 * field, the input field mapped to it and a default, with # for none. Reading replaces the entries
 * of the map, and text keeps no value types, so clones and XML are checked apart from it.
 */
#include "travexor/locating/class_field_map.h"

#include "tests/travexor/locating/test_analysis.h"
#include "travexor/locating/messages.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;
using ::testing::FieldsAre;

TEST(FieldMapText, WhatIsWrittenReadsBack) {
  const struct {
    FieldMapEntry entry;
    std::wstring text;
  } cases[] = {
      {{L"Name", L"NAME"}, L"Name NAME #"},
      {{L"A", L"", L"2.5"}, L"A # 2.5"},
      {{L"My Field", L"B", L"Main Street"}, L"'My Field' B 'Main Street'"},
      {{L"A", L"B", L"O'Neil"}, L"A B 'O'Neil'"},
      {{L"A", L"Street Name"}, L"A 'Street Name' #"},
      {{L"A", L"B", L";"}, L"A B ';'"},
      {{L"A", L"c;d"}, L"A 'c;d' #"},
      {{L"a b", L"c; d", L"dogs' home; e f g;"}, L"'a b' 'c; d' 'dogs' home; e f g;'"},
  };
  for (const auto& [entry, text] : cases) {
    const auto map = Make<RZClassFieldMap>();
    map->SetFieldMapping(Make<RZClassFieldMapProperty>(entry));
    EXPECT_EQ(map->GetAsText(), text);
    // The item is read between two others, so a quoted semicolon or an inner apostrophe that ended
    // it too early would spoil its neighbours.
    EXPECT_EQ(map->SetAsText(L"First x 'y z';" + text + L" ; Last # #"), GPMessage());
    EXPECT_THAT(map->Entries(), ElementsAre(FieldsAre(L"First", L"x", Variant(L"y z")),
                                            FieldsAre(entry.field, entry.mapped_field, entry.default_value),
                                            FieldsAre(L"Last", L"", Variant::Null())))
        << text;
  }
}

TEST(FieldMapText, StrayApostrophesAreCharactersAndBadItemsAreRejected) {
  const auto map = Make<RZClassFieldMap>();
  EXPECT_EQ(map->SetAsText(L"A B '';Cc 'D' 5;E F 'tis;G H I;'My Field' B 5 6"), GPMessage());
  // Apostrophes stay in 'D', in 'tis and in a bare pair, but come off 'My Field', where they
  // enclose a blank. The extra 6 after that last item is dropped.
  EXPECT_THAT(map->Entries(),
              ElementsAre(FieldsAre(L"A", L"B", Variant(L"''")), FieldsAre(L"Cc", L"'D'", Variant(L"5")),
                          FieldsAre(L"E", L"F", Variant(L"'tis")), FieldsAre(L"G", L"H", Variant(L"I")),
                          FieldsAre(L"My Field", L"B", Variant(L"5"))));
  // These have too few parts, too many, a quote left open, an empty field name, and a bare pair of
  // apostrophes at the very end of the text. The same pair was accepted above, where another item
  // followed it.
  for (const wchar_t* text : {L"Name NAME", L"a b c d", L"'open B 5", L"'' Name 5", L"Name B ''"}) {
    EXPECT_EQ(map->SetAsText(text).text, Message::BadFieldMapTokenCount.text) << text;
  }
  // An error in a later item does not undo the earlier ones: the first item stays in the map. A
  // lone # is no error and empties the map.
  EXPECT_THAT(map->SetAsText(L"a b c;#"), FieldsAre(Severity::kError, E_FAIL, Message::PropertyNameDefaulted.text));
  EXPECT_EQ(map->GetAsText(), L"a b c");
  EXPECT_EQ(map->SetAsText(L" # "), GPMessage());
  EXPECT_TRUE(map->Entries().empty());
}

TEST(FieldMap, UpdatingKeepsTheChoicesThatStillFit) {
  const auto fields = [](std::vector<Field> list) { return Make<Fields>(list); };
  const auto definition = Make<RZClassDefinition>(
      RZClassDefinition::Header{L"Stops"},
      fields({{L"Name", FieldType::kString}, {L"Rank"}, {L"Note"}, {.name = L"Level", .default_value = 2.0}}));
  // The order of these names decides, not that of the input: Label wins although ADDRESS comes
  // first there. Case is ignored, and Note, which is given no names, stays out of the map.
  definition->putref_FieldStringArray(L"Name", {L"Label", L"Address"});
  definition->putref_FieldStringArray(L"Rank", {L"Rank"});
  definition->putref_FieldStringArray(L"Level", {L"Level"});
  const auto map = Make<RZClassFieldMap>();
  ASSERT_OK(map->CreateMapping(definition, fields({{L"ADDRESS"}, {L"Label"}, {L"rank"}, {L"Note"}, {L"Level"}})));
  // A whole number without a default of its own gets none, so that a null of the input stays null.
  EXPECT_EQ(map->GetAsText(), L"Name Label #;Rank Rank #;Level Level 2");
  EXPECT_EQ(map->FindEntry(L"Level")->default_value.Type(), VT_I4);

  map->put_DefaultValue(L"Gone", 5);
  map->put_DefaultValue(L"RANK", 3);
  ASSERT_OK(map->UpdateMapping(definition, fields({{L"Address"}, {L"Rank"}})));
  // Rank still finds its field and keeps its default, and Gone stays although the definition lacks
  // it. Name has lost Label, so it is matched anew to Address and goes to the end, while Level
  // drops out.
  EXPECT_EQ(map->GetAsText(), L"Rank Rank 3;Gone # 5;Name Address #");
}

TEST(FieldMap, SavedFormsKeepOrderAndTypes) {
  const auto map = Make<RZClassFieldMap>();
  map->put_MappedFieldName(L"Name", L"Label");
  map->put_DefaultValue(L"Minutes", 2.5);
  EXPECT_TRUE(map->IsEqual(CloneOf(map)));
  EXPECT_TRUE(map->IsEqual(Require<IClone>(ObjectFromXml(ObjectToXml(map)))));

  const auto other = Make<RZClassFieldMap>();
  other->SetAsText(map->GetAsText());
  // The text brings the default 2.5 back as a string, which is not equal to the number.
  EXPECT_FALSE(map->IsEqual(other));
}

}  // namespace
}  // namespace kovu::test
