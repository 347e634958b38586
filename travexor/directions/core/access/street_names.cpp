#include "travexor/directions/core/access/street_names.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

enum class Difference { kDirectionsAtMost, kStreetType, kName };

Difference NameDifference(const name_record& a, const name_record& b) {
  if (!NamesEqualFolded(a.prefix_type, b.prefix_type) || !NamesEqualFolded(a.name, b.name)) return Difference::kName;
  return NamesEqualFolded(a.suffix_type, b.suffix_type) ? Difference::kDirectionsAtMost : Difference::kStreetType;
}

bool IsSameStreet(const name_record& a, const name_record& b) {
  return NameDifference(a, b) == Difference::kDirectionsAtMost;
}

/// The index of that street in the list, or the size of the list where it does not have it.
size_t FindMatchingName(const name_list& names, const name_record& wanted) {
  const auto found = std::ranges::find_if(names, [&](const name_record& name) { return IsSameStreet(name, wanted); });
  return static_cast<size_t>(found - names.begin());
}

/// Keeps `single` as it is where that is all there is to join.
std::wstring_view Compose(directions_route& route, std::wstring_view single,
                          std::initializer_list<std::wstring_view> parts) {
  const std::wstring joined = JoinWithSpaces(parts);
  return joined == single ? single : route.InternTrimmedName(joined);
}

void ComposeBaseName(directions_route& route, name_record& record) {
  record.base = Compose(route, record.name, {record.prefix_type, record.name, record.suffix_type});
}

void ComposeDisplayName(directions_route& route, name_record& record) {
  if (!record.display.empty()) return;
  record.display =
      Compose(route, record.name, {record.prefix, record.prefix_type, record.name, record.suffix_type, record.suffix});
}

void PutEmptyNamesLast(name_list& names) {
  std::ranges::stable_partition(names, [](const name_record& name) { return !IsNameEmpty(name); });
}

/// Puts the neighbor's spelling first; the name that was first takes the place of its `match`. An element that shares
/// its list with others gets a list of its own, unless the spelling is already first.
void Promote(shared_name_list& names, size_t match, const name_record& spelling) {
  if (match == 0 && names.front() == spelling) return;
  name_list& own = names.edit();
  own[match] = own.front();
  own.front() = spelling;
}

/// Whether the edge's first name goes on along the next edge, while `other` ends here.
bool FirstNameOutlasts(position edge, const name_record& other) {
  const position next = edge.next_edge();
  if (!next || next.edge().names.empty()) return false;
  const name_list& ahead = next.edge().names;
  return IsSameStreet(edge.edge().names.front(), ahead.front()) && FindMatchingName(ahead, other) == ahead.size();
}

void AlignForward(directions_route& route) {
  for (position edge : route.edges()) {
    const position before = edge.previous_edge();
    if (!before || IsUnnamedEdge(before.edge())) continue;
    const name_record& spelling = before.edge().names.front();
    shared_name_list& names = edge.edge().names;
    const size_t match = FindMatchingName(names, spelling);
    if (match < names.size() && (match == 0 || !FirstNameOutlasts(edge, spelling))) Promote(names, match, spelling);
  }
}

void AlignBackward(directions_route& route) {
  for (position edge = route.last_edge(); edge.previous_edge(); edge = edge.previous_edge()) {
    if (IsUnnamedEdge(edge.edge())) continue;
    const name_record& spelling = edge.edge().names.front();
    shared_name_list& names = edge.previous_edge().edge().names;
    const size_t match = FindMatchingName(names, spelling);
    if (match < names.size()) Promote(names, match, spelling);
  }
}

void ClearDuplicates(name_list& names) {
  for (size_t i = 0; i < names.size(); ++i) {
    for (size_t j = i + 1; j < names.size(); ++j) {
      if (NameDifference(names[i], names[j]) != Difference::kName) names[j] = {};
    }
  }
}

}  // namespace

std::wstring JoinWithSpaces(std::initializer_list<std::wstring_view> parts) {
  std::wstring joined;
  for (std::wstring_view part : parts) {
    if (!joined.empty() && !part.empty()) joined += L' ';
    joined += part;
  }
  return joined;
}

void ComposeNames(directions_route& route, name_record& record) {
  if (record.name.empty()) return;
  ComposeBaseName(route, record);
  ComposeDisplayName(route, record);
}

void ComposeNameVector(directions_route& route, name_list& names) {
  for (name_record& name : names) ComposeNames(route, name);
  PutEmptyNamesLast(names);
}

void ComposeSignpostNames(directions_route& route, signpost_record& signpost) {
  for (name_list* names : {&signpost.branches, &signpost.towards}) {
    for (name_record& name : *names) ComposeNames(route, name);
  }
}

void ComposeItemNames(directions_route& route, item_list& items) {
  for (DirectionItem& item : items) {
    for (name_list* names :
         {&item.names, &item.alternate_names, &item.branch_names, &item.intersecting_names, &item.toward_names}) {
      for (name_record& name : *names) ComposeDisplayName(route, name);
    }
    ComposeDisplayName(route, item.exit_name);
  }
}

/// Calls `change` once for each list of the edges' names. The edges of a street share one list; each change here
/// depends on the names alone, so it holds for every edge that shares the list.
template <typename Change>
void ChangeEdgeNames(directions_route& route, Change change) {
  const name_list* changed = nullptr;
  for (position edge : route.edges()) {
    shared_name_list& names = edge.edge().names;
    if (names.empty() || &names.list() == changed) continue;
    changed = &names.list();
    change(names.edit_shared());
  }
}

void PrepareRouteNames(directions_route& route) {
  ChangeEdgeNames(route, [&](name_list& names) {
    for (name_record& name : names) ComposeNames(route, name);
  });
  for (position junction : route.junctions()) {
    shared_name_list& names = junction.junction().names;
    if (names.empty()) continue;
    for (name_record& name : names.edit()) name.display = name.base = name.name;
  }
  AlignForward(route);
  AlignBackward(route);
  ChangeEdgeNames(route, [](name_list& names) {
    ClearDuplicates(names);
    PutEmptyNamesLast(names);
  });
}

void MarkNameChanges(directions_route& route) {
  for (position at : route.junctions()) {
    if (!HasEdgesAround(at)) continue;
    const edge_element& in = at.previous_edge().edge();
    const edge_element& out = at.next_edge().edge();
    if (!EdgesShareName(in, out)) at.junction().flags.set(junction_flag::base_name_change);
    if (!EdgesShareFullName(in, out)) at.junction().flags.set(junction_flag::full_name_change);
  }
}

}  // namespace kovu::travexor::directions
