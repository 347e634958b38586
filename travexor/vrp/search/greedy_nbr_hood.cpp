/*
 * Builds move categories from their ids and lets them compete for one best move. Each search step
 * hands the same Best_move to the categories in turn, so what one finds is the mark that the next
 * has to beat. The result only describes a change; commit_move of the base class carries it out.
 */
#include "travexor/vrp/search/greedy_nbr_hood.h"

#include <utility>

#include "travexor/vrp/search/exchange.h"
#include "travexor/vrp/search/single_intra.h"
#include "travexor/vrp/search/transfer.h"
#include "travexor/vrp/search/two_opt.h"

namespace VRP::General {
namespace {

std::unique_ptr<Move_category> create_move_category(Move_category_id id, const Neighborhood& neighborhood,
                                                    const Search_heuristic& search) {
  // The scopes let one class serve three ids each: Transfer and Exchange search between routes,
  // from the pool, or both in one pass.
  constexpr Move_scope kRoutes{.between_routes = true, .from_pool = false};
  constexpr Move_scope kPool{.between_routes = false, .from_pool = true};
  constexpr Move_scope kBoth{.between_routes = true, .from_pool = true};
  switch (id) {
    case Move_category_id::kSingleIntra:
      return std::make_unique<Single_intra>(neighborhood, search);
    case Move_category_id::kTwoOpt:
      return std::make_unique<Two_opt>(neighborhood, search);
    case Move_category_id::kTransferBetweenRoutes:
      return std::make_unique<Transfer>(neighborhood, search, kRoutes);
    case Move_category_id::kExchangeBetweenRoutes:
      return std::make_unique<Exchange>(neighborhood, search, kRoutes);
    case Move_category_id::kTransferFromPool:
      return std::make_unique<Transfer>(neighborhood, search, kPool);
    case Move_category_id::kExchangeWithPool:
      return std::make_unique<Exchange>(neighborhood, search, kPool);
    case Move_category_id::kTransfer:
      return std::make_unique<Transfer>(neighborhood, search, kBoth);
    case Move_category_id::kExchange:
      return std::make_unique<Exchange>(neighborhood, search, kBoth);
  }
  return nullptr;
}

}  // namespace

Greedy_nbr_hood::Greedy_nbr_hood(Folder& folder, std::span<Route_record* const> routes,
                                 std::span<const Move_category_id> categories, const Search_heuristic& search,
                                 const Neighbor_limits& limits)
    : Neighborhood(folder, routes, limits) {
  // The categories keep a reference to this object, whose base is already complete here, so its
  // routes and filter are ready.
  for (const Move_category_id id : categories) categories_.push_back(create_move_category(id, *this, search));
}

std::optional<Move> Greedy_nbr_hood::find_best_move(bool improving_only) {
  // With improving_only the current solution is the mark; otherwise the worst objective is, so a
  // move that worsens the solution can also be returned.
  Best_move best{improving_only ? folder().solution_objective() : Solution_objective::worst()};
  for (const auto& category : categories_) {
    category->find_moves(improving_only, best);
    // An interrupted category may have looked at only some of its moves, so even a move already
    // found is dropped.
    if (folder().is_interrupted()) return std::nullopt;
  }
  return std::move(best.move);
}

void Greedy_nbr_hood::on_tabu_expired(int label) {
  for (const auto& category : categories_) category->on_tabu_expired(label);
}

}  // namespace VRP::General
