#pragma once

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/framework/files.h"
#include "platform/network/network_dataset.h"

namespace kovu::test {

/// One of the "Places", which lies exactly on a street.
struct RealPlace {
  std::wstring name;
  Ref<Geometry> point;
  int64_t street_oid;
  double position;
};

/// A built copy of "liechtenstein" or "moscow" from the test data, in a temporary folder. Begin the test with
/// SKIP_WITHOUT_TEST_DATA().
class RealStreets {
 public:
  /// With `indexed_modes`, the build also writes a route index for those travel modes.
  explicit RealStreets(std::string_view name, std::span<const std::string> indexed_modes = {});

  /// "name.lms", in which the network is "main/Streets_ND".
  const std::filesystem::path& database() const { return database_; }
  const Ref<NetworkDataset>& network() const { return network_; }
  NetworkDataset* operator->() const { return network_; }

  /// P1, P2, ...
  std::vector<RealPlace> Places() const { return LocatePlaces(*network_); }

  /// Creates and builds the network of a database that holds one of the GeoPackages.
  static Ref<NetworkDataset> CreateNetwork(const std::filesystem::path& database,
                                           const std::filesystem::path& template_file);
  static std::vector<RealPlace> LocatePlaces(const NetworkDataset& network);

 private:
  TemporaryFolder folder_;
  std::filesystem::path database_;
  Ref<NetworkDataset> network_;
};

/// The least costs between the places of one of the test networks, "new-york" included.
class KnownCosts {
 public:
  explicit KnownCosts(std::string_view name);

  /// Nothing when there is no route.
  std::optional<double> Between(const std::wstring& travel_mode, const std::wstring& origin,
                                const std::wstring& destination) const;

  static double Tolerance(double cost) { return 1e-5 * std::abs(cost) + 1e-5; }

 private:
  std::map<std::tuple<std::wstring, std::wstring, std::wstring>, double> costs_;
};

}  // namespace kovu::test
