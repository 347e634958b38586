#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "travexor/vrp/construction/candidate.h"
#include "travexor/vrp/construction/candidate_list.h"

namespace VRP::General {

enum class Candidate_kind { kSolomon, kCluster, kDifferential };

/// Chooses the next order afresh after every insertion: by revenue, then by the candidates' criterion.
class Choice_candidate_list final : public Candidate_list {
 public:
  /// In cluster mode the routes in use are filled first, and a new one is seeded far from them.
  Choice_candidate_list(Folder& folder, Candidate_kind kind, bool cluster_mode)
      : folder_(folder), kind_(kind), cluster_mode_(cluster_mode) {}

  Status initialize() override;
  int remaining_count() const override { return static_cast<int>(candidates_.size()); }
  bool select_candidate() override;
  Status insert_selected() override;

 private:
  std::unique_ptr<Candidate> make_candidate(Order_record& order);
  std::vector<Candidate*> richest_eligible(bool used_routes_only) const;
  Candidate* select_seed(const std::vector<Candidate*>& choices) const;
  double seed_distance(const Order_record& order) const;
  void resequence(Route_record& route, int previous_order_count);
  Status refresh_after_insert(const Route_record& route, bool estimates_changed);
  double offer_radius(const Route_record& route) const;

  Folder& folder_;
  Candidate_kind kind_;
  bool cluster_mode_;
  std::optional<Route_estimator> estimator_;
  std::vector<std::unique_ptr<Candidate>> candidates_;
  Candidate* selected_ = nullptr;
};

}  // namespace VRP::General
