// Matrices against costs that were found by other means.

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include "platform/framework/files.h"
#include "platform/store/catalog.h"
#include "tests/support/basics/failures.h"
#include "tests/support/basics/no_new_threads.h"
#include "tests/support/basics/nobody.h"
#include "tests/support/basics/test_data.h"
#include "tests/support/solving/solver_rules.h"
#include "tests/support/solving/two_timed_costs.h"
#include "tests/support/streets/random_streets.h"
#include "tests/support/streets/real_streets.h"
#include "tests/support/streets/rules_on_network.h"
#include "tests/support/streets/streets.h"
#include "tests/travexor/solvers/od_matrix/matrix_analysis.h"
#include "travexor/solvers/od_matrix/errors.h"

namespace kovu::test {
namespace {

INSTANTIATE_TEST_SUITE_P(, MatrixOnBothPaths, testing::ValuesIn(kBothPaths), testing::PrintToStringParamName());

/// Random streets, rules and locations, and what the plain Dijkstra makes of them.
struct RandomMatrix {
  /// On a map of 6 by 5 streets unless told otherwise. `toll_usage` steers a search that knows no time of day.
  RandomMatrix(unsigned seed, SolvePath path, int columns = 6, int rows = 5, std::optional<double> toll_usage = {})
      : random(seed),
        town(RandomStreetMap(
            random, {.columns = columns, .rows = rows, .turn_delays = seed % 2 == 1, .traffic = seed % 4 == 0})),
        rules(RandomSolverRules(random, town.map())),
        analysis(town.network(), path) {
    if (toll_usage && !rules.time) rules.toll_usage = toll_usage;
    ApplyRules(analysis, town, rules);
  }

  void Add(int origin_count, int destination_count) {
    while (origin_count-- > 0)
      analysis.AddPlace(L"Origins", town, origins.emplace_back(RandomPlace(random, town.map())));
    while (destination_count-- > 0) {
      analysis.AddPlace(L"Destinations", town, destinations.emplace_back(RandomPlace(random, town.map())));
    }
  }

  std::optional<MapAnswer> Plain(size_t from, size_t to) const {
    return PlainDijkstra(town.map(), rules, origins[from], destinations[to]);
  }

  MatrixAnalysis::Costs Expected(double cutoff = kNoCutoff) const {
    MatrixAnalysis::Costs costs;
    for (int32_t from = 0; from < std::ssize(origins); ++from) {
      for (int32_t to = 0; to < std::ssize(destinations); ++to) {
        const std::optional<MapAnswer> answer = Plain(from, to);
        if (answer && answer->cost <= cutoff) costs[{from + 1, to + 1}] = answer->cost;
      }
    }
    return costs;
  }

  std::mt19937 random;
  TestNetwork town;
  MapRules rules;
  MatrixAnalysis analysis;
  std::vector<MapPlace> origins;
  std::vector<MapPlace> destinations;
};

TEST_P(MatrixOnBothPaths, AgreesWithThePlainDijkstraOnRandomStreets) {
  size_t pairs = 0;
  for (unsigned seed = 0; seed < 30; ++seed) {
    SCOPED_TRACE(seed);
    RandomMatrix problem(seed, GetParam());
    // With many origins to few destinations, both paths search backwards.
    seed % 3 == 0 ? problem.Add(26, 3) : problem.Add(6, 7);
    const double cutoff = seed % 5 == 1 ? (problem.rules.impedance == MapCost::kMeters ? 700 : 14) : kNoCutoff;
    problem.analysis->put_DefaultCutoff(cutoff);
    ASSERT_OK(problem.analysis.Solve());
    const MatrixAnalysis::Costs found = problem.analysis.LineCosts(ImpedanceName(problem.rules));
    ExpectSameCosts(found, problem.Expected(cutoff));
    for (const auto& [ids, meters] : problem.analysis.LineCosts(L"Meters")) {
      EXPECT_NEAR(meters, ExpectedMeters(problem.rules, problem.Plain(ids.first - 1, ids.second - 1).value()), 0.05);
    }
    pairs += found.size();
  }
  EXPECT_GT(pairs, 700u);
}

// Avoiding or preferring tolls chooses the ways; the nearest, and those within the cutoff, go by their costs.
TEST_P(MatrixOnBothPaths, AvoidedOrPreferredTollsKeepTheNearestByCost) {
  size_t steered = 0;
  for (unsigned seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    RandomMatrix problem(seed, GetParam(), 8, 8, seed % 2 ? 4.0 : 0.25);
    steered += problem.rules.toll_usage > 0;
    problem.Add(5, 14);
    constexpr int32_t kWanted = 3;
    const double cutoff = problem.rules.impedance == MapCost::kMeters ? 900 : 18;
    problem.analysis->put_DefaultTargetDestinationCount(kWanted);
    problem.analysis->put_DefaultCutoff(cutoff);
    ASSERT_OK(problem.analysis.Solve());

    std::map<int32_t, std::vector<double>> found;
    std::map<int32_t, std::vector<double>> expected;
    for (const auto& [ids, cost] : problem.analysis.LineCosts(ImpedanceName(problem.rules))) {
      found[ids.first].push_back(cost);
    }
    for (const auto& [ids, cost] : problem.Expected(cutoff)) expected[ids.first].push_back(cost);
    for (auto& [origin, costs] : expected) {
      std::ranges::sort(costs);
      costs.resize(std::min<size_t>(costs.size(), kWanted));
      std::ranges::sort(found[origin]);
      ASSERT_EQ(found[origin].size(), costs.size()) << "origin " << origin;
      for (size_t i = 0; i < costs.size(); ++i) EXPECT_NEAR(found[origin][i], costs[i], 1e-5 * (1 + costs[i]));
    }
    for (const auto& [origin, costs] : found) EXPECT_TRUE(expected.contains(origin) || costs.empty()) << origin;
  }
  EXPECT_GT(steered, 12u);
}

TEST_P(MatrixOnBothPaths, ASplitCoversAllPairs) {
  for (const unsigned seed : {1, 2, 4, 7, 8}) {
    SCOPED_TRACE(seed);
    RandomMatrix problem(seed, GetParam());
    problem.Add(8, seed == 7 ? 5 : 0);
    for (const MapPlace& place : problem.origins) {
      problem.analysis.AddPlace(L"Destinations", problem.town, problem.destinations.emplace_back(place));
    }
    problem.analysis.KeepMatrix(ODCostMatrixType::kFull);
    problem.analysis->put_SplitCount(seed == 2 ? 20 : 3);
    ASSERT_OK(problem.analysis.Solve());
    ExpectSameCosts(problem.analysis.MatrixCosts(), problem.Expected());

    problem.analysis.KeepMatrix(ODCostMatrixType::kNone);
    ASSERT_OK(problem.analysis.Solve());
    ExpectSameCosts(problem.analysis.LineCosts(ImpedanceName(problem.rules)), problem.Expected());
  }
}

TEST(MatrixUpdate, EqualsAFreshSolve) {
  for (const unsigned seed : {1, 2, 3, 4}) {
    RandomMatrix problem(seed, SolvePath::kClassic);
    problem.analysis.KeepMatrix(ODCostMatrixType::kUpdate);
    for (const auto& [origins, destinations] : {std::pair(5, 4), {2, 0}, {0, 2}, {3, 3}, {0, 0}}) {
      SCOPED_TRACE(testing::Message() << seed << ": " << origins << " and " << destinations << " more");
      problem.Add(origins, destinations);
      ASSERT_OK(problem.analysis.Solve());
      ExpectSameCosts(problem.analysis.MatrixCosts(), problem.Expected());
    }
  }
}

TEST(MatrixThreads, DoNotChangeTheRows) {
  for (const auto& [origins, destinations] : {std::pair(40, 30), {60, 2}}) {
    RandomMatrix problem(5, SolvePath::kEngine);
    problem.Add(origins, destinations);
    problem.analysis.Accumulate({L"Minutes", L"Meters"});
    const auto solve = [&](int32_t threads) {
      problem.analysis.Override(L"ThreadCount", threads);
      EXPECT_OK(problem.analysis.Solve());
      return std::tuple(problem.analysis.LineCosts(L"Minutes"), problem.analysis.LineCosts(L"Meters"),
                        problem.analysis.Column<int32_t>(L"ODLines", L"DestinationID"));
    };
    const auto one = solve(1);
    EXPECT_EQ(solve(8), one);
    // Where no thread can start, or only two, as under a tight memory limit.
    {
      const NoNewThreads no_threads;
      EXPECT_EQ(solve(8), one);
    }
    {
      const FewNewThreads two(2);
      EXPECT_EQ(solve(8), one);
    }
  }
}

// The jobs of a matrix each hold a share of its searches; together they are worth customizing the hierarchy for.
TEST(MatrixThroughTheHierarchy, AnswersAMatrixOfManySearchesAndEqualsDijkstra) {
  RandomMatrix problem(6, SolvePath::kEngine);
  problem.Add(300, 300);
  problem.analysis.Override(L"ReturnPerformanceMetrics", 1);
  problem.analysis.Override(L"ThreadCount", 4);
  ASSERT_OK(problem.analysis.Solve());
  ExpectSameCosts(problem.analysis.LineCosts(ImpedanceName(problem.rules)), problem.Expected());
  EXPECT_EQ(problem.analysis.CountMessages(L"NetworkHierarchySearches"), 1);
  EXPECT_EQ(problem.analysis.CountMessages(L"NetworkHierarchySearches\":0"), 0);
  EXPECT_EQ(problem.analysis.CountMessages(L"NetworkHierarchySearches\": 0"), 0);
}

// One and eight threads cut the searches into different jobs, which the hierarchy answers alike.
TEST(MatrixThroughTheHierarchy, GivesTheSameRowsOnOneAndEightThreads) {
  RandomMatrix problem(7, SolvePath::kEngine);
  problem.Add(300, 280);
  problem.analysis.Accumulate({L"Minutes", L"Meters"});
  problem.analysis.Override(L"ReturnPerformanceMetrics", 1);
  const auto solve = [&](int32_t threads) {
    problem.analysis.Override(L"ThreadCount", threads);
    EXPECT_OK(problem.analysis.Solve());
    EXPECT_GT(problem.analysis.Metric(L"NetworkHierarchySearches"), 0) << threads;
    return std::tuple(problem.analysis.LineCosts(L"Minutes"), problem.analysis.LineCosts(L"Meters"),
                      problem.analysis.Column<int32_t>(L"ODLines", L"DestinationID"));
  };
  const auto one = solve(1);
  EXPECT_EQ(std::get<0>(one).size(), problem.Expected().size());
  EXPECT_EQ(one, solve(8));
}

// A network object's travel mode is customized on the threads of the first solve that needs it. Two of the same
// streets, customized on one thread and on eight, give the same rows: a large matrix, and then one origin to many
// destinations, whose search shares its work among the metric's threads.
TEST(MatrixThroughTheHierarchy, GivesTheSameRowsOnAMetricOfOneThreadAndOfEight) {
  const auto solve = [](int32_t threads) {
    RandomMatrix problem(7, SolvePath::kEngine, 24, 24);
    problem.Add(300, 280);
    problem.analysis.Override(L"ReturnPerformanceMetrics", 1);
    problem.analysis.Override(L"ThreadCount", threads);
    EXPECT_OK(problem.analysis.Solve());
    EXPECT_GT(problem.analysis.Metric(L"NetworkHierarchySearches"), 0) << threads;
    // To other places than the matrix, which nothing kept serves.
    MatrixAnalysis to_many(problem.town.network());
    ApplyRules(to_many, problem.town, problem.rules);
    to_many.Override(L"ReturnPerformanceMetrics", 1);
    to_many.Override(L"ThreadCount", threads);
    to_many.Accumulate({L"Meters"});
    std::vector<MapPlace> destinations;
    for (int place = 0; place < 300; ++place) destinations.push_back(RandomPlace(problem.random, problem.town.map()));
    to_many.AddPlace(L"Origins", problem.town, problem.origins[0]);
    for (const MapPlace& place : destinations) to_many.AddPlace(L"Destinations", problem.town, place);
    EXPECT_OK(to_many.Solve());
    EXPECT_GT(to_many.Metric(L"NetworkHierarchySearches"), 0) << threads;
    MatrixAnalysis::Costs expected;
    for (int32_t to = 0; to < std::ssize(destinations); ++to) {
      const auto answer = PlainDijkstra(problem.town.map(), problem.rules, problem.origins[0], destinations[to]);
      if (answer) expected[{1, to + 1}] = answer->cost;
    }
    ExpectSameCosts(to_many.LineCosts(ImpedanceName(problem.rules)), expected);
    return std::tuple(problem.analysis.LineCosts(ImpedanceName(problem.rules)),
                      to_many.LineCosts(ImpedanceName(problem.rules)), to_many.LineCosts(L"Meters"));
  };
  const auto one = solve(1);
  EXPECT_GT(std::get<1>(one).size(), 150u);
  EXPECT_EQ(one, solve(8));
}

// Traffic makes the travel time depend on the time of day, which a customized hierarchy does not know.
TEST(MatrixThroughTheHierarchy, TakesThePlainSearchesAtATimeOfDayAndSaysSo) {
  RandomMatrix problem(4, SolvePath::kEngine);
  problem.Add(300, 300);
  problem.analysis.Override(L"ReturnPerformanceMetrics", 1);
  ASSERT_OK(problem.analysis.settings()->put_ImpedanceAttributeName(L"TravelTime"));
  const Ref<IRZTimeAwareSolverSettings> time = problem.analysis.settings<IRZTimeAwareSolverSettings>();
  ASSERT_OK(time->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
  ASSERT_OK(time->put_TimeOfDay(Date(3, 2, 8)));
  ASSERT_OK(problem.analysis.Solve());
  EXPECT_EQ(problem.analysis.Metric(L"NetworkHierarchySearches"), 0);
  EXPECT_EQ(problem.analysis.CountMessages(L"did not use the network's contraction hierarchy because the travel costs "
                                           L"depend on the time of day"),
            1);
  const MatrixAnalysis::Costs timed = problem.analysis.LineCosts(L"TravelTime");

  ASSERT_OK(time->put_TimeOfDayUsage(TimeOfDayUsage::kNotUsed));
  ASSERT_OK(problem.analysis.Solve());
  EXPECT_GT(problem.analysis.Metric(L"NetworkHierarchySearches"), 0);
  EXPECT_EQ(problem.analysis.CountMessages(L"contraction hierarchy"), 0);
  EXPECT_NE(problem.analysis.LineCosts(L"TravelTime"), timed);
}

// A hierarchy file cut short is passed over: the plain searches answer, and the solve says why it was slow.
TEST(MatrixThroughTheHierarchy, PassesOverADamagedHierarchyFileAndSaysSo) {
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "town.lms";
  std::mt19937 random(6);
  const TestNetwork town(RandomStreetMap(random, {}), CreateWorkspace(PathText(database)));
  int damaged = 0;
  for (const auto& entry : std::filesystem::directory_iterator(database)) {
    if (entry.path().extension() != ".hierarchy") continue;
    std::filesystem::resize_file(entry.path(), entry.file_size() / 2);
    ++damaged;
  }
  ASSERT_EQ(damaged, 1);
  MatrixAnalysis analysis(town.network(), SolvePath::kEngine);
  analysis.Override(L"ReturnPerformanceMetrics", 1);
  for (int place = 0; place < 300; ++place) {
    analysis.AddPlace(L"Origins", town, RandomPlace(random, town.map()));
    analysis.AddPlace(L"Destinations", town, RandomPlace(random, town.map()));
  }
  ASSERT_OK(analysis.Solve());
  EXPECT_EQ(analysis.Metric(L"NetworkHierarchySearches"), 0);
  EXPECT_EQ(analysis.CountMessages(L"did not use the network's contraction hierarchy because its file is damaged"), 1);
  EXPECT_GT(analysis.Rows(L"ODLines").size(), 1000u);
}

// One that the user may not read, as on a share of someone else's, is not called damaged: the system's reason is given.
TEST(MatrixThroughTheHierarchy, PassesOverAHierarchyFileThatMayNotBeReadAndSaysWhy) {
  const TemporaryFolder folder;
  const std::filesystem::path database = folder.path() / "town.lms";
  std::mt19937 random(6);
  const TestNetwork town(RandomStreetMap(random, {}), CreateWorkspace(PathText(database)));
  std::filesystem::path hierarchy;
  for (const auto& entry : std::filesystem::directory_iterator(database)) {
    std::filesystem::permissions(entry.path(), std::filesystem::perms(0644));
    if (entry.path().extension() == ".hierarchy") hierarchy = entry.path();
  }
  ASSERT_FALSE(hierarchy.empty());
  for (const auto& open : {folder.path(), database}) std::filesystem::permissions(open, std::filesystem::perms(0755));
  // No rights at all, so that an owner who is not the superuser may not read it either.
  std::filesystem::permissions(hierarchy, std::filesystem::perms::none);
  MatrixAnalysis analysis(town.network(), SolvePath::kEngine);
  for (int place = 0; place < 300; ++place) {
    analysis.AddPlace(L"Origins", town, RandomPlace(random, town.map()));
    analysis.AddPlace(L"Destinations", town, RandomPlace(random, town.map()));
  }
  SKIP_UNLESS_A_CHILD_MAY_BECOME_NOBODY();
  const auto solve_as_nobody = [&] {
    BecomeNobody();
    if (Failed(analysis.Solve())) _exit(3);
    const std::wstring said = L"did not use the network's contraction hierarchy because its file \"" +
                              PathText(hierarchy) + L"\" cannot be read: Permission denied.";
    _exit(analysis.CountMessages(said) == 1 && analysis.CountMessages(L"damaged") == 0 &&
                  analysis.Rows(L"ODLines").size() > 1000u
              ? 0
              : 1);
  };
  EXPECT_EXIT(solve_as_nobody(), ::testing::ExitedWithCode(0), "");
}

TEST(MatrixOnRealStreets, HasTheKnownCostsAndTheSameLengthsOnBothPaths) {
  SKIP_WITHOUT_TEST_DATA();
  for (const std::string_view city : {"liechtenstein", "moscow"}) {
    const RealStreets streets(city);
    const KnownCosts known(city);
    std::vector<RealPlace> places = streets.Places();
    places.resize(std::min<size_t>(places.size(), 20));
    const TravelModeSettings& mode = streets->schema().travel_modes.front();

    MatrixAnalysis analysis(streets.network());
    analysis.UseTravelMode(mode.name);
    analysis->put_UseHierarchy(false);
    analysis.Accumulate({mode.distance_attribute});
    analysis.KeepLocations();
    MatrixAnalysis::Costs expected;
    for (const RealPlace& from : places) {
      const int32_t origin = analysis.Add(L"Origins", from.point);
      analysis.Add(L"Destinations", from.point);
      for (int32_t to = 0; to < std::ssize(places); ++to) {
        if (const auto cost = known.Between(mode.name, from.name, places[to].name)) expected[{origin, to + 1}] = *cost;
      }
    }

    ASSERT_OK(analysis.Solve());
    ExpectSameCosts(analysis.LineCosts(mode.impedance_attribute), expected);
    const MatrixAnalysis::Costs lengths = analysis.LineCosts(mode.distance_attribute);
    analysis.UsePath(SolvePath::kClassic);
    ASSERT_OK(analysis.Solve());
    ExpectSameCosts(analysis.LineCosts(mode.impedance_attribute), expected);
    ExpectSameCosts(analysis.LineCosts(mode.distance_attribute), lengths);
  }
}

/// A street of a drawing in one direction of travel: its minutes without traffic and its speed factors by the hour.
struct TimedLink {
  char from;
  char to;
  double minutes;
  std::array<double, 24> speeds;
};

/// The latest minute of the day at which a trip along `link` can set out and still reach its end at `arrival`. The
/// trip is driven back from its end, each hour at that hour's speed.
double LatestStart(const TimedLink& link, double arrival) {
  double clock = arrival;
  double left = link.minutes;
  while (true) {
    const int hour = static_cast<int>(std::ceil(clock / 60)) - 1;
    const double speed = link.speeds[hour % 24];
    const double available = clock - hour * 60.0;
    if (left <= available * speed) return clock - left / speed;
    left -= available * speed;
    clock = hour * 60.0;
  }
}

/// Minutes from each junction to `destination` for a trip that arrives there at `arrival`: a plain Dijkstra that goes
/// back in time from the destination, settling the junction that can set out latest first.
std::map<char, double> MinutesToArriveBy(const std::vector<TimedLink>& links, char destination, double arrival) {
  std::map<char, double> latest{{destination, arrival}};
  std::set<char> settled;
  for (;;) {
    char next = 0;
    for (const auto& [junction, start] : latest) {
      if (!settled.contains(junction) && (next == 0 || start > latest[next])) next = junction;
    }
    if (next == 0) break;
    settled.insert(next);
    for (const TimedLink& link : links) {
      if (link.to != next || settled.contains(link.from)) continue;
      const double start = LatestStart(link, latest[next]);
      if (!latest.contains(link.from) || start > latest[link.from]) latest[link.from] = start;
    }
  }
  std::map<char, double> minutes;
  for (const auto& [junction, start] : latest) minutes[junction] = arrival - start;
  return minutes;
}

/// Streets of 8 to 55 minutes, each direction with a rush hour of its own, so that trips cross several hours.
struct RushHourTown {
  RushHourTown() : network(Draw(links)) {}

  static TestNetwork Draw(std::vector<TimedLink>& links) {
    constexpr std::array<std::array<double, 3>, 5> kRushes = {
        {{0.9, 0.6, 0.35}, {0.8, 0.5, 0.25}, {0.7, 1, 0.6}, {1, 0.3, 0.75}, {0.55, 0.85, 0.4}}};
    const std::pair<std::string_view, double> streets[] = {{"AB", 25}, {"BC", 40}, {"DE", 35}, {"EF", 10},
                                                           {"GH", 50}, {"HI", 15}, {"AD", 20}, {"DG", 45},
                                                           {"BE", 30}, {"EH", 12}, {"CF", 55}, {"FI", 8}};
    Streets drawing(R"(
        A---B---C
        |   |   |
        D---E---F
        |   |   |
        G---H---I)");
    drawing.OneWay("EF");
    for (size_t i = 0; i < std::size(streets); ++i) {
      const auto& [path, minutes] = streets[i];
      drawing.Minutes(path, minutes);
      for (const bool against : {false, true}) {
        TimedLink link{path[against ? 1 : 0], path[against ? 0 : 1], minutes, {}};
        link.speeds.fill(1);
        const std::array<double, 3>& rush = kRushes[(2 * i + against) % kRushes.size()];
        std::copy(rush.begin(), rush.end(), link.speeds.begin() + 6);
        drawing.Traffic(std::string{link.from, link.to}, link.speeds);
        if (!(against && path == "EF")) links.push_back(link);
      }
    }
    return drawing.Build();
  }

  std::vector<TimedLink> links;
  TestNetwork network;
};

// Only a solver that works for another, such as location-allocation toward its facilities, takes the time of day as
// the arrival at the destinations: each column then holds the trips that reach its destination at that time.
TEST_P(MatrixOnBothPaths, AccumulatesTwoCostsThatDependOnTimeByTheClockOfTheImpedance) {
  for (const TimedDrive& drive : TimedDrives()) {
    const TestNetwork town = TwoTimedCosts(drive);
    for (const auto& [impedance, arrive, travel_time, slow] : kTwoTimedCostsTotals) {
      // A matrix takes a time of day as a start only.
      if (arrive) continue;
      SCOPED_TRACE(testing::Message() << drive.name << ", " << ToUtf8(impedance));
      MatrixAnalysis matrix(town.network(), GetParam());
      ASSERT_OK(matrix->put_ImpedanceAttributeName(impedance));
      matrix.Accumulate({L"TravelTime", L"Slow", L"Minutes"});
      ASSERT_OK(matrix->put_TimeOfDayUsage(TimeOfDayUsage::kStartTime));
      ASSERT_OK(matrix->put_TimeOfDay(drive.leave));
      matrix.Add(L"Origins", town.Point('A'));
      matrix.Add(L"Destinations", town.Point('C'));
      ASSERT_OK(matrix.Solve());
      const std::pair<int32_t, int32_t> pair(1, 1);
      EXPECT_NEAR(matrix.LineCosts(L"TravelTime")[pair], travel_time, 1e-6);
      EXPECT_NEAR(matrix.LineCosts(L"Slow")[pair], slow, 1e-6);
      EXPECT_NEAR(matrix.LineCosts(L"Minutes")[pair], 20, 1e-6);
    }
  }
}

TEST_P(MatrixOnBothPaths, AnInnerMatrixArrivesAtEveryDestinationAtTheTimeOfDay) {
  const RushHourTown town;
  const auto owner = Make<RZODCostMatrixSolver>();
  const double arrival = Date(1, 5, 8, 47) + 30.0 / 86400;  // A Monday, 8:47:30.
  constexpr std::string_view kOrigins = "ABDFHI";
  constexpr std::string_view kDestinations = "CGE";
  MatrixAnalysis matrix(town.network.network(), GetParam());
  matrix->SetOwner(owner.get());
  matrix.KeepMatrix(ODCostMatrixType::kFull);
  ASSERT_OK(matrix->put_ImpedanceAttributeName(L"TravelTime"));
  ASSERT_OK(matrix->put_TimeOfDay(arrival));
  matrix->time().usage = TimeOfDayUsage::kEndTime;
  for (const char letter : kOrigins) matrix.AddPlace(L"Origins", town.network, town.network.At(letter));
  for (const char letter : kDestinations) matrix.AddPlace(L"Destinations", town.network, town.network.At(letter));
  ASSERT_OK(matrix.Solve());

  MatrixAnalysis::Costs expected;
  for (int32_t to = 0; to < std::ssize(kDestinations); ++to) {
    const std::map<char, double> minutes = MinutesToArriveBy(town.links, kDestinations[to], 8 * 60 + 47.5);
    for (int32_t from = 0; from < std::ssize(kOrigins); ++from)
      expected[{from + 1, to + 1}] = minutes.at(kOrigins[from]);
  }
  ExpectSameCosts(matrix.MatrixCosts(), expected);

  // A matrix of its own takes an end time no more at its solve than at its setting.
  matrix->SetOwner(nullptr);
  const Outcome refused = OutcomeOf([&] { return matrix.Solve(); });
  EXPECT_EQ(refused.code, od_error::kEndTimeNotSupported);
  EXPECT_EQ(refused.description, "The OD cost matrix solver does not support using the TimeOfDay as an end time.");
}

}  // namespace
}  // namespace kovu::test
