#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

using Neighbor_span = std::span<Order_record* const>;

/// For every order a fixed set of others, kept sorted by where they are now: the unassigned first, then by route and
/// position. So an order's neighbours in one route are a contiguous run.
class Neighbor_lists {
 public:
  explicit Neighbor_lists(size_t order_count) : lists_(order_count), dependants_(order_count) {}

  /// Once per order.
  void set(Order_record& owner, std::vector<Order_record*> neighbors);
  /// Sorts again the lists that hold one of the orders.
  void update(Neighbor_span moved);

  Neighbor_span of(const Order_record& owner) const { return lists_[owner.index()]; }
  Neighbor_span in_route(const Order_record& owner, int route_index) const;
  /// The orders whose lists hold this one.
  Neighbor_span dependants(const Order_record& order) const { return dependants_[order.index()]; }

 private:
  std::vector<std::vector<Order_record*>> lists_;
  std::vector<std::vector<Order_record*>> dependants_;
};

/// `kNone` for an unassigned order.
inline int route_index(const Order_record& order) { return order.route ? order.route->index() : kNone; }

/// Names the orders next to which the moves between routes try an order.
class Neighbor_filter {
 public:
  virtual ~Neighbor_filter() = default;

  /// The orders that may come before this one, and those that may come after it.
  virtual Neighbor_span neighbors(const Order_record& order) const = 0;
  virtual Neighbor_span second_neighbors(const Order_record& order) const = 0;
  /// The same within one route, by position.
  virtual Neighbor_span neighbors(const Order_record& order, const Route_record& route) const = 0;
  virtual Neighbor_span second_neighbors(const Order_record& order, const Route_record& route) const = 0;

  /// After a move.
  virtual void update(Neighbor_span moved) = 0;
};

/// Neighbours by travel time: the `count` nearest in each direction, and all others within `time_threshold`.
class Impedance_filter final : public Neighbor_filter {
 public:
  Impedance_filter(const Folder& folder, Neighbor_span orders, int count, double time_threshold);

  Neighbor_span neighbors(const Order_record& order) const override { return predecessors_.of(order); }
  Neighbor_span second_neighbors(const Order_record& order) const override { return successors_.of(order); }
  Neighbor_span neighbors(const Order_record& order, const Route_record& route) const override {
    return predecessors_.in_route(order, route.index());
  }
  Neighbor_span second_neighbors(const Order_record& order, const Route_record& route) const override {
    return successors_.in_route(order, route.index());
  }
  void update(Neighbor_span moved) override;

 private:
  Neighbor_lists predecessors_;
  Neighbor_lists successors_;
};

}  // namespace VRP::General
