// The route index on New York: the searches that classic routes and matrices make over it, beside the classic search
// without it, and that both find the same costs.

#include <fmt/core.h>

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/network/route_index/index_costs.h"
#include "platform/network/route_index/location.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/routeindex/od_search.h"
#include "travexor/routeindex/point_to_point_search.h"
#include "travexor/routeindex/route_index_files.h"
#include "travexor/search/hybrid_rows.h"
#include "travexor/search/multi_astar_search.h"

namespace kovu::bench {
namespace {

// Builds New York with an index for one travel mode, then answers the same questions through the
// index and through the classic A* search. RouteIndexBench keeps the network, the index and the
// cost objects as members, and its steps must run in the order Run gives them: open, prepare, pick
// junctions, compare. Both searches work from one list of random junctions, held in two
// numberings. Differing costs add up to the fault count, which decides the exit code.
constexpr std::wstring_view kMode = L"Driving Time";
constexpr size_t kRoutes = 200;
constexpr size_t kSide = 1000;
constexpr size_t kClassicRows = 10;

/// New York's template with the mode indexed.
std::filesystem::path IndexedTemplate() {
  std::string text = ReadFile(NewYorkTemplate());
  const std::string opening = "<TravelMode name=\"" + ToUtf8(kMode) + "\"";
  // The text searched for ends with the quote after the name, so the new attribute lands right
  // behind it. This needs name to be the first attribute of the element in the template.
  text.insert(text.find(opening) + opening.size(), " routeIndex=\"true\"");
  const std::filesystem::path file = NewYorkFile().parent_path() / "new-york-indexed.xml";
  WriteFile(file, text);
  return file;
}

// Either limit stands for "no path", and two such costs are equal whatever their values; one
// without the other is a difference. Real costs may differ by a hundred-thousandth of b, but by no
// less than 0.00001: for b = 600 the allowance is 0.006, for b = 0.2 it is 0.00001.
bool SameCost(double a, double b) {
  if (a >= kNoCost || b >= kNoCost || a >= RouteIndex::kImpassable || b >= RouteIndex::kImpassable) {
    return (a >= kNoCost || a >= RouteIndex::kImpassable) == (b >= kNoCost || b >= RouteIndex::kImpassable);
  }
  return std::abs(a - b) <= 1e-5 * std::max(1.0, b);
}

class RouteIndexBench {
 public:
  int Run() {
    Ref<NetworkDataset> network;
    const double build_seconds =
        Seconds([&] { network = test::RealStreets::CreateNetwork(NewYorkCopy("route_index"), IndexedTemplate()); });
    ReportSweeps("route index: building New York with the hierarchy and the index", build_seconds, 400);
    // Set before any other step, as all of them except the Liechtenstein comparison reach the
    // network through this member.
    network_ = network;
    const double open_seconds = Seconds([&] { OpenIndexFiles(index_, *network_); });
    Report("route index: opening New York's", 1000 * open_seconds, "ms", 50);
    CompareOpeningWithSmallNetwork(open_seconds);
    PrepareSearches();
    PickJunctions();
    Routes();
    Matrix();
    return faults_;
  }

 private:
  static void OpenIndexFiles(RouteIndex::RouteIndexFiles& index, const NetworkDataset& network) {
    std::vector<std::wstring> messages;
    if (!RouteIndex::OpenRouteIndexFiles(index, GetRouteIndexBasePath(network), messages)) {
      throw std::runtime_error("The route index does not open.");
    }
  }

  /// The files are mapped, not read, so opening should cost the same on a small network as on New York.
  void CompareOpeningWithSmallNetwork(double new_york_seconds) {
    // Built before the clock starts, so just the opening of its index files is compared.
    const test::RealStreets small("liechtenstein", std::vector<std::string>{ToUtf8(kMode)});
    RouteIndex::RouteIndexFiles index;
    const double seconds = Seconds([&] { OpenIndexFiles(index, *small.network()); });
    Report("route index: opening Liechtenstein's", 1000 * seconds, "ms", 50);
    Report("route index: opening New York's, as a multiple of Liechtenstein's", new_york_seconds / seconds, "times", 3);
  }

  void PrepareSearches() {
    const TravelModeSettings& mode = *network_->schema().FindTravelMode(kMode);
    // An object of its own, so that the mode's parameters are not set on the values the network
    // shares.
    values_ = std::make_unique<AttributeValues>(*network_->SharedValues());
    values_->SetParameterValues(mode.parameter_values);
    // Takes the first indexed mode to be kMode; if the template indexed another one before it, the
    // costs would be built from mismatched parts.
    const RouteIndex::IndexedTravelMode& indexed = index_.travel_modes().front();
    std::vector<int32_t> attributes;
    for (const uint64_t id : indexed.attributeIds) attributes.push_back(static_cast<int32_t>(id));
    for (const uint64_t id : indexed.weightIds) weights_.push_back(static_cast<uint32_t>(id));
    costs_ = std::make_unique<route_index::ModeCosts>(*values_, mode, attributes);
    // The weights must be complete by now, as the helper and the barrier table are both built from
    // them.
    helper_ = std::make_unique<RouteIndex::RouteIndexNetworkHelper>(index_.id_map(), *costs_, weights_, nullptr);
    table_ = std::make_unique<RouteIndex::RouteIndexBarrierTable>(weights_);
  }

  // Entry i of places_ and of locations_ is the same junction, once under the index's number and
  // once under the network's. The comparisons rely on the two lists staying in step.
  void PickJunctions() {
    std::mt19937 random(3);
    std::uniform_int_distribution<ElementId> any(1, network_->ElementCount(ElementType::kJunction));
    for (size_t i = 0; i < kSide; ++i) {
      const ElementId junction = any(random);
      places_.push_back({{index_.id_map().IndexJunction(static_cast<uint32_t>(junction)), RouteIndex::kJunction, 0}});
      locations_.push_back(
          {.LocationID = static_cast<uint32_t>(i), .ElementType = ElementType::kJunction, .EID = junction});
    }
  }

  MultiAStarSearch ClassicSearch() {
    // Held in a member because the returned search is built on it and outlives this function. The
    // next call replaces it, so a search from an earlier call should be finished with by then.
    star_ = network_->CreateForwardStar();
    star_->AddRestriction(network_->schema().Attribute(L"Oneway").id);
    return MultiAStarSearch(*star_, {.AttributeIDs = {network_->schema().Attribute(L"Minutes").id}}, {});
  }

  void Routes() {
    const RouteIndex::RouteIndexBarrierView view(index_, *table_, *helper_, places_, places_);
    RouteIndex::RouteIndexSearchSpace search(view, index_.id_map());
    std::vector<double> indexed(kRoutes);
    std::vector<uint32_t> path;
    size_t edges = 0;
    const double index_seconds = Seconds([&] {
      for (size_t i = 0; i < kRoutes; ++i) {
        // Route i runs from place i to place i + 1, so 200 routes use the first 201 of the 1,000
        // places. Passing path makes the query unpack its edges, which is therefore part of the
        // time.
        indexed[i] = search.Query(places_[i], places_[i + 1], weights_.front(), &path).value;
        edges += path.size();
      }
    });
    // The mean number of edges is a whole-number division and so rounded down.
    ReportSweeps(fmt::format("route index: a classic route through the index, its {} edges unpacked", edges / kRoutes),
                 index_seconds / kRoutes, 0.01);

    MultiAStarSearch classic = ClassicSearch();
    std::vector<double> plain(kRoutes);
    const double classic_seconds = Seconds([&] {
      for (size_t i = 0; i < kRoutes; ++i) {
        // One-element spans make this a single pair per solve, read back as pair (0, 0). Pair
        // paths are kept so that the classic search also has a route to show for its time.
        classic.Solve({.origins = {&locations_[i], 1}, .destinations = {&locations_[i + 1], 1}, .KeepPairPaths = true});
        plain[i] = classic.PairCost(0, 0).value;
      }
    });
    ReportSweeps("route index: the same by the classic search without it", classic_seconds / kRoutes);
    int different = 0;
    for (size_t i = 0; i < kRoutes; ++i) different += !SameCost(indexed[i], plain[i]);
    Expect("route index: routes whose cost differs from the classic search's", different);
  }

  void Matrix() {
    const RouteIndex::RouteIndexBarrierView view(index_, *table_, *helper_, places_, places_);
    std::vector<RouteIndex::ODSearchLocation> origins;
    std::vector<RouteIndex::ODSearchLocation> destinations;
    for (const RouteIndex::IndexLocation& place : places_) {
      origins.push_back({.targetCount = static_cast<uint32_t>(kSide), .positions = place});
      destinations.push_back({.positions = place});
    }
    // One matrix, for the one weight searched, with origins as rows and destinations as columns.
    RouteIndex::CostMatrixSet matrices(1, RouteIndex::CostMatrix(kSide, kSide));
    const uint32_t weights[] = {weights_.front()};
    const double index_seconds = Seconds([&] {
      RouteIndex::RouteIndexODSearch(view, index_.id_map())
          .Run(origins, destinations, weights, matrices, ImpedanceUnits{});
    });
    ReportSweeps("route index: a classic 1,000 x 1,000 matrix through the index", index_seconds, 15);

    MultiAStarSearch classic = ClassicSearch();
    HybridRows rows;
    rows.Setup({L"Minutes"}, -1);
    RowIndex origin_rows;
    RowIndex destination_rows;
    for (int32_t i = 0; i < static_cast<int32_t>(kSide); ++i) {
      // Just the first ten origins get rows, matching the origins passed to Solve, while all 1,000
      // destinations do. The comparison reads cells by o and d, which relies on rows being
      // numbered in the order they are added.
      if (i < static_cast<int32_t>(kClassicRows)) origin_rows[i] = rows.AddOriginIndex({1, i});
      destination_rows[i] = rows.AddDestinationIndex({1, i});
    }
    const double classic_seconds = Seconds([&] {
      classic.Solve({.origins = std::span(locations_).first(kClassicRows),
                     .destinations = locations_,
                     .ResultRows = &rows,
                     .OriginRowIndex = &origin_rows,
                     .DestinationRowIndex = &destination_rows});
    });
    // Scaled up from the part that was run: 2 s for 10 rows would be shown as 200 s for 1,000.
    ReportSweeps(
        fmt::format("route index: the same by the classic search without it, reckoned from {} rows", kClassicRows),
        classic_seconds * kSide / kClassicRows);
    int different = 0;
    for (size_t o = 0; o < kClassicRows; ++o) {
      for (size_t d = 0; d < kSide; ++d) {
        // A cell without a value counts as "no path", so it matches an index cost that says the
        // same.
        const double plain = rows.GetCost(static_cast<int32_t>(o), static_cast<int32_t>(d), 0).value_or(kNoCost);
        different += !SameCost(matrices[0].At(o, d), plain);
      }
    }
    Expect("route index: matrix cells that differ from the classic search's", different);
  }

  // The one place where faults_ grows; a comparison reported in another way would not reach the
  // exit code.
  void Expect(std::string_view what, int faults) {
    Report(what, faults, "pairs", 0);
    faults_ += faults;
  }

  // Members are destroyed in reverse order, so helper_ goes before costs_, and costs_ before
  // values_, the objects they were built from. Keep this order when adding members.
  Ref<NetworkDataset> network_;
  RouteIndex::RouteIndexFiles index_;
  std::unique_ptr<AttributeValues> values_;
  std::vector<uint32_t> weights_;
  std::unique_ptr<route_index::ModeCosts> costs_;
  std::unique_ptr<RouteIndex::RouteIndexNetworkHelper> helper_;
  std::unique_ptr<RouteIndex::RouteIndexBarrierTable> table_;
  std::vector<RouteIndex::IndexLocation> places_;
  std::vector<SearchLocation> locations_;
  Ref<ForwardStar> star_;
  int faults_ = 0;
};

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::RouteIndexBench().Run() == 0 ? 0 : 1; }
