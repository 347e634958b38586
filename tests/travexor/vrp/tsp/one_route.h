#pragma once

#include <cmath>
#include <memory_resource>
#include <numeric>
#include <random>
#include <vector>

#include "travexor/vrp/model/problem.h"
#include "travexor/vrp/tsp/sequencing_context.h"

namespace VRP::General {

/// A problem with one route and a table of travel times, which are also the distances. The route starts and ends at
/// node 0; every other node has one order, whose ID is the node.
class One_route final : public Impedance_calc {
 public:
  explicit One_route(int order_count) : times(order_count + 1, std::vector<double>(order_count + 1)) {
    start.node = end.node = 0;
    route.start_depot = &start;
    route.end_depot = &end;
    for (int node = 1; node <= order_count; ++node) add_order(node);
  }

  /// Straight lines between points; the first is the depot.
  explicit One_route(const std::vector<Point>& points) : One_route(static_cast<int>(points.size()) - 1) {
    for (size_t a = 0; a < points.size(); ++a) {
      if (a > 0) order(a).location = points[a];
      for (size_t b = 0; b < points.size(); ++b) {
        times[a][b] = std::hypot(points[a].x - points[b].x, points[a].y - points[b].y);
      }
    }
  }

  /// Whole numbers, different in the two directions.
  void randomize_times(std::mt19937& random, int longest) {
    for (size_t a = 0; a < times.size(); ++a) {
      for (size_t b = 0; b < times.size(); ++b) times[a][b] = a == b ? 0 : 1 + random() % longest;
    }
  }

  Order& add_order(int32_t node) {
    Order& added = *problem.add_order(static_cast<int32_t>(orders.size()) + 1);
    added.node = node;
    orders.push_back(&added);
    return added;
  }
  Order& order(int32_t id) { return *problem.find_order(id); }

  std::vector<int32_t> order_nodes() const {
    std::vector<int32_t> nodes;
    for (const Order* order : orders) nodes.push_back(order->node);
    return nodes;
  }
  Sequencing_context context() const { return {route, settings, static_cast<int32_t>(times.size()) - 1}; }

  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return this == &other; }
  Impedance get_impedance(int32_t from, int32_t to) const override {
    return {Duration{times.at(from).at(to)}, Distance{times.at(from).at(to)}};
  }

  std::vector<std::vector<double>> times;
  Engine_settings settings;
  Problem problem{std::pmr::get_default_resource(), true, 0};
  Depot& start = *problem.add_depot(0);
  Depot& end = *problem.add_depot(1);
  Route& route = *problem.add_route(0, *this);
  std::vector<const Order*> orders;
};

inline std::vector<Point> random_points(std::mt19937& random, int count) {
  std::uniform_real_distribution<double> coordinate(0, 100);
  std::vector<Point> points;
  while (count-- > 0) points.push_back({coordinate(random), coordinate(random)});
  return points;
}

}  // namespace VRP::General
