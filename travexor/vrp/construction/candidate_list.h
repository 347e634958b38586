#pragma once

#include "travexor/vrp/model/status.h"

namespace VRP::General {

/// Decides which unassigned order goes next into which route.
class Candidate_list {
 public:
  virtual ~Candidate_list() = default;

  virtual Status initialize() = 0;
  virtual int remaining_count() const = 0;
  /// False when no further order can be placed.
  virtual bool select_candidate() = 0;
  /// Inserts the selected order and brings the list up to date.
  virtual Status insert_selected() = 0;
};

}  // namespace VRP::General
