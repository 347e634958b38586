#pragma once

#include <vector>

#include "travexor/vrp/search/neighbor_filter.h"

namespace VRP::General {

/// The filter of the local-orders mode. Of all orders of a route, or of the pool, only the one that is drawn most
/// strongly towards another route owns the boundary with it, and only that one has neighbours there.
class Boundary_filter final : public Neighbor_filter {
 public:
  /// An order's list holds the orders at its `count` nearest nodes.
  Boundary_filter(const Folder& folder, std::vector<Order_record*> orders, int count);

  Neighbor_span neighbors(const Order_record& order) const override { return lists_.of(order); }
  Neighbor_span second_neighbors(const Order_record& order) const override { return neighbors(order); }
  Neighbor_span neighbors(const Order_record& order, const Route_record& route) const override;
  Neighbor_span second_neighbors(const Order_record& order, const Route_record& route) const override {
    return neighbors(order, route);
  }
  void update(Neighbor_span moved) override;

 private:
  /// The share of an order's surroundings that another route serves.
  struct Pull {
    int route;
    double weight;
  };
  struct Surroundings {
    std::vector<const Order_record*> near;  ///< At the few nearest nodes.
    double radius = kInfinity;              ///< The distance of the last of those.
    std::vector<Pull> pulls;                ///< The strongest few.
  };
  struct Owner {
    const Order_record* order = nullptr;
    double weight = 0;
  };

  double distance(const Order_record& a, const Order_record& b) const;
  void build_list(Order_record& order, int count);
  void update_order_routes(const Order_record& order);
  void rebuild_owners();
  bool may_own(const Order_record& order, int route) const;
  size_t boundary(const Order_record& order, int route) const;

  const Folder& folder_;
  std::vector<Order_record*> orders_;
  Neighbor_lists lists_;
  std::vector<Surroundings> surroundings_;  ///< By order index.
  std::vector<Owner> owners_;               ///< By `boundary`.
};

}  // namespace VRP::General
