#pragma once

#include <array>
#include <vector>

#include "travexor/vrp/search/half_exchanges.h"
#include "travexor/vrp/search/move_category.h"

namespace VRP::General {

/// Swaps an order of one route with an order of another route or of the pool. For two sources that did not change,
/// only the few swaps that can have become the best are looked at again.
class Exchange final : public Move_category {
 public:
  Exchange(const Neighborhood& neighborhood, const Search_heuristic& search, Move_scope scope);

  void find_moves(bool improving_only, Best_move& best) override;
  void on_tabu_expired(int label) override;

 private:
  /// A route, or the pool, with the orders that it can give.
  struct Source {
    const Route_record* route;
    int version;
    std::vector<Order_record*> orders;
  };
  /// `first` is routed; `second` may be unassigned.
  struct Swap {
    Order_record* first = nullptr;
    Order_record* second = nullptr;
    Solution_objective objective = Solution_objective::worst();
  };
  struct Pair_cache {
    std::array<int, 2> versions{kNone, kNone};
    Swap best{};       ///< Of the admissible swaps.
    Swap runner_up{};  ///< The best swap of all, when it is tabu.
  };

  std::vector<Source> collect_sources() const;
  bool refresh_matrix(const std::vector<Source>& sources);
  void update_pair(const Source& first, const Source& second, Pair_cache& cache);
  bool update_from_cache(const Source& first, const Source& second, Pair_cache& cache);
  /// Answers whether the swap is now the cache's best.
  bool evaluate_exchange_pair(Order_record& first, Order_record& second, Pair_cache& cache);
  const Change_record& changes_of(const Order_record& first, const Order_record& second);
  Move make_move(const Swap& swap);

  Move_scope scope_;
  std::vector<Half_exchange_row> rows_;  ///< By order index.
  std::vector<bool> was_routed_;         ///< By order index, when the rows were last refreshed.
  std::vector<Pair_cache> pair_caches_;  ///< By first source, then by second source.
  std::vector<Order_record*> released_;  ///< From tabu, since the last search.
  bool renewal_released_ = false;        ///< Or a break. A swap is tabu when it drops a tabu renewal.
  Change_record changes_;
};

}  // namespace VRP::General
