/*
 * Checks indexes and sizes for the cost matrix and leaves the values to the row table. Setup has
 * to create that table first, and RowTable throws without it. GetCost and CopyCosts use the
 * pointer directly because such a check has gone before. Cost lists run by attribute, then by
 * position in the destination list, both going in and coming out.
 */
#include "travexor/search/hybrid_rows.h"

#include <algorithm>
#include <stdexcept>

namespace kovu {

// The check comes before any change, so a refused call leaves the old matrix as it was. The
// locations stay in either case.
void HybridRows::Setup(std::vector<std::wstring> attribute_names, double no_value) {
  if (attribute_names.empty()) throw std::invalid_argument("ranking_attribute_index");
  m_hybrid_rows = std::make_unique<HybridRowTable>(static_cast<uint32_t>(attribute_names.size()));
  attribute_names_ = std::move(attribute_names);
  ranking_attribute_index_ = 0;
  no_value_ = no_value;
}

void HybridRows::SetOriginCosts(uint32_t origin, std::span<const uint32_t> destinations, const CostLists& costs,
                                RowOverlap overlap) {
  CheckOrigin(origin);
  if (std::ranges::any_of(destinations, [&](uint32_t index) { return index >= destinations_.size(); })) {
    throw std::out_of_range("destination_indices");
  }
  HybridRowTable& table = RowTable();
  // One list per attribute, each as long as the destinations. With two attributes and destinations
  // 4 and 7, costs[1][0] is the second attribute at destination 4.
  if (costs.size() != table.attribute_count()) {
    throw std::length_error("costs.size() != m_hybrid_rows->attribute_count()");
  }
  if (std::ranges::any_of(costs, [&](const auto& list) { return list.size() != destinations.size(); })) {
    throw std::length_error("Exists costs[x].size() != destination_indices.size()");
  }
  // Locations may have been added since the last row was stored, so the table is fitted to the
  // present counts before it is written.
  table.EnsureCapacity(origins_.size(), destinations_.size());
  // With kNone the caller promises that the row holds none of these destinations; nothing here
  // checks it.
  table.SetRow(origin, destinations, costs, overlap == RowOverlap::kNone);
}

std::optional<double> HybridRows::GetCost(uint32_t origin, uint32_t destination, uint32_t attribute) const {
  CheckOrigin(origin);
  if (destination >= destinations_.size()) throw std::out_of_range("destination_index");
  CheckAttribute(attribute);
  const double* values = m_hybrid_rows->Find(origin, destination);
  return values ? std::optional(values[attribute]) : std::nullopt;
}

uint32_t HybridRows::GetRowSize(uint32_t origin) const {
  const Detail::Row* row = RowOf(origin);
  return row ? row->size() : 0;
}

double HybridRows::GetRowMinimum(uint32_t origin, uint32_t attribute) const {
  const Detail::Row* row = RowOf(origin);
  // Checked before an empty row is answered, so a bad attribute throws there too.
  CheckAttribute(attribute);
  return row ? row->min_value(attribute) : std::numeric_limits<double>::infinity();
}

void HybridRows::GetRow(uint32_t origin, std::vector<uint32_t>& destinations, CostLists& costs) const {
  CheckOrigin(origin);
  RowTable().RankedDestinations(origin, ranking_attribute_index_, destinations);
  CopyCosts(origin, destinations, costs);
}

void HybridRows::GetRowUnsorted(uint32_t origin, std::vector<uint32_t>& destinations, CostLists& costs) const {
  GetRowDestinations(origin, destinations);
  CopyCosts(origin, destinations, costs);
}

void HybridRows::GetRowDestinations(uint32_t origin, std::vector<uint32_t>& destinations) const {
  const Detail::Row* row = RowOf(origin);
  destinations.clear();
  if (row) row->for_each([&](uint32_t destination, const double*) { destinations.push_back(destination); });
}

void HybridRows::Transpose() {
  // Goes first, so that a throw for want of Setup leaves the location tables unswapped. Indexes
  // carry over: the cost of pair (2, 5) is then found at (5, 2).
  RowTable().Transpose();
  std::swap(origins_, destinations_);
}

void HybridRows::Clear() {
  origins_ = {};
  destinations_ = {};
  if (m_hybrid_rows) m_hybrid_rows->Clear();
}

HybridRowTable& HybridRows::RowTable() const {
  if (!m_hybrid_rows) throw std::logic_error("m_hybrid_rows == nullptr");
  return *m_hybrid_rows;
}

void HybridRows::CheckOrigin(uint32_t origin) const {
  if (origin >= origins_.size()) throw std::out_of_range("origin_index");
}

void HybridRows::CheckAttribute(uint32_t attribute) const {
  if (attribute >= RowTable().attribute_count()) throw std::out_of_range("attribute_index");
}

const Detail::Row* HybridRows::RowOf(uint32_t origin) const {
  CheckOrigin(origin);
  return RowTable().RowOf(origin);
}

void HybridRows::CopyCosts(uint32_t origin, std::span<const uint32_t> destinations, CostLists& costs) const {
  costs.resize(m_hybrid_rows->attribute_count());
  for (std::vector<double>& list : costs) list.resize(destinations.size());
  for (size_t i = 0; i < destinations.size(); ++i) {
    // The callers took these destinations from this same row, so each pair has values. The pointer
    // steps through them, one attribute for each list.
    const double* values = m_hybrid_rows->Find(origin, destinations[i]);
    for (std::vector<double>& list : costs) list[i] = *values++;
  }
}

}  // namespace kovu
