/*
 * Sends objects through their stream, XML and JSON forms and compares what comes back. Two small
 * classes stand for an object with a stream form and one without, and the class table lets the
 * readers create them. One property set of many value types is the shared input for round trips,
 * truncation and damage. In a stream an object is its class id, a number and its own data; where
 * the same object comes again, the id and number stand alone.
 */
#include <limits>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/property_set.h"
#include "platform/framework/random_generator.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

/// Documents of version 0 cannot hold it.
class Link final : public ZFClone<Object, IJSONObjectSerialize, ISPXPersistStream> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("Link"), L"Link"};

  void Save(ObjectStream& stream) const override {
    // The table gives -1, not saved, for document version 0 and 1 for version 1; later documents
    // get the class's own version 2. Nothing may be written after kNotSaved.
    if (stream.WriteVersion(2, {-1, 1}) != kNotSaved) stream.Write(label, next);
  }
  void Load(ObjectStream& stream) override {
    stream.ReadVersion(2);
    // Must read in the order in which `Save` writes, since the stream carries no member names.
    stream.Read(label, next);
  }
  // Leaves out `next`, so a link that goes through JSON comes back with its label only.
  void SerializeJSON(Json& json, const PropertySet*) const override { json.Set(L"label", label); }
  void DeserializeJSON(const Json& json, const PropertySet*) override { json.Read(L"label", label); }

  std::wstring label;
  Ref<Link> next;
};

/// Has an XML form and no stream form.
class Caption final : public Implements<Object, IXMLSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("Caption"), L"Caption"};

  void Serialize(XMLSerializeData& data) const override { data.SetType(kClass.name); }
  void Deserialize(const XMLSerializeData&) override {}
};

const ClassTable kClasses(L"test", {Creatable<Link>(), Creatable<Caption>()});

// The values are chosen to show loss: 1.0 / 3 needs all its digits, the smallest int64_t has no
// positive counterpart, and the text has outer spaces, markup, a surrogate pair and a "\r\n" that
// an XML parser turns into "\n" unless it is escaped.
Ref<PropertySet> ValuesOfEveryType() {
  const auto objects = Make<ObjectArray>(L"Thing");
  objects->push_back(PropertySet::Of({{L"inner", 1}}));
  return PropertySet::Of({{L"empty", Variant()},
                          {L"null", Variant::Null()},
                          {L"short", int16_t{-2}},
                          {L"int", 70000},
                          {L"long", std::numeric_limits<int64_t>::min()},
                          {L"float", 0.1f},
                          {L"double", 1.0 / 3},
                          {L"infinite", std::numeric_limits<double>::infinity()},
                          {L"date", OleDate{45000.75}},
                          {L"bool", true},
                          {L"text", L" <a & \"b\">\r\n\U0001F69A "},
                          {L"no text", L""},
                          {L"bytes", Bytes{0, 0xAB}},
                          {L"matrix", SafeArray{VT_I4, {1, 2}, {2, 1}}},
                          {L"strings", Make<StringArray>(std::vector<std::wstring>{L"a", L""})},
                          {L"longs", Make<LongArray>(std::vector{1, 2})},
                          {L"doubles", Make<DoubleArray>(std::vector{0.5})},
                          {L"variants", Make<VariantArray>(std::vector<Variant>{1, L"1"})},
                          {L"objects", objects}});
}

TEST(ObjectStream, WritesTheDocumentedBytes) {
  ObjectStream stream;
  stream.Write(true, int32_t{258}, L"a\U0001F600", Variant(int16_t{7}), Ref<Link>());
  // True is two bytes of 0xFF and 258 is 2, 1, 0, 0. The text starts with its count of UTF-16
  // units, 3, because U+1F600 takes the pair D83D DE00. The variant puts its type, 2, before its
  // value, 7.
  Bytes expected = {0xFF, 0xFF, 2, 1, 0, 0, 3, 0, 0, 0, 'a', 0, 0x3D, 0xD8, 0x00, 0xDE, 2, 0, 7, 0};
  // A null reference is sixteen zero bytes in place of a class id, with no number after it.
  expected.resize(expected.size() + 16);
  EXPECT_EQ(stream.Data(), expected);
}

TEST(ObjectStream, KeepsEveryTypeOfValue) {
  const auto values = ValuesOfEveryType();
  const auto copy = CloneOf(values);
  ASSERT_EQ(copy->size(), values->size());
  for (const auto& [name, value] : *values) {
    // Objects come back as new objects, so their content is left to `IsEqual` below.
    if (value.Type() != VT_UNKNOWN) {
      EXPECT_EQ(copy->GetProperty(name), value) << name;
    }
  }
  // Also shows that a property is found whatever the case of its name.
  EXPECT_EQ(As<LongArray>(copy->GetProperty(L"LONGS").GetObject())->Items(), (std::vector{1, 2}));
  EXPECT_TRUE(copy->IsEqual(values));
}

TEST(ObjectStream, LoadsSharedReferencesAsOneObject) {
  const auto shared = Make<Link>();
  const auto holder = Make<Link>();
  holder->next = shared;
  ObjectStream stream;
  // `shared` is first written inside `holder`, as its `next`, so the third item must lead back to
  // that object and not create a second one.
  stream.Write(holder, Make<Link>(), shared);
  Ref<Link> first, other, again;
  stream.Read(first, other, again);
  EXPECT_EQ(first->next, again);
  EXPECT_NE(first, other);
  EXPECT_NE(other, again);
}

TEST(ObjectStream, RefusesObjectsThatReferToThemselves) {
  // Objects that hold each other in a ring are never freed.
  const auto linked = Make<Link>();
  linked->next = Make<Link>();
  linked->next->next = linked;
  EXPECT_FAILS(E_FAIL, SaveObject(linked));
  // Opens the ring again so that both links are freed.
  linked->next->next = nullptr;
  ObjectStream itself;
  // Written by hand, because saving refuses to produce it: link 1, version 2, label "a", and as
  // its `next` link 1 again, which is still being loaded.
  itself.Write(Link::kClass.id, uint32_t{1}, int16_t{2}, L"a", Link::kClass.id, uint32_t{1});
  EXPECT_FAILS(E_FAIL, itself.ReadObject());
  ObjectStream ring;
  // The same over two links: 1 holds 2, and the `next` of 2, written below, is 1.
  ring.Write(Link::kClass.id, uint32_t{1}, int16_t{2}, L"a", Link::kClass.id, uint32_t{2}, int16_t{2}, L"b");
  ring.Write(Link::kClass.id, uint32_t{1});
  EXPECT_FAILS(E_FAIL, ring.ReadObject());
}

TEST(ObjectStream, RecordsAnObjectThatTheVersionCannotHoldAsNull) {
  ObjectStream stream(0);
  // The property set after the link shows that the null leaves the stream in step for what
  // follows.
  stream.Write(Make<Link>(), Make<PropertySet>());
  EXPECT_EQ(stream.ReadObject(), nullptr);
  EXPECT_NE(stream.Read<Ref<PropertySet>>(), nullptr);
}

TEST(ObjectStream, ClearsDirtyFlagsOnlyWhenTold) {
  const auto values = ValuesOfEveryType();
  // A plain save, as for a copy, must not make unsaved changes look saved.
  SaveObject(values);
  EXPECT_TRUE(values->IsDirty());
  ObjectStream stream;
  stream.SetClearsDirty(true);
  stream.Write(values);
  EXPECT_FALSE(values->IsDirty());
}

TEST(ObjectStream, RefusesTruncatedDataAndSurvivesDamage) {
  const Bytes whole = SaveObject(ValuesOfEveryType());
  // Every cut must be noticed, even one that falls between two values.
  for (size_t size = 0; size < whole.size(); ++size) {
    EXPECT_FAILS(E_FAIL, LoadObject(Bytes(whole.begin(), whole.begin() + size))) << size;
  }
  RandomGenerator random;
  for (int round = 0; round < 5000; ++round) {
    Bytes damaged = whole;
    for (int hits = random.Integer(1, 3); hits > 0; --hits) damaged[random.Next() % whole.size()] = random.Next();
    // Damaged data may still load or fail in another way. Running out of memory would mean that a
    // damaged count was believed before it was held against the data that is left.
    ASSERT_NE(test::OutcomeOf([&] { LoadObject(damaged); }).code, E_OUTOFMEMORY);
  }
}

TEST(ObjectStream, RefusesHugeCountsNewerVersionsAndEndlessNesting) {
  ObjectStream huge;
  // A count of 2147483647 with no data behind it.
  huge.Write(std::numeric_limits<int32_t>::max());
  EXPECT_FAILS(E_FAIL, huge.ReadCount());
  // The two bytes are version 3, newer than the 2 that the reader knows.
  EXPECT_FAILS(E_FAIL, ObjectStream(Bytes{3, 0}).ReadVersion(2));
  ObjectStream deep;
  // Each link is the `next` of the one before, so reading goes one level deeper per link. The data
  // also ends too early, so what matters is that the refusal comes before the stack runs out.
  for (uint32_t number = 1; number < 200000; ++number) deep.Write(Link::kClass.id, number, int16_t{2}, L"");
  EXPECT_FAILS(E_FAIL, deep.ReadObject());
}

TEST(SaveVersion, FollowsTheTablesAndThenTheClass) {
  EXPECT_EQ(GetSaveVersion(0, 3, {-1, 1, 2}), kNotSaved);
  EXPECT_EQ(GetSaveVersion(2, 3, {-1, 1, 2}), 2);
  EXPECT_EQ(GetSaveVersion(3, 3, {-1, 1, 2}), 3);
  // With two tables, the second serves the low document versions: 9 is past its end and keeps its
  // last entry, 2. By 100 the first table has taken over with 3; its last entry, 4, holds at 300,
  // and at 340 the class's own 5 applies.
  const std::pair<DocumentVersion, int16_t> cases[] = {{0, -1}, {1, 1}, {9, 2}, {100, 3}, {299, 3}, {300, 4}, {340, 5}};
  for (const auto& [document, expected] : cases) {
    EXPECT_EQ(GetSaveVersion(document, 5, {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4}, {-1, 1, 2}), expected);
  }
}

TEST(XmlSerializer, KeepsEveryTypeOfValue) {
  const auto values = ValuesOfEveryType();
  // Indentation must not leak into the values, least of all into texts with spaces at their ends.
  for (const bool indent : {false, true}) {
    const std::wstring text = ObjectToXml(values).ToString(indent);
    EXPECT_TRUE(values->IsEqual(As<IClone>(ObjectFromXml(XmlDocument::Parse(text))))) << ToUtf8(text);
  }
}

TEST(XmlSerializer, ReadsMembersByNameAndNamesTheOneThatIsWrong) {
  const auto document = XmlDocument::Parse(L"<A><Names><String>x</String></Names>\n<Count>many</Count></A>");
  const XMLSerializeData data(document.Root(), kCurrentDocumentVersion);
  EXPECT_EQ(data.Get<std::vector<std::wstring>>(L"Names"), std::vector<std::wstring>{L"x"});
  Ref<StringArray> names;
  // The element states no type of its own, so the caller names the one to read it as.
  EXPECT_TRUE(data.Read(L"Names", names, L"ArrayOfString") && names->size() == 1);
  EXPECT_EQ(data.Get(L"Absent", 5), 5);
  EXPECT_EQ(test::OutcomeOf([&] { data.Get(L"Count", 0); }).description,
            "Line 2: the element \"Count\" must hold an integer.");
  EXPECT_FAILS(E_INVALIDARG, ObjectFromXml(document));
}

// A property set is cloned and saved through its stream form, so what that cannot hold must not come in by XML.
TEST(XmlSerializer, RefusesAPropertySetHoldingAnObjectWithoutAStreamForm) {
  // The object is tried both as the value itself and inside an array, where a look at the outer
  // type alone would miss it.
  for (const Variant& value :
       {Variant(Make<Caption>()), Variant(SafeArray{VT_VARIANT, {1, Variant(Make<Caption>())}})}) {
    // Writing succeeds, and only reading refuses. Indentation gives the property a line of its
    // own, the second.
    const std::wstring text = ObjectToXml(PropertySet::Of({{L"Title", value}})).ToString(true);
    EXPECT_EQ(test::OutcomeOf([&] { ObjectFromXml(XmlDocument::Parse(text)); }).description,
              R"(Line 2: the property "Title" holds a Caption, which cannot be saved with it.)")
        << ToUtf8(text);
  }
}

TEST(JsonSerializer, KeepsPropertiesInOrder) {
  // 5000000000 is beyond 32 bits, and [1,2.5] becomes one array of doubles whose 1.0 must be
  // written as 1 again.
  const std::wstring text = LR"({"z":1,"a":[1,2.5],"big":5000000000,"set":{"on":true},"none":null})";
  const auto values = FromJson<PropertySet>(Json::Parse(text));
  EXPECT_EQ(values->GetProperty(L"Z"), Variant(1));
  EXPECT_EQ(values->GetProperty(L"a"), Variant(SafeArray{VT_R8, {1.0, 2.5}}));
  EXPECT_EQ(ToJson(values).ToString(), text);
}

TEST(JsonSerializer, WritesItsTextIntoAStream) {
  const auto link = Make<Link>();
  link->label = L"A";
  ObjectStream stream;
  link->SaveSPX(stream, ISPXPersistStream::kWithClassId);
  // The class id comes first in the stream and must be read before `LoadSPX`, as it decides which
  // object to create.
  const auto loaded = Create<Link>(stream.Read<Guid>());
  loaded->LoadSPX(stream);
  EXPECT_EQ(loaded->label, L"A");
}

}  // namespace
}  // namespace kovu
