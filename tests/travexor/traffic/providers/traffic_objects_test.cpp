/*
 * Drives the traffic objects through their COM-style interfaces: plain values such as feeds,
 * regions, credentials and time slices, the updater that also lists the configured providers, and
 * the providers themselves. Objects are created by class ID from the fixture's class table; Check
 * turns a failed setter into an exception and Get fetches a result. The tests pin down copy
 * semantics, the error code for each kind of bad argument, and what is read from a providers file.
 * No test needs a traffic server, because the provider and updater calls are refused or have
 * nothing to fetch.
 */
#include <gmock/gmock.h>

#include "platform/com/class_registry.h"
#include "platform/framework/arrays.h"
#include "platform/framework/files.h"
#include "platform/framework/settings.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/private_settings.h"
#include "travexor/traffic/classes.h"
#include "travexor/traffic/providers/region_enumerator.h"
#include "travexor/traffic/providers/traffic_updater.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

/// The traffic classes, created by class ID as tools and scripts create them.
class TrafficObjects : public testing::Test {
 protected:
  // Held by the fixture so that the class IDs can be resolved for the whole of each test; a test
  // that calls Create, directly or through Feed, has to be a TEST_F of this fixture.
  const ClassTable classes_{kProgIdPrefix, TrafficClasses()};
};

Ref<ITrafficFeed> Feed(std::wstring url, std::initializer_list<PropertySet::Property> properties) {
  const auto feed = Create<ITrafficFeed>(CLSID_TrafficFeed);
  Check(feed->put_URL(std::move(url)));
  Check(feed->put_Properties(PropertySet::Of(properties)));
  return feed;
}

// Takes items as plain IUnknown, so a test can also build an array with an object of the wrong
// kind in it.
Ref<ObjectArray> ArrayOf(std::initializer_list<Ref<IUnknown>> items) {
  const Ref<ObjectArray> array = Make<ObjectArray>();
  for (const Ref<IUnknown>& item : items) array->push_back(item);
  return array;
}

// Keeps the order of the array, which lets callers check the order of providers as well as their
// names.
std::vector<std::wstring> Names(const ObjectArray& descriptions) {
  std::vector<std::wstring> names;
  for (const Ref<IUnknown>& item : descriptions) {
    names.push_back(Get(Require<ITrafficProviderDescription>(item), &ITrafficProviderDescription::get_Name));
  }
  return names;
}

TEST_F(TrafficObjects, ValuesKeepCopiesAndHandOutCopies) {
  const Ref<ITrafficFeed> feed = Feed(L"https://feeds.test/a", {{L"layer", L"flow"}});
  // The getter hands out a copy, so this write reaches only a temporary and the feed still answers
  // "flow".
  Get(feed, &ITrafficFeed::get_Properties)->SetProperty(L"layer", Variant(L"changed"));
  EXPECT_EQ(Get(feed, &ITrafficFeed::get_Properties)->GetProperty(L"layer").ToString(), L"flow");

  const auto region = Create<ITrafficRegion>(CLSID_TrafficRegion);
  EXPECT_TRUE(Get(region, &ITrafficRegion::get_Feeds)->empty());
  EXPECT_EQ(Get(region, &ITrafficRegion::get_TimeZone), L"");
  // A new region has a null name but an empty time zone: the two unset states differ, and callers
  // have to tell them apart.
  EXPECT_EQ(Get(region, &ITrafficRegion::get_Name), std::nullopt);

  const Ref<ObjectArray> given = ArrayOf({feed});
  Check(region->put_Feeds(given));
  // Both the feed and the array are changed after put_Feeds. The region must show neither change,
  // so it has to copy the elements too and not just the array.
  Check(feed->put_URL(L"https://feeds.test/moved"));
  given->push_back(Feed(L"https://feeds.test/b", {}));
  const Ref<ObjectArray> taken = Get(region, &ITrafficRegion::get_Feeds);
  // The same holds on the way out: changing a feed taken from the region must not change the one
  // the region keeps.
  Check(Require<ITrafficFeed>(taken->Items()[0])->put_URL(L"https://feeds.test/changed"));
  const Ref<ObjectArray> kept = Get(region, &ITrafficRegion::get_Feeds);
  ASSERT_EQ(kept->size(), 1u);
  EXPECT_EQ(Get(Require<ITrafficFeed>(kept->Items()[0]), &ITrafficFeed::get_URL), L"https://feeds.test/a");
  EXPECT_NE(kept->Items()[0].get(), taken->Items()[0].get());
}

TEST_F(TrafficObjects, NullIsRefusedWhereAValueIsNeededAndClearsACredential) {
  const auto feed = Create<ITrafficFeed>(CLSID_TrafficFeed);
  const auto region = Create<ITrafficRegion>(CLSID_TrafficRegion);
  Check(feed->put_URL(L"https://feeds.test/a"));
  Check(region->put_Name(L"North"));
  Check(region->put_TimeZone(L"UTC"));
  // The values set above are read back after these refusals, to show that a refused put leaves the
  // old value in place.
  EXPECT_FAILS(E_INVALIDARG, Check(feed->put_URL(std::nullopt)));
  EXPECT_FAILS(E_INVALIDARG, Check(feed->put_Properties(nullptr)));
  EXPECT_FAILS(E_INVALIDARG, Check(region->put_Name(std::nullopt)));
  EXPECT_FAILS(E_INVALIDARG, Check(region->put_TimeZone(std::nullopt)));
  EXPECT_FAILS(E_INVALIDARG, Check(region->put_Feeds(nullptr)));
  // The array itself is valid but its item is no traffic feed, which gives E_NOINTERFACE and not
  // the E_INVALIDARG of a null.
  EXPECT_FAILS(E_NOINTERFACE, Check(region->put_Feeds(ArrayOf({Make<StringArray>()}))));
  EXPECT_EQ(Get(feed, &ITrafficFeed::get_URL), L"https://feeds.test/a");
  EXPECT_EQ(Get(region, &ITrafficRegion::get_Name), L"North");
  EXPECT_EQ(Get(region, &ITrafficRegion::get_TimeZone), L"UTC");

  const auto credentials = Create<ITrafficProviderCredentials>(CLSID_TrafficProviderCredentials);
  EXPECT_EQ(Get(credentials, &ITrafficProviderCredentials::get_UserName), std::nullopt);
  Check(credentials->put_UserName(L"analyst"));
  // Unlike a feed's URL or a region's name, a credential accepts null, which takes it back to its
  // unset state.
  Check(credentials->put_UserName(std::nullopt));
  EXPECT_EQ(Get(credentials, &ITrafficProviderCredentials::get_UserName), std::nullopt);

  const auto slice = Create<ITimeSlice>(CLSID_TimeSlice);
  // The half is exact in binary, so the value can be compared for equality.
  Check(slice->put_Start(45000.5));
  EXPECT_EQ(Get(slice, &ITimeSlice::get_Start), 45000.5);
  EXPECT_EQ(Get(slice, &ITimeSlice::get_End), 0.0);
  // Called without Get, because the null out pointer is itself what is tested.
  EXPECT_EQ(slice->get_End(nullptr), E_POINTER);
}

TEST_F(TrafficObjects, TheUpdaterListsTheProvidersOfTheFileInItsOrder) {
  const test::PrivateSettings settings;
  const TemporaryFolder folder;
  // The file mixes the spellings on purpose: a section name in lower case is still found, while
  // the capitalised "Provider" element is passed over. The attribute "15m" is no whole number, and
  // the region "Bare" has neither time zone nor feeds.
  WriteFile(folder.path() / "providers.xml", R"(<TrafficProviders>
      <updatetrafficdata>
        <provider name="Navteq" clsid="kovuTravexor.NavteqTrafficProvider" updateIntervalInMinutes="15"
                  maxFileAgeInMinutes="15m">
          <region name="North" mstimezone="UTC"><feed url="https://feeds.test/n" layer="flow"/></region>
          <region name="Bare"/>
        </provider>
        <Provider name="Capital" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}"/>
        <provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}" predictionCutoffInMinutes="60"/>
      </updatetrafficdata>
      <UpdateTrafficIncidents>
        <provider name="TomTom" clsid="{AE41A359-7951-42E8-BA38-0D288A3B8D45}"/>
      </UpdateTrafficIncidents>
    </TrafficProviders>)");
  const ScopedSetting file(L"Software\\KOVU\\Travexor\\Traffic", L"ProvidersFile",
                           Json(PathText(folder.path() / "providers.xml")));
  const auto info = Create<ITrafficProvidersInfo>(CLSID_TrafficUpdater);
  const Ref<ObjectArray> speeds = Get(info, &ITrafficProvidersInfo::GetSpeedProviders);
  // "Capital" has the same class ID as "TomTom" and differs in the case of its element name, so
  // that alone keeps it out.
  EXPECT_THAT(Names(*speeds), ElementsAre(L"Navteq", L"TomTom"));
  EXPECT_THAT(Names(*Get(info, &ITrafficProvidersInfo::GetIncidentProviders)), ElementsAre(L"TomTom"));

  const auto navteq = Require<ITrafficProviderDescription>(speeds->Items()[0]);
  // The file names this class by its program ID, which has to be resolved to the class ID.
  EXPECT_EQ(Get(navteq, &ITrafficProviderDescription::get_ProviderClassID), CLSID_NavteqTrafficProvider);
  EXPECT_EQ(Get(navteq, &ITrafficProviderDescription::get_UpdateIntervalInMinutes).TryInt32(), 15);
  EXPECT_TRUE(Get(navteq, &ITrafficProviderDescription::get_PredictionCutoffInMinutes).IsEmpty());
  // An attribute that cannot be read as a number gives the same empty value as the missing
  // prediction cutoff above.
  EXPECT_TRUE(Get(navteq, &ITrafficProviderDescription::get_MaxFileAgeInMinutes).IsEmpty());
  const Ref<ObjectArray> regions = Get(navteq, &ITrafficProviderDescription::get_Regions);
  ASSERT_EQ(regions->size(), 2u);
  const auto north = Require<ITrafficRegion>(regions->Items()[0]);
  EXPECT_EQ(Get(north, &ITrafficRegion::get_TimeZone), L"UTC");
  const Ref<ObjectArray> feeds = Get(north, &ITrafficRegion::get_Feeds);
  ASSERT_EQ(feeds->size(), 1u);
  const Ref<PropertySet> properties = Get(Require<ITrafficFeed>(feeds->Items()[0]), &ITrafficFeed::get_Properties);
  // The URL has a property of its own on the feed, so only the remaining attribute, "layer", lands
  // in the property set.
  EXPECT_EQ(properties->size(), 1u);
  EXPECT_EQ(properties->GetProperty(L"layer").ToString(), L"flow");

  // Each call hands out a copy, and the file is read once.
  Check(north->put_Name(L"Changed"));
  // With the file gone, the next call can answer only from what was read before; the name "North"
  // then shows that the change to the copy did not reach it.
  std::filesystem::remove(folder.path() / "providers.xml");
  const Ref<ObjectArray> again = Get(info, &ITrafficProvidersInfo::GetSpeedProviders);
  EXPECT_THAT(Names(*again), ElementsAre(L"Navteq", L"TomTom"));
  const auto first = Require<ITrafficProviderDescription>(again->Items()[0]);
  const auto region = Require<ITrafficRegion>(Get(first, &ITrafficProviderDescription::get_Regions)->Items()[0]);
  EXPECT_EQ(Get(region, &ITrafficRegion::get_Name), L"North");
  EXPECT_EQ(traffic::ProviderEntryOf(*first).regions.size(), 2u);
}

TEST_F(TrafficObjects, AProviderMadeByClassIdAnswersMilesPerHourAndTakesOnlyNamedRegionsWithFeeds) {
  for (const Guid& id : {CLSID_TomTomTrafficProvider, CLSID_NavteqTrafficProvider}) {
    const auto provider = Create<ITrafficProvider2>(id);
    EXPECT_EQ(Get(provider, &ITrafficProvider2::get_SpeedUnits), 30);
    EXPECT_FALSE(Get(provider, &ITrafficProvider::GetIncidentFields).empty());
  }
  const auto provider = Create<ITrafficProvider2>(CLSID_NavteqTrafficProvider);
  const auto credentials = Create<ITrafficProviderCredentials>(CLSID_TrafficProviderCredentials);
  const auto bare = Create<ITrafficRegion>(CLSID_TrafficRegion);

  // A region without feeds is left out, whatever it lacks besides; with no region left, nothing is downloaded.
  const std::unique_ptr<RegionSpeedEnumerator> none =
      Get(provider, &ITrafficProvider::GetRegionSpeeds, 30, ArrayOf({bare}), credentials);
  RegionSpeeds entry;
  EXPECT_FALSE(none->Next(entry));

  // Now the region has a feed but still no name, so it can no longer be skipped and is refused.
  // The URL points back at this machine, so no outside server would be asked in any event.
  Check(bare->put_Feeds(ArrayOf({Feed(L"https://127.0.0.1:1/ver3.2/n.xml.gz", {})})));
  EXPECT_FAILS(E_INVALIDARG, Get(provider, &ITrafficProvider::GetRegionSpeeds, 30, ArrayOf({bare}), credentials));
  EXPECT_FAILS(E_INVALIDARG, Get(provider, &ITrafficProvider::GetRegionSpeeds, 30, ArrayOf({bare}), nullptr));
  EXPECT_FAILS(E_NOINTERFACE,
               Get(provider, &ITrafficProvider::GetRegionSpeeds, 30, ArrayOf({credentials}), credentials));
}

TEST_F(TrafficObjects, TheUpdaterRefusesOutOfRangeArgumentsBeforeItMakesAProvider) {
  const auto updater = Create<ITrafficUpdater2>(CLSID_TrafficUpdater);
  const auto credentials = Create<ITrafficProviderCredentials>(CLSID_TrafficProviderCredentials);
  const Ref<ObjectArray> regions = Make<ObjectArray>();
  const TemporaryFolder output;
  // The defaults are acceptable arguments; each case below spoils a single one, so an E_INVALIDARG
  // can be put down to it.
  struct Case {
    const char* what;
    Guid provider = CLSID_NavteqTrafficProvider;
    int32_t interval = 5;
    Variant age;
    int32_t units = 30;
  };
  const Case cases[] = {
      {.what = "speed units 32", .units = 32},           {.what = "a negative interval", .interval = -1},
      {.what = "an age as text", .age = Variant(L"60")}, {.what = "a negative age", .age = Variant(-5)},
      {.what = "no provider class", .provider = Guid()},
  };
  for (const Case& each : cases) {
    EXPECT_EQ(updater->UpdateSpeedsWithUnits(each.provider, credentials, regions, PathText(output.path()),
                                             each.interval, 30, false, each.age, each.units, nullptr, nullptr),
              E_INVALIDARG)
        << each.what;
  }
  // With every other argument in range, the unknown class gives an error of its own. The cases
  // above therefore show that arguments are checked before the class is looked up.
  EXPECT_EQ(updater->UpdateSpeedsWithUnits(Guid::FromName("NoProvider"), credentials, regions, PathText(output.path()),
                                           5, 30, false, Variant(), 30, nullptr, nullptr),
            REGDB_E_CLASSNOTREG);
  // A time zone field is given without its counterpart. OutcomeOf keeps the description as well as
  // the code, since E_INVALIDARG alone would not tell which argument was refused.
  const test::Outcome unpaired = test::OutcomeOf([&] {
    return updater->UpdateIncidents(CLSID_NavteqTrafficProvider, credentials, regions, nullptr, L"TZID", nullptr,
                                    nullptr, nullptr);
  });
  EXPECT_EQ(unpaired.code, E_INVALIDARG);
  EXPECT_THAT(unpaired.description, testing::HasSubstr("Time zones need both"));
  // Checked after all the refused speed updates, which were given this folder: none may leave a
  // file behind.
  EXPECT_TRUE(std::filesystem::is_empty(output.path()));
  EXPECT_FALSE(Get(updater, &ITrafficUpdater::GetIncidentFields, CLSID_TomTomTrafficProvider).empty());
}

}  // namespace
}  // namespace kovu
