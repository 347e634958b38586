/*
 * Looks up names and numbers in the server's enumeration tables in both directions, including what
 * a failed search gives: kUnlistedName for a name, and an empty string for a number.
 */
#include "travexor/server/enumeration_names.h"

#include <gtest/gtest.h>

namespace kovu {
namespace {

// Miles is the tail of a listed name and still not found, so a part does not match. A name from
// another table is not found either, since each search stays within the table it is given.
TEST(EnumerationNames, NamesReadWithoutRegardToCaseAndOnlyWhole) {
  struct Case {
    EnumerationNames names;
    std::wstring_view name;
    int32_t value;
  };
  const Case cases[] = {
      {kServerUnitsNames, L"kovuRZUMiles", 5},
      {kServerUnitsNames, L"KOVURZUMILES", 5},
      {kServerUnitsNames, L"Miles", kUnlistedName},
      {kServerUnitsNames, L"", kUnlistedName},
      {kServerUnitsNames, L"kovuRZUKilometersPerHour", 31},
      {kServerUTurnPolicyNames, L"kovunfsbatdeadendsonly", 2},
      {kServerOutputLineNames, L"kovuRZOutputLineTrueShapeWithMeasure", 3},
      {kServerTravelDirectionNames, L"kovuRZTravelDirectionToFacility", 1},
      {kServerDirectionsOutputTypeNames, L"kovuDOTSummaryOnly", 4},
      {kServerTimeOfDayUsageNames, L"kovuRZTimeOfDayUseAsEndTime", 2},
      {kServerTrafficSupportNames, L"kovuNTSHistoricalAndLive", 3},
      {kServerTrafficSupportNames, L"kovuRZUMiles", kUnlistedName},
  };
  // The difference of the two addresses is the index of the failing row, which works because c is
  // a reference into the array.
  for (const Case& c : cases) EXPECT_EQ(ValueOfName(c.names, c.name), c.value) << &c - cases;
  EXPECT_EQ(UnitsFromName(L"kovurzuhours"), 22);
  // Zero is a real value here, so callers must compare with kUnlistedName to notice a failed
  // search.
  EXPECT_EQ(UTurnPolicyFromName(L"kovuNFSBNoBacktrack"), 0);
}

TEST(EnumerationNames, EveryTableStartsAtZeroAndNamesEachNumberOnce) {
  for (EnumerationNames names :
       {kServerUTurnPolicyNames, kServerUnitsNames, kServerOutputLineNames, kServerTravelDirectionNames,
        kServerDirectionsOutputTypeNames, kServerTimeOfDayUsageNames, kServerTrafficSupportNames}) {
    EXPECT_EQ(names.front().value, 0);
    for (const EnumerationName& row : names) {
      // If two rows shared a number, the search would give one word for both and the check would
      // fail on the other row.
      EXPECT_EQ(NameOfValue(names, row.value), row.word);
      EXPECT_EQ(ValueOfName(names, row.word), row.value);
    }
  }
}

TEST(EnumerationNames, AnUnlistedNumberHasTheEmptyName) {
  // The numbers have gaps: 5 and 9 are listed but 2 is not. A number is thus not an index into its
  // table.
  EXPECT_EQ(NameOfValue(kServerUnitsNames, 2), L"");
  EXPECT_EQ(NameOfValue(kServerUnitsNames, kUnlistedName), L"");
  EXPECT_EQ(NameOfValue(kServerUnitsNames, 9), L"kovuRZUMeters");
}

}  // namespace
}  // namespace kovu
