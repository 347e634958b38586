#pragma once

#include <cmath>
#include <optional>
#include <vector>

#include "travexor/vrp/model/tolerance.h"

namespace VRP::General {

/// One window of a stop in shifted time: less the travel and service that come before the stop.
struct Window_part {
  double lo = kInfinity;    ///< Service begins no earlier.
  double soft = kInfinity;  ///< Beginning later is a violation.
  double hard = kInfinity;  ///< Beginning later is infeasible.
};

/// The windows that a stop can still use. The first of two cannot be exceeded.
struct Window_record {
  int part_count;
  double offset;  ///< What was subtracted.
  Window_part first{};
  Window_part second{};
};

inline bool nearly_equal(double a, double b) { return std::isfinite(a - b) && CompareWithTolerance(a, b) == 0; }

/// The waiting and the violation of the rest of a route, as piecewise linear functions of its start in shifted time.
/// It is built from the end depot backwards.
class Start_cost_function {
 public:
  /// The function at `x`. As a breakpoint it also stands for the piece between the breakpoint below and `x`.
  struct Cost_node {
    Cost_node at(double lower_x) const {
      Cost_node node = *this;
      node.x = lower_x;
      node.violation -= slope * (x - lower_x);
      if (waiting) node.wait += x - lower_x;
      return node;
    }

    double x;
    double violation = 0;
    double wait = 0;
    int late_count = 0;
    int slope = 0;         ///< Of the violation.
    bool waiting = false;  ///< Starting earlier adds as much waiting. Otherwise there is none.
  };

  struct Limits {
    double earliest_start;
    double latest_start;
    double latest_wait_free_start;  ///< Start plus waiting may not exceed it.
    double most_wait;
  };

  void clear() { nodes_.clear(); }

  /// Adds the stop before those already merged; false if no start is left.
  bool merge(const Window_record& record);

  /// The last start that keeps every hard end.
  double latest_start() const { return nodes_.empty() || !bounded_ ? kInfinity : nodes_.back().x; }

  /// The start of least wait + weight * violation, the earliest of equals. The function must have a window.
  std::optional<Cost_node> best_start(const Limits& limits, double weight) const;

 private:
  size_t piece_of(double x) const;
  size_t breakpoint_at(double x);
  Cost_node beyond_last(double x) const;
  void make_waiting(size_t index);
  void cut_at(double hard_end);
  void add_lateness_after(double soft_end);
  bool skip_gap(double gap_start, double gap_end);
  void wait_until(double opening);
  std::optional<Cost_node> best_in_piece(size_t index, const Limits& limits, double weight) const;

  std::vector<Cost_node> nodes_;  ///< Ascending. The first piece has no lower end, and is waiting.
  bool bounded_ = false;          ///< No start beyond the last breakpoint is feasible.
  int end_slope_ = 0;             ///< Of the violation beyond the last breakpoint.
};

}  // namespace VRP::General
