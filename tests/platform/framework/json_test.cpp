/*
 * Checks a JSON value type and a writer that builds text piece by piece. Values are parsed from
 * text or built with `Set`, then written back, read by member, or compared with a value built the
 * other way. The writer takes its pieces in order and refuses one that does not fit what is open.
 */
#include "platform/framework/json.h"

#include <cmath>

#include "platform/framework/json_writer.h"
#include "platform/framework/text.h"
#include "tests/support/basics/failing_allocations.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

TEST(Json, ReadsAndWritesTheSameText) {
  const std::wstring text = LR"({"z":[1,-0.25,1e+300,true,null,{},[]],"a":"\"\\\n\u0001é"})";
  EXPECT_EQ(Json::Parse(text).ToString(), text);
  EXPECT_EQ(Json::Parse(LR"({"a":[1],"b":{}})").ToString(1), L"{\n \"a\": [\n  1\n ],\n \"b\": {}\n}");
  // JSON has no number for NaN, so it becomes null.
  EXPECT_EQ(Json(NAN).ToString(), L"null");
}

TEST(Json, ReadsMembersAsTheirTypes) {
  Json json;
  // The second `n` replaces the value where the first stood, so `n` stays in front. 70000.0 is
  // whole and reads as an int32_t, but it is beyond the 32767 that an int16_t can hold.
  json.Set(L"n", 1).Set(L"names", std::vector<std::wstring>{L"a"}).Set(L"null", nullptr).Set(L"n", 70000.0);
  EXPECT_EQ(json.members().front().first, L"n");
  EXPECT_EQ(json.Get<int32_t>(L"n"), 70000);
  EXPECT_EQ(json.Get(L"null", 3), 3);
  EXPECT_EQ(json.Get<std::vector<std::wstring>>(L"names"), std::vector<std::wstring>{L"a"});
  EXPECT_TRUE(json[L"absent"][L"deeper"].IsNull());
  EXPECT_FAILS(E_INVALIDARG, json.Get<int16_t>(L"n"));
  EXPECT_FAILS(E_INVALIDARG, json.Get<bool>(L"names"));
  EXPECT_FAILS(E_INVALIDARG, json[L"names"][1]);
}

#ifdef KOVU_FAILS_ALLOCATIONS
TEST(Json, ACopyThatRunsOutOfMemoryThrowsAndLeavesTheValueWhole) {
  // Each text has its own size, so that only the copy of the middle one fails, inside an array in an object.
  Json json;
  json.Set(L"texts",
           std::vector<std::wstring>{std::wstring(1000, L'a'), std::wstring(1001, L'b'), std::wstring(1002, L'c')});
  for (int round = 0; round < 3; ++round) {
    // A text of 1001 characters takes 1002 with its terminator, while its neighbours take 1001 and
    // 1003. The size is set in each round because it is back at 0 once an allocation has failed.
    test::fail_allocation_of = 1002 * sizeof(wchar_t);
    EXPECT_THROW({ const Json copy(json); }, std::bad_alloc);
    EXPECT_EQ(test::fail_allocation_of, 0u) << "the middle text was copied";
  }
  test::fail_allocation_of = 0;
  const Json copy(json);
  EXPECT_EQ(copy, json);
  EXPECT_EQ(copy[L"texts"][1].AsString(), std::wstring(1001, L'b'));
}
#endif

TEST(Json, ARepeatedNameFillsItsFirstMemberInObjectsSmallAndLarge) {
  // Large objects are read through an index of their names; they must keep the order and the rule of small ones.
  for (const int count : {3, 31, 32, 33, 300}) {
    std::wstring text = L"{";
    Json expected = Json::Object();
    const auto add = [&](const std::wstring& name, int value) {
      text += Format(L"{}\"{}\":{}", text.size() > 1 ? L"," : L"", name, value);
      expected.Set(name, value);
    };
    for (int member = 0; member < count; ++member) {
      add(Format(L"m{}", member), member);
      // Member 3 writes `m1` again with -3, so the new value must land in the place of the first
      // `m1`.
      if (member % 7 == 3) add(Format(L"m{}", member / 2), -member);
      if (member % 11 == 5) add(Format(L"M{}", member), 1000 + member);
    }
    add(L"m0", -1);
    // The text is still open here, so its copy becomes the inner object: the first brace closes
    // that copy and the second closes the outer object.
    text += L",\"inner\":" + text + L"}}";
    expected.Set(L"inner", expected);
    EXPECT_EQ(Json::Parse(text), expected) << count;
  }
}

TEST(Json, RefusesBadText) {
  EXPECT_NE(test::OutcomeOf([] { Json::Parse(L"{\n\"a\" 1}"); }).description.find("line 2, column 5"),
            std::string::npos);
  for (const std::wstring text : {L"", L"[1,]", L"1 2", L"1e999"}) EXPECT_FALSE(Json::TryParse(text));
  // The brackets match, so only the depth is left as a reason to refuse.
  EXPECT_FALSE(Json::TryParse(std::wstring(100000, L'[') + std::wstring(100000, L']')));
}

TEST(JsonWriter, WritesPieceByPieceAndRefusesPiecesOutOfPlace) {
  JsonWriter writer;
  // Day 25569 is 1 January 1970, so day 25570 is written as the 86400000 milliseconds of one day.
  writer.StartObject().WriteDate(L"at", {25570}).StartArray(L"xy").WriteFixed(1.256, 2).Write(L"a");
  // The open array takes no names, and the object around it cannot end before it. Refused pieces
  // must leave nothing in the text compared below.
  EXPECT_FAILS(E_UNEXPECTED, (void)writer.Write(L"name", 1));
  EXPECT_FAILS(E_UNEXPECTED, (void)writer.EndObject());
  EXPECT_EQ(writer.EndArray().EndObject().text(), LR"({"at":86400000,"xy":[1.26,"a"]})");
}

}  // namespace
}  // namespace kovu
