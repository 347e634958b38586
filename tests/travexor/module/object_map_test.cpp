/*
 * Runs each class that the library registers through its life as a COM object: created by the
 * exported factory, checked for identity, cloned, saved and loaded, then released. The list of
 * classes comes from a real registration written to a private settings file, so a class that is
 * not registered is not tested. After each class the library must report that it can be unloaded,
 * which exposes a reference left behind. Two further tests hold the class list to an expected size
 * and check that an unknown class id is refused.
 */
#include <algorithm>
#include <set>

#include "platform/framework/clone.h"
#include "platform/framework/json.h"
#include "platform/framework/object_stream.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/private_settings.h"
#include "travexor/base/unknown.h"
#include "travexor/module/exports.h"

namespace kovu {
namespace {

/// Classes that cannot be saved and loaded until they have been given what they need.
const std::set<std::wstring_view> kIncompleteWhenNew = {L"RZContext", L"RZLayer"};

/// The rows of the object map, as the library's registration lists them.
std::vector<const ClassInfo*> ModuleClasses() {
  // Must exist before the registration and outlive the read, since it supplies the settings file
  // that both use.
  const test::PrivateSettings settings;
  Check(kovuDllRegisterServer());
  const Json registered = Json::ParseUtf8(ReadFile(settings.path()));
  std::vector<const ClassInfo*> classes;
  for (const auto& [class_id, key] : registered[L"Software"][L"Classes"][L"CLSID"].members()) {
    // The default value, under the empty name, is the path of the library that serves the class.
    EXPECT_EQ(ToPath(key[L"InprocServer32"][L""].AsString()), GetCurrentInstallDir() / "lib" / "libtravexor.so");
    classes.push_back(FindClass(Guid::Parse(class_id).value()));
  }
  return classes;
}

Ref<IClassFactory> FactoryOf(const Guid& class_id) {
  void* factory = nullptr;
  Check(DllGetClassObject(class_id, IClassFactory::kIid, &factory));
  // Adopt takes over the reference that DllGetClassObject handed out. Taking another one would
  // keep the factory alive after the Ref is gone.
  return Ref<IClassFactory>::Adopt(static_cast<IClassFactory*>(factory));
}

Ref<IUnknown> CreateThroughExports(const Guid& class_id) {
  // The factory is a temporary that goes at the end of this statement, so the object has to stand
  // on its own. The null argument means that it is not aggregated.
  return Ref<IUnknown>::Adopt(
      static_cast<IUnknown*>(Get(FactoryOf(class_id), &IClassFactory::CreateInstance, nullptr, IUnknown::kIid)));
}

void ExpectIdentity(IUnknown* object, const ClassInfo& info) {
  const Ref<IUnknown> parts[] = {As<IClassID>(object), As<IClone>(object), As<IPersistStream>(object)};
  for (const Ref<IUnknown>& part : parts) {
    // A class need not offer all three interfaces; those it lacks come back null. For the others
    // COM demands that asking for IUnknown gives the same pointer from any interface.
    if (part) {
      EXPECT_EQ(As<IUnknown>(part).get(), object);
    }
  }
  EXPECT_EQ(ClassOf(object)->id, info.id);
  // The name has to lead back to the same id, so two classes cannot share one name unnoticed.
  EXPECT_EQ(ClassIdFromName(info.name), info.id);
  if (const auto identity = As<IClassID>(object)) {
    EXPECT_EQ(Get(identity, &IClassID::get_ProgID), L"kovuTravexor." + std::wstring(info.name) + L".1");
  }
}

void ExpectCopiesEqual(IUnknown* object) {
  if (const auto original = As<IClone>(object)) {
    const Ref<IClone> copy = original->Clone();
    // Identical means the same object, equal means the same content; a clone must be the second
    // without being the first.
    EXPECT_FALSE(original->IsIdentical(copy));
    EXPECT_TRUE(original->IsEqual(copy));
  }
  if (Is<IPersistStream>(object)) {
    const Bytes saved = SaveObject(object);
    // Comparing bytes covers classes without IClone: what was loaded must save to exactly the same
    // stream.
    EXPECT_EQ(SaveObject(LoadObject(saved)), saved);
    // With its last byte cut off the stream must be refused, so a loader may not quietly accept a
    // short read.
    EXPECT_THROW(LoadObject(Bytes(saved.begin(), saved.end() - 1)), HrException);
  }
}

TEST(ObjectMap, EveryClassIsCreatedCopiedAndReleased) {
  for (const ClassInfo* info : ModuleClasses()) {
    SCOPED_TRACE(ToUtf8(info->name));
    // The block keeps an exception in one class from ending the loop, and its end releases the
    // object before the check below.
    EXPECT_NO_THROW({
      const Ref<IUnknown> object = CreateThroughExports(info->id);
      if (Is<IClassID>(object)) {
        // While the object lives, the library must refuse to be unloaded. This is asked only of
        // objects that offer IClassID.
        EXPECT_EQ(DllCanUnloadNow(), S_FALSE);
      }
      ExpectIdentity(object, *info);
      if (!kIncompleteWhenNew.contains(info->name)) ExpectCopiesEqual(object);
    });
    // An assertion rather than an expectation, because one leaked reference would make all the
    // classes after it fail as well.
    ASSERT_EQ(DllCanUnloadNow(), S_OK);
  }
}

/// Classes that the module registers beside the 181 rows of its class table: tools and helpers added to it since.
const std::set<std::wstring_view> kBesideTheTable = {L"GPRZBuildOpenLRCache", L"GPRZDeleteNetworkAnalysisLayerFunction",
                                                     L"GPRZDissolveNetwork",  L"GPRZMakeLastMileDeliveryAnalysisLayer",
                                                     L"GPRZSnapToRoads",      L"GPRZSnapToRoadsResult",
                                                     L"LiveFeedReader",       L"RoutingServiceQueries",
                                                     L"SPXRZLayerDefinition"};

TEST(ObjectMap, HoldsEveryRowOfTheClassTable) {
  const std::vector<const ClassInfo*> classes = ModuleClasses();
  // A new class must either raise this number or be named in the set above. The loop that follows
  // catches names in the set that are no longer registered.
  EXPECT_EQ(std::ranges::count_if(classes, [](const ClassInfo* info) { return !kBesideTheTable.contains(info->name); }),
            181);
  for (const std::wstring_view name : kBesideTheTable) {
    EXPECT_TRUE(std::ranges::any_of(classes, [&](const ClassInfo* info) { return info->name == name; }))
        << ToUtf8(name);
  }
}

TEST(ObjectMap, ServesOnlyTheModulesOwnClasses) { EXPECT_FAILS(CLASS_E_CLASSNOTAVAILABLE, FactoryOf(Guid())); }

}  // namespace
}  // namespace kovu
