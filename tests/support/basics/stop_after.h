#pragma once

#include <atomic>

#include "platform/framework/track_cancel.h"

namespace kovu::test {

/// Answers that the work may go on a given number of times, and counts how often it was asked.
class StopAfter final : public TrackCancel {
 public:
  explicit StopAfter(int answers) : answers_(answers) {}
  bool Continue() override { return ++polls_ <= answers_; }
  int polls() const { return polls_; }

 private:
  int answers_;
  std::atomic<int> polls_ = 0;
};

}  // namespace kovu::test
