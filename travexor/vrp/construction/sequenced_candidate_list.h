#pragma once

#include <vector>

#include "travexor/vrp/construction/candidate_list.h"
#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// Works out a sequence of all orders once, then fills the routes in that sequence, each order at the end.
class Sequenced_candidate_list : public Candidate_list {
 public:
  explicit Sequenced_candidate_list(Folder& folder) : folder_(folder) {}

  Status initialize() final;
  int remaining_count() const final { return remaining_; }
  bool select_candidate() final;
  Status insert_selected() final;

 protected:
  /// Fills `sequence` from `orders`, which is never empty; a null entry ends a route.
  virtual Status build_sequence(std::vector<Order_record*> orders, std::vector<Order_record*>& sequence) = 0;

  Folder& folder() const { return folder_; }

 private:
  bool place_at_end();
  bool advance_route();

  Folder& folder_;
  std::vector<Order_record*> sequence_;
  size_t cursor_ = 0;
  size_t route_index_ = 0;
  int remaining_ = 0;
  Placement placement_;
};

}  // namespace VRP::General
