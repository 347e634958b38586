#pragma once

/// A route as the core walks it: its elements in travel order, and positions among them.

#include <compare>
#include <cstdint>
#include <deque>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "travexor/directions/core/model/route_element.h"
#include "travexor/directions/core/model/unit_factors.h"

namespace kovu::travexor::directions {

class directions_route;

/// A cursor on one element of a route, or at its end. Positions order as their elements do, with the end last.
///
/// A move never stays where it is. One that finds nothing, in either direction, gives the end, which tests false:
/// `if (position in = at.previous_edge()) ...`. Every move from the end gives the end, but for `previous`.
class position {
 public:
  position(directions_route& route, size_t index) : route_(&route), index_(index) {}

  directions_route& route() const { return *route_; }
  size_t index() const { return index_; }
  explicit operator bool() const;

  bool is_edge() const;
  bool is_junction() const;
  bool is_stop() const { return is_junction() && element().type == element_type::stop; }

  /// These throw at the end, and on the other kind of element.
  edge_element& edge() const;
  junction_element& junction() const;
  element_base& element() const;

  position next() const;
  position previous() const;  ///< From the end: the last element.
  position next_edge() const;
  position next_junction() const;
  position previous_edge() const;
  position previous_junction() const;

  friend bool operator==(position a, position b) { return a.index_ == b.index_; }
  friend auto operator<=>(position a, position b) { return a.index_ <=> b.index_; }

 private:
  directions_route* route_;
  size_t index_;
};

/// The positions of the edges, or of the junctions, from a first one up to but not including a bound.
class position_range {
 public:
  struct iterator {
    position operator*() const { return at; }
    void operator++() { at = at.is_edge() ? at.next_edge() : at.next_junction(); }
    bool operator==(position bound) const { return at >= bound; }

    position at;
  };

  /// `first` gives the kind of element.
  position_range(position first, position bound) : first_(first), bound_(bound) {}

  iterator begin() const { return {first_}; }
  position end() const { return bound_; }
  position front() const { return first_; }
  bool empty() const { return first_ >= bound_; }

 private:
  position first_;
  position bound_;
};

/// Hands out a route's elements and texts from large blocks, and frees them all at once.
using DirectionsArena = std::pmr::monotonic_buffer_resource;

/// One route to describe. Elements are only ever appended, so positions and references stay valid while it lives.
class directions_route {
 public:
  directions_route() = default;
  directions_route(const directions_route&) = delete;
  directions_route& operator=(const directions_route&) = delete;

  edge_element& AppendEdgeElement();
  junction_element& AppendJunctionElement();

  /// Copies the text, without the spaces at its ends, into the route's string pool.
  std::wstring_view InternTrimmedName(std::wstring_view text);

  bool empty() const { return elements_.empty(); }
  size_t size() const { return elements_.size(); }

  position first_element() { return {*this, 0}; }
  position end_position() { return {*this, size()}; }
  position first_edge();
  position first_junction();
  position last_edge();
  position last_junction();
  position_range edges() { return {first_edge(), end_position()}; }
  position_range junctions() { return {first_junction(), end_position()}; }

  int64_t route_id = kNoId;
  int64_t origin_id = kNoId;  ///< The object IDs of the first and the last stop.
  int64_t destination_id = kNoId;
  std::optional<std::wstring> name;
  std::optional<double> start_time;  ///< As the solver wrote it: an OLE date, UTC.
  std::optional<double> end_time;
  bool times_known = false;  ///< The run has stamped the elements with times.
  unit_factors units;
  std::vector<std::wstring> restriction_names;  ///< The soft restrictions of the solve.
  std::vector<double> restriction_usages;       ///< Their usage values, in the same order.

 private:
  friend class position;

  static constexpr size_t kFirstBlockSize = 64 * 1024;

  DirectionsArena arena_{kFirstBlockSize};
  std::pmr::deque<route_element> elements_{&arena_};
};

/// The nearest edge before `at` that is not degenerate.
position PreviousEdgeWithLength(position at);
/// The nearest edge after `at` that is not degenerate.
position NextEdgeWithLength(position at);
inline bool HasEdgesAround(position at) { return at.previous_edge() && at.next_edge(); }

inline position::operator bool() const { return index_ < route_->size(); }
inline bool position::is_edge() const {
  return *this && std::holds_alternative<edge_element>(route_->elements_[index_]);
}
inline bool position::is_junction() const { return *this && !is_edge(); }
inline edge_element& position::edge() const { return std::get<edge_element>(route_->elements_.at(index_)); }
inline junction_element& position::junction() const { return std::get<junction_element>(route_->elements_.at(index_)); }
inline element_base& position::element() const { return is_edge() ? static_cast<element_base&>(edge()) : junction(); }

}  // namespace kovu::travexor::directions
