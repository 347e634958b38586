/*
 * Registers a one-class table into a private settings file and compares the resulting JSON tree
 * with the expected one as a whole, so stray keys fail as surely as missing ones. The fixture
 * gives each test its own settings and the same table; the tests register, unregister and read the
 * file back.
 */
#include "travexor/module/registration.h"

#include "platform/framework/settings.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/private_settings.h"

namespace kovu {
namespace {

class Solver final : public Object {
 public:
  static constexpr ClassInfo kClass{Guid("{00000000-0000-0000-0000-00000000000A}"), L"Solver"};
};

constexpr Guid kCategory{"{00000000-0000-0000-0000-00000000000C}"};

class Registration : public testing::Test {
 protected:
  // Reads the file anew on each call, so it shows what has reached the disk.
  Json Registered() const { return Json::ParseUtf8(ReadFile(settings_.path()))[L"Software"][L"Classes"]; }

  const test::PrivateSettings settings_;
  // The first argument becomes the prefix of the program ids, as in new.Solver and new.Solver.1.
  const ClassTable classes_{L"new", {Creatable<Solver>({kCategory})}};
};

TEST_F(Registration, ReplacesAnEarlierOneAndIsRemovedWithoutTrace) {
  // Same class id, but another prefix, category and path. If the second registration merely wrote
  // over the first, the old.Solver keys and the old category would remain and break the
  // comparison.
  ASSERT_OK(RegisterObjectMap(ClassTable(L"old", {Creatable<Solver>({Guid()})}), "/old.so"));
  ASSERT_OK(RegisterObjectMap(classes_, "/new.so"));
  // Both sides are written out by the same formatter, so the layout of the literal does not
  // matter.
  EXPECT_EQ(Registered().ToUtf8(1), Json::Parse(LR"({
    "CLSID": {"{00000000-0000-0000-0000-00000000000A}": {
      "": "new.Solver",
      "InprocServer32": {"": "/new.so", "ThreadingModel": "Apartment"},
      "VersionIndependentProgID": {"": "new.Solver"},
      "ProgID": {"": "new.Solver.1"},
      "TypeLib": {"": "{1F342F65-7BC7-4A09-B759-5AED5690B4D2}"},
      "Implemented Categories": {"{40FC6ED5-2438-11CF-A3DB-080036F12502}": {},
                                 "{00000000-0000-0000-0000-00000000000C}": {}}}},
    "new.Solver": {"": "new.Solver", "CLSID": {"": "{00000000-0000-0000-0000-00000000000A}"},
                   "CurVer": {"": "new.Solver.1"}},
    "new.Solver.1": {"": "new.Solver", "CLSID": {"": "{00000000-0000-0000-0000-00000000000A}"}}})")
                                        .ToUtf8(1));

  ASSERT_OK(UnregisterObjectMap(classes_));
  // Removing what is no longer there succeeds too.
  ASSERT_OK(UnregisterObjectMap(classes_));
  // The shared CLSID key stays, empty, because other libraries may register under it.
  EXPECT_EQ(Registered().ToUtf8(), R"({"CLSID":{}})");
}

TEST_F(Registration, FailsWhenTheSettingsCannotBeRead) {
  // Not valid JSON, so the failure arises while the existing settings are read. It must come back
  // as a return code and not as an exception.
  WriteFile(settings_.path(), "{oops");
  EXPECT_EQ(RegisterObjectMap(classes_, "/new.so"), SELFREG_E_CLASS);
}

}  // namespace
}  // namespace kovu
