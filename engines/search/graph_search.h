#pragma once

#include <memory>

#include "engines/search/cancel.h"
#include "engines/search/lazy_pages.h"
#include "engines/search/metrics.h"
#include "engines/search/view.h"

namespace kovu::rz {

struct Search_space;

/// What the searches have in common. A search object serves one thread, one view and one impedance; keep it for further
/// runs, which reuse its memory and the costs it has looked up. Answers are exact, and failures are Err.
class Graph_search {
 public:
  using Metrics = rz::Metrics;

  Graph_search(tn::View view, int32_t impedance_id, Cancel cancel = {}, Huge_pages huge_pages = Huge_pages::at_once);
  ~Graph_search();

  const Metrics& metrics() const;

 protected:
  Search_space& space() { return *space_; }

 private:
  std::unique_ptr<Search_space> space_;
};

}  // namespace kovu::rz
