/*
 * Creates the Search_space that a search object owns and reads its metrics.
 */
#include "engines/search/graph_search.h"

#include "engines/search/search_space.h"

namespace kovu::rz {

Graph_search::Graph_search(tn::View view, int32_t impedance_id, Cancel cancel, Huge_pages huge_pages)
    : space_(std::make_unique<Search_space>(std::move(view), impedance_id, cancel, huge_pages)) {}

// Defined here because `unique_ptr` can delete only a complete type.
Graph_search::~Graph_search() = default;

const Metrics& Graph_search::metrics() const { return space_->metrics; }

}  // namespace kovu::rz
