/*
 * Moves positions through a route's elements, appends elements and stores their texts. The end is
 * the index one past the last element, and each search stops there, since it tests false. A
 * backward search that runs off the front also lands there, because previous() at index 0 gives
 * the end.
 */
#include "travexor/directions/core/model/route.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

using Step = position (position::*)() const;
using Test = bool (position::*)() const;

/// The first position from `at` on that passes the test.
position Seek(position at, Step step, Test test) {
  while (at && !(at.*test)()) at = (at.*step)();
  return at;
}

// Steps before it tests, so the starting edge is never the result. The end is tested first because
// edge() throws there.
position SeekEdgeWithLength(position at, Step step) {
  do {
    at = (at.*step)();
  } while (at && IsDegenerateEdge(at.edge()));
  return at;
}

}  // namespace

position position::next() const { return *this ? position(*route_, index_ + 1) : *this; }
position position::previous() const { return index_ == 0 ? route_->end_position() : position(*route_, index_ - 1); }
position position::next_edge() const { return Seek(next(), &position::next, &position::is_edge); }
position position::next_junction() const { return Seek(next(), &position::next, &position::is_junction); }
// Without the test, a search from the end would find the route's last edge, since previous() leads
// from the end back into the route.
position position::previous_edge() const {
  return *this ? Seek(previous(), &position::previous, &position::is_edge) : *this;
}
position position::previous_junction() const {
  return *this ? Seek(previous(), &position::previous, &position::is_junction) : *this;
}

edge_element& directions_route::AppendEdgeElement() {
  return std::get<edge_element>(elements_.emplace_back(std::in_place_type<edge_element>));
}

junction_element& directions_route::AppendJunctionElement() {
  return std::get<junction_element>(elements_.emplace_back(std::in_place_type<junction_element>));
}

// Trims only the space character; a text of spaces alone gives an empty view and takes no memory.
// The copy has no terminating null, so its length must come from the view.
std::wstring_view directions_route::InternTrimmedName(std::wstring_view text) {
  const size_t first = text.find_first_not_of(L' ');
  if (first == std::wstring_view::npos) return {};
  text = text.substr(first, text.find_last_not_of(L' ') - first + 1);
  // Each call allocates anew, even for a text stored before, and the memory is released only with
  // the route's arena.
  wchar_t* copy = std::pmr::polymorphic_allocator<wchar_t>(&arena_).allocate(text.size());
  std::ranges::copy(text, copy);
  return {copy, text.size()};
}

position directions_route::first_edge() { return Seek(first_element(), &position::next, &position::is_edge); }
position directions_route::first_junction() { return Seek(first_element(), &position::next, &position::is_junction); }
position directions_route::last_edge() {
  // Steps back from the end by hand, since previous_edge() from there would give the end again.
  return Seek(end_position().previous(), &position::previous, &position::is_edge);
}
position directions_route::last_junction() {
  return Seek(end_position().previous(), &position::previous, &position::is_junction);
}

position PreviousEdgeWithLength(position at) { return SeekEdgeWithLength(at, &position::previous_edge); }
position NextEdgeWithLength(position at) { return SeekEdgeWithLength(at, &position::next_edge); }

}  // namespace kovu::travexor::directions
