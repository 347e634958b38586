/*
 * Checks the object model through two sample classes: reference counts, aggregation, creation by
 * class table and error texts. Wheel counts its live instances in live_wheels, which the tests
 * share, so a test that leaks a wheel also upsets those after it. Bicycle offers a Wheel's
 * interface as its own by aggregation.
 */
#include <thread>

#include "platform/com/class_registry.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/made_locale.h"

namespace kovu {
namespace {

struct IWheel : virtual IUnknown {
  static constexpr Iid<IWheel> kIid{};
  virtual HRESULT get_Size(int32_t scale, int32_t* size) = 0;
};
struct IBell : virtual IUnknown {
  static constexpr Iid<IBell> kIid{};
};

// Atomic because the singleton test makes and ends a Wheel on a second thread.
std::atomic<int> live_wheels = 0;

class Wheel final : public Implements<Object, IWheel> {
 public:
  static constexpr ClassInfo kClass{Guid("{01234567-89AB-CDEF-0123-456789ABCDEF}"), L"Wheel"};
  Wheel() { ++live_wheels; }
  ~Wheel() override { --live_wheels; }
  HRESULT get_Size(int32_t scale, int32_t* size) override {
    // Guard turns the exception into a result code, so that none crosses the interface; the text
    // travels apart, as the error info of the thread.
    return Guard([&] {
      if (scale < 0) throw HrException(E_INVALIDARG, L"Negative scale.");
      Out(size) = 28 * scale;
    });
  }
};

class Bicycle final : public Implements<Object, IBell> {
  void* FindInterface(const Guid& iid) override {
    // The object's own interfaces come first. What it lacks, such as IWheel, is asked of the inner
    // wheel.
    void* own = Implements::FindInterface(iid);
    return own ? own : FindInnerInterface(*wheel_, iid);
  }
  Ref<IUnknown> wheel_ = Aggregate(Make<Wheel>(), *this);
};

TEST(Guid, HasItsTextAndStoredForms) {
  const Guid id = Wheel::kClass.id;
  EXPECT_EQ(id.ToString(), L"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(Guid::Parse(L"01234567-89ab-cdef-0123-456789abcdef"), id);
  EXPECT_FALSE(Guid::Parse(L"{01234567-89AB-CDEF-0123-456789ABCDEG}"));
  // The first three groups are stored with their low byte first, so 01234567 becomes 67 45 23 01;
  // the last eight bytes keep their order.
  EXPECT_THAT(id.ToBytes(), testing::ElementsAre(0x67, 0x45, 0x23, 1, 0xAB, 0x89, 0xEF, 0xCD, 1, 0x23, 0x45, 0x67, 0x89,
                                                 0xAB, 0xCD, 0xEF));
  EXPECT_EQ(Guid::FromBytes(id.ToBytes()), id);
}

TEST(Object, AnAggregatedPartSharesTheIdentityAndLifeOfItsOuterObject) {
  Ref<IWheel> wheel = As<IWheel>(Make<Bicycle>());
  ASSERT_TRUE(wheel);
  // The wheel's interface must lead back to IBell, which the outer object alone implements.
  EXPECT_TRUE(SameObject(wheel, As<IBell>(wheel)));
  EXPECT_EQ(live_wheels, 1);
  wheel.reset();
  EXPECT_EQ(live_wheels, 0);
}

TEST(ClassTable, ServesItsClassesWhileItExists) {
  const Guid category = Guid::FromName("round things");
  {
    const ClassTable table(L"shop", {Creatable<Wheel>({category})});
    EXPECT_EQ(Get(Create<IWheel>(*ClassIdFromProgId(L"SHOP.wheel")), &IWheel::get_Size, 2), 56);
    EXPECT_EQ(ProgIdFromClassId(Wheel::kClass.id), L"shop.Wheel.1");
    EXPECT_EQ(ClassesInCategory(category), std::vector{Wheel::kClass.id});
    // The wheel made for this call must be freed when the interface is refused, as the count of 0
    // below shows.
    EXPECT_FAILS(E_NOINTERFACE, Create<IBell>(Wheel::kClass.id));
    EXPECT_EQ(live_wheels, 0);
  }
  EXPECT_FAILS(REGDB_E_CLASSNOTREG, Create<IWheel>(Wheel::kClass.id));
}

TEST(ClassTable, MatchesAProgIdInAnyCaseInTheLocaleOfAScriptsHost) {
  // In Turkish the upper case of i is no ASCII letter.
  const test::MadeLocale turkish("tr_TR");
  if (!turkish.missing().empty()) GTEST_SKIP() << turkish.missing();
  const ClassTable table(L"bike", {Creatable<Wheel>()});
  for (const wchar_t* prog_id : {L"BIKE.WHEEL", L"bike.wheel.1"})
    EXPECT_EQ(ClassIdFromProgId(prog_id), Wheel::kClass.id) << prog_id;
}

TEST(ClassTable, ASingletonBelongsToItsThreadAndEndsWithIt) {
  const ClassTable table(L"shop", {Singleton<Wheel>()});
  const auto singleton = Require<ISingleton>(table.Rows()[0].factory);
  Ref<IWheel> mine = Create<IWheel>(Wheel::kClass.id);
  std::thread([&] { EXPECT_FALSE(SameObject(mine, Create<IWheel>(Wheel::kClass.id))); }).join();
  // The other thread's wheel ended with its thread, which leaves the one of this thread.
  EXPECT_EQ(live_wheels, 1);
  // While mine still holds the wheel, releasing the singleton's instance does not lead to a second
  // one.
  singleton->ReleaseInstance();
  EXPECT_TRUE(SameObject(mine, Create<IWheel>(Wheel::kClass.id)));
  mine.reset();
  singleton->ReleaseInstance();
  EXPECT_EQ(live_wheels, 0);
}

TEST(ErrorInfo, CrossesAnInterfaceButNotAThread) {
  const auto outcome = test::OutcomeOf([] { Get(Make<Wheel>(), &IWheel::get_Size, -1); });
  EXPECT_EQ(outcome.code, E_INVALIDARG);
  EXPECT_EQ(outcome.description, "Negative scale.");
  // The pending text belongs to E_INVALIDARG, so E_FAIL must neither show it nor use it up: it is
  // still there below, where the first read takes it.
  EXPECT_EQ(HrException(E_FAIL).GetErrorDescription(), L"") << "another code does not inherit the text";
  std::thread([] { EXPECT_FALSE(GetErrorInfo()); }).join();
  EXPECT_TRUE(GetErrorInfo());
  EXPECT_FALSE(GetErrorInfo());
}

}  // namespace
}  // namespace kovu
