#pragma once

#include <vector>

#include "travexor/vrp/construction/sequenced_candidate_list.h"

namespace VRP::General {

/// Fills the only route in the sequence that the time-window search finds.
class Simple_TSPTW_candidate_list final : public Sequenced_candidate_list {
 public:
  using Sequenced_candidate_list::Sequenced_candidate_list;

 private:
  Status build_sequence(std::vector<Order_record*> orders, std::vector<Order_record*>& sequence) override;
};

}  // namespace VRP::General
