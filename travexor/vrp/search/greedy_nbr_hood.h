#pragma once

#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "travexor/vrp/search/move_category.h"
#include "travexor/vrp/search/neighborhood.h"

namespace VRP::General {

/// A neighbourhood that offers the best move of all its categories.
class Greedy_nbr_hood final : public Neighborhood {
 public:
  Greedy_nbr_hood(Folder& folder, std::span<Route_record* const> routes, std::span<const Move_category_id> categories,
                  const Search_heuristic& search, const Neighbor_limits& limits = {});

  /// The best move that the search admits; of equal ones, the first found. Nothing once the folder is interrupted.
  std::optional<Move> find_best_move(bool improving_only);

  void on_tabu_expired(int label);

 private:
  std::vector<std::unique_ptr<Move_category>> categories_;
};

}  // namespace VRP::General
