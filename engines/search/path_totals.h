#pragma once

#include <span>
#include <vector>

#include "engines/search/target_search.h"

namespace kovu::rz {

/// Adds up further cost attributes along the paths of a search tree. What paths have in common is added up once.
class Path_totals {
 public:
  Path_totals(const Search_tree& tree, std::span<const int32_t> attribute_ids);

  /// To be called after each search.
  void reset();
  /// One total for each attribute, at an arrival from a settled label, also while the search goes on. Good until the
  /// next call.
  std::span<const double> at(const Arrival& arrival);

 private:
  struct Attribute {
    int32_t id;
    /// Not 0 when its values depend on the time of the search.
    double days_per_unit;
  };

  void add_up_to(Label_index index);
  void add_step(Label_index from, Arc arc, Stretch stretch);

  const Search_tree& tree_;
  std::vector<Attribute> attributes_;
  /// The impedance keeps the clock when it depends on time itself; otherwise each attribute keeps its own.
  double days_per_impedance_ = 0;

  /// By label: where its totals lie in known_, or kNoIndex.
  std::vector<uint32_t> place_;
  std::vector<double> known_;
  std::vector<Label_index> unknown_;
  std::vector<double> totals_;
};

}  // namespace kovu::rz
