#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "travexor/search/location_index_table.h"
#include "travexor/search/rows/hybrid_row_table.h"

namespace kovu {

/// Whether an origin's row may already hold some of the destinations whose costs are added to it.
enum class RowOverlap { kNone, kPossible };

/// A cost matrix: its origins and destinations, and for each pair that was reached one value per attribute.
///
/// Set it up, add locations, store rows, read. Locations may still be added later. An index out of range throws
/// std::out_of_range, and use before Setup std::logic_error. It has no lock, and even GetRow must not run twice at
/// once.
class HybridRows {
 public:
  /// Drops all rows. The first attribute ranks the destinations; `no_value` stands for a pair that was not reached.
  void Setup(std::vector<std::wstring> attribute_names, double no_value);
  bool IsSetUp() const { return m_hybrid_rows != nullptr; }
  const std::vector<std::wstring>& AttributeNames() const { return attribute_names_; }
  uint32_t RankingAttributeIndex() const { return ranking_attribute_index_; }
  double NoValue() const { return no_value_; }

  /// From now on each added location gets an index of its own, and none can be looked up.
  void SetAllowDuplicateLocations(bool allow) { allow_duplicate_locations_ = allow; }
  uint32_t AddOriginIndex(const LocationKey& key) { return origins_.Add(key, allow_duplicate_locations_); }
  uint32_t AddDestinationIndex(const LocationKey& key) { return destinations_.Add(key, allow_duplicate_locations_); }

  /// -1 for a location that is not in the matrix. LocationKey::Of makes the key of a location object.
  int32_t GetOriginIndex(const LocationKey& key) const { return FindLocation(key, origins_); }
  int32_t GetDestinationIndex(const LocationKey& key) const { return FindLocation(key, destinations_); }
  uint32_t GetOriginCount() const { return origins_.size(); }
  uint32_t GetDestinationCount() const { return destinations_.size(); }
  const LocationIndexTable& Origins() const { return origins_; }
  const LocationIndexTable& Destinations() const { return destinations_; }

  /// Adds to an origin's row, replacing what it holds for these destinations.
  void SetOriginCosts(uint32_t origin, std::span<const uint32_t> destinations, const CostLists& costs,
                      RowOverlap overlap);

  std::optional<double> GetCost(uint32_t origin, uint32_t destination, uint32_t attribute) const;
  uint32_t GetRowSize(uint32_t origin) const;
  /// The least value of an attribute in the row; infinite when it is empty.
  double GetRowMinimum(uint32_t origin, uint32_t attribute) const;
  /// By ascending value of the ranking attribute, then by index.
  void GetRow(uint32_t origin, std::vector<uint32_t>& destinations, CostLists& costs) const;
  /// These two answer in the row's own order, which is none in particular.
  void GetRowUnsorted(uint32_t origin, std::vector<uint32_t>& destinations, CostLists& costs) const;
  void GetRowDestinations(uint32_t origin, std::vector<uint32_t>& destinations) const;

  /// Origins become destinations, and the other way round.
  void Transpose();
  /// Drops the locations and rows, and keeps the set-up.
  void Clear();

 protected:
  uint32_t ranking_attribute_index_ = 0;

 private:
  int32_t FindLocation(const LocationKey& key, const LocationIndexTable& table) const {
    return allow_duplicate_locations_ ? -1 : table.Find(key);
  }
  HybridRowTable& RowTable() const;
  void CheckOrigin(uint32_t origin) const;
  void CheckAttribute(uint32_t attribute) const;
  const Detail::Row* RowOf(uint32_t origin) const;
  void CopyCosts(uint32_t origin, std::span<const uint32_t> destinations, CostLists& costs) const;

  LocationIndexTable origins_;
  LocationIndexTable destinations_;
  std::vector<std::wstring> attribute_names_;
  double no_value_ = std::numeric_limits<double>::infinity();
  bool allow_duplicate_locations_ = false;
  std::unique_ptr<HybridRowTable> m_hybrid_rows;
};

}  // namespace kovu
