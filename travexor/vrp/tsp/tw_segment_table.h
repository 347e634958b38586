#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/tsp/sequencing_context.h"
#include "travexor/vrp/tsp/tw_segment.h"

namespace VRP::General {

/// Visits in order, the start depot first and the end depot last.
using Tw_sequence = std::vector<const Tw_visit*>;

struct Tw_entry {
  const Tw_visit* visit;
  Impedance leg;  ///< From the entry before.
};

/// A run of consecutive entries with its summary. It points into the table that it came from.
struct Tw_run {
  const Tw_visit& front() const { return *entries.front().visit; }
  const Tw_visit& back() const { return *entries.back().visit; }

  const Tw_segment* summary = nullptr;
  std::span<const Tw_entry> entries;
};

/// The summary of every run of a sequence, so that a rearrangement is judged by joining a few of them.
class Tw_segment_table {
 public:
  void build(const Sequencing_context& context, std::span<const Tw_visit* const> sequence);

  /// Positions first..last, both included.
  Tw_run segment(int first, int last) const {
    const size_t row = (2 * entries_.size() - first + 1) * first / 2;
    return {&summaries_[row + (last - first)], std::span(entries_).subspan(first, last - first + 1)};
  }
  Tw_run from(int first) const { return segment(first, static_cast<int>(entries_.size()) - 1); }

 private:
  std::vector<Tw_entry> entries_;
  std::vector<Tw_segment> summaries_;  ///< A triangle, row by row.
};

}  // namespace VRP::General
