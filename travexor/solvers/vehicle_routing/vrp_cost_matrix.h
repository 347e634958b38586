#pragma once

#include <optional>
#include <vector>

#include "travexor/search/od_cost_matrix_result.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_session.h"
#include "travexor/vrp/model/impedance_calc.h"

namespace kovu::vrp {

/// The travel times and distances between every pair of located depots and orders, from one cost-matrix solve with a
/// context of its own on the same network, settings, barriers and time of day. The node of a place is its position in
/// the list handed to the constructor; the costs of all pairs are copied out of the matrix at once, so that the engine
/// looks them up in a plain array.
class InternalCostMatrix final : public VRP::Impedance_calc {
 public:
  /// `places` are rows of the classes named beside them; a place that no path reaches keeps infinite costs.
  struct Place {
    std::wstring_view class_name;
    LocationRecord record;
  };

  /// Times are converted by `time_factor` into engine units, distances by `distance_factor` into meters.
  InternalCostMatrix(SolveSession& session, const std::vector<Place>& places, double time_factor,
                     double distance_factor);

  bool is_plain() const override { return true; }
  bool is_same(const Impedance_calc& other) const override { return this == &other; }
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override {
    return costs_[static_cast<size_t>(from) * count_ + static_cast<size_t>(to)];
  }

  int32_t node_count() const { return static_cast<int32_t>(count_); }
  /// What the matrix's solve took and said: its first plain message and its performance metrics, if any.
  double seconds() const { return seconds_; }
  const std::wstring& general_message() const { return general_message_; }
  const std::wstring& performance_metrics() const { return performance_metrics_; }
  bool has_distance() const { return has_distance_; }
  /// Whether any other place reaches the node or is reached from it.
  bool IsConnected(int32_t node) const;

 private:
  void Solve(SolveSession& session, const std::vector<Place>& places, double time_factor, double distance_factor);

  size_t count_ = 0;
  bool has_distance_ = false;
  double seconds_ = 0;
  std::wstring general_message_;
  std::wstring performance_metrics_;
  std::vector<VRP::Impedance> costs_;
};

/// A route's view of the matrix: each leg between two places takes a fixed delay more.
class DelayedImpedance final : public VRP::Impedance_calc {
 public:
  DelayedImpedance(const InternalCostMatrix& matrix, double delay) : matrix_(matrix), delay_(delay) {}

  bool is_plain() const override { return delay_ == 0; }
  bool is_same(const Impedance_calc& other) const override;
  VRP::Impedance get_impedance(int32_t from, int32_t to) const override;
  double delay() const { return delay_; }

 private:
  const InternalCostMatrix& matrix_;
  double delay_;
};

}  // namespace kovu::vrp
