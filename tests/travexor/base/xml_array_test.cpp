/*
 * Checks the array base classes and the cloning base through small classes defined here. The depot
 * writes its one field to a stream, to XML and to JSON, and the arrays delegate to their elements,
 * so a round trip through any form must give an equal object. Equality goes by content and order,
 * while removal and IsIdentical go by object identity.
 */
#include "travexor/base/xml_array.h"

#include "platform/framework/property_set.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

struct IDepot : virtual IUnknown {
  static constexpr Iid<IDepot> kIid{};
};

struct IDepotArray : virtual IObjectArray<IDepot> {
  static constexpr Iid<IDepotArray> kIid{};
};

class Depot final : public ZFClone<Unknown, IDepot, IXMLSerialize, IJSONObjectSerialize> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("Depot"), L"Depot"};

  // The default lets the class be made without arguments, after which a load fills in the number.
  explicit Depot(int32_t doors = 0) : doors_(doors) {}

  // Save and Load must handle the same values in the same order, as a stream carries no names. XML
  // and JSON look the value up by name.
  void Save(ObjectStream& stream) const override { stream.Write(doors_); }
  void Load(ObjectStream& stream) override { stream.Read(doors_); }
  void Serialize(XMLSerializeData& data) const override { data.Add(L"Doors", doors_); }
  void Deserialize(const XMLSerializeData& data) override { data.Read(L"Doors", doors_); }
  void SerializeJSON(Json& json, const PropertySet*) const override { json.Set(L"doors", doors_); }
  void DeserializeJSON(const Json& json, const PropertySet*) override { json.Read(L"doors", doors_); }

 private:
  int32_t doors_;
};

class DepotArray final : public XMLObjectArray<IDepotArray> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("DepotArray"), L"DepotArray"};
  // The number is the lowest document version that can hold the array; the version 4 cases below
  // fall short of it.
  DepotArray() : XMLObjectArray(L"Depot", 5) {}
};

class WordArray final : public XMLArray<IStringArray> {
 public:
  static constexpr ClassInfo kClass{Guid::FromName("WordArray"), L"WordArray"};
  WordArray() : XMLArray(L"word", 2) {}
};

// Loading from a stream or XML has to create objects from the class recorded there, so the classes
// used in round trips are registered here.
const ClassTable kClasses(L"test", {Creatable<Depot>(), Creatable<DepotArray>(), Creatable<WordArray>()});

Ref<DepotArray> Depots(std::initializer_list<int32_t> doors) {
  auto depots = Make<DepotArray>();
  for (const int32_t count : doors) Check(depots->Add(Make<Depot>(count)));
  return depots;
}

TEST(XMLArray, EditsByIndex) {
  const auto words = Make<WordArray>();
  // Index -1 appends. The three inserts give b, then b c, then a b c; an index equal to the length
  // would be accepted too, but 4 is past the end.
  EXPECT_OK(words->Insert(-1, L"b"));
  EXPECT_OK(words->Insert(1, L"c"));
  EXPECT_OK(words->Insert(0, L"a"));
  EXPECT_EQ(words->Insert(4, L"x"), E_INVALIDARG);
  EXPECT_EQ(words->Insert(-2, L"x"), E_INVALIDARG);
  EXPECT_EQ(words->Remove(-1), E_INVALIDARG);
  EXPECT_OK(words->Remove(1));
  EXPECT_EQ(words->Items(), (std::vector<std::wstring>{L"a", L"c"}));
  EXPECT_FAILS(E_INVALIDARG, Get(words, &IStringArray::get_Element, 2));
  EXPECT_TRUE(words->IsDirty());
  // A clone starts out unmodified even when its source is dirty.
  EXPECT_FALSE(CloneOf(words)->IsDirty());
  EXPECT_EQ(ObjectToXml(words).Root().Attribute(L"type"), L"typens:ArrayOfWord");
  EXPECT_TRUE(words->IsEqual(As<IClone>(ObjectFromXml(ObjectToXml(words)))));
}

TEST(XMLObjectArray, RefusesAForeignObjectAndRemovesByIdentity) {
  const auto depots = Depots({1, 1});
  const Ref<IDepot> first = (*depots)[0];
  EXPECT_EQ(depots->AddObject(Make<PropertySet>()), E_NOINTERFACE);
  // This depot equals both elements in content but is neither of them, so nothing is removed.
  EXPECT_EQ(depots->RemoveObject(Make<Depot>(1)), S_FALSE);
  // Removing the second of two equal depots must leave the first object, which comparison by
  // content could not tell apart.
  EXPECT_OK(depots->RemoveObject(As<IClone>((*depots)[1])));
  EXPECT_EQ(depots->Items(), std::vector{first});
}

TEST(XMLObjectArray, SurvivesEachOfItsForms) {
  const auto depots = Depots({3, 1, 2});
  EXPECT_TRUE(depots->IsEqual(CloneOf(depots)));
  EXPECT_TRUE(depots->IsEqual(As<IClone>(ObjectFromXml(XmlDocument::Parse(ObjectToXml(depots).ToString())))));
  EXPECT_TRUE(depots->IsEqual(FromJson<DepotArray>(ToJson(depots))));
  EXPECT_FALSE(depots->IsEqual(Depots({3, 2, 1})));
  // The stream form drops an array too new for version 4 and loads as null, whereas the XML form
  // fails.
  EXPECT_EQ(LoadObject(SaveObject(depots, 4)), nullptr);
  EXPECT_FAILS(E_FAIL, ObjectToXml(depots, 4));
}

TEST(XMLObjectArray, SkipsUnreadableJsonItemsOnlyWhenTold) {
  const Json json = Json::Parse(LR"([{"doors": 1}, 7, {"doors": 2}])");
  // The item 7 is no object, so the whole array fails unless the option permits leaving it out.
  EXPECT_FAILS(E_FAIL, FromJson<DepotArray>(json));
  const auto options = PropertySet::Of({{L"IgnoreMissingArrayElements", true}});
  EXPECT_TRUE(Depots({1, 2})->IsEqual(FromJson<DepotArray>(json, options)));
}

TEST(ZFClone, AssignsOnlyFromItsOwnClass) {
  const auto depot = Make<Depot>(1);
  EXPECT_FAILS(E_FAIL, depot->Assign(Depots({2})));
  EXPECT_FAILS(E_INVALIDARG, depot->Assign(nullptr));
  EXPECT_TRUE(depot->IsEqual(Make<Depot>(1)));
  const auto other = Make<Depot>(2);
  depot->Assign(other);
  EXPECT_TRUE(depot->IsEqual(other));
  EXPECT_FALSE(depot->IsIdentical(other));
  EXPECT_TRUE(depot->IsIdentical(depot));
}

}  // namespace
}  // namespace kovu
