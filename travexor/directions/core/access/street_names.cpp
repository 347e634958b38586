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

/// Null when the list does not have that street.
name_record* FindMatchingName(name_list& names, const name_record& wanted) {
  const auto found = std::ranges::find_if(names, [&](const name_record& name) { return IsSameStreet(name, wanted); });
  return found == names.end() ? nullptr : &*found;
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

/// Puts the neighbor's spelling first; the name that was first takes the place of its `match`.
void Promote(name_list& names, name_record& match, const name_record& spelling) {
  match = names.front();
  names.front() = spelling;
}

/// Whether the edge's first name goes on along the next edge, while `other` ends here.
bool FirstNameOutlasts(position edge, const name_record& other) {
  const position next = edge.next_edge();
  if (!next || next.edge().names.empty()) return false;
  name_list& ahead = next.edge().names;
  return IsSameStreet(edge.edge().names.front(), ahead.front()) && !FindMatchingName(ahead, other);
}

void AlignForward(directions_route& route) {
  for (position edge : route.edges()) {
    const position before = edge.previous_edge();
    if (!before || IsUnnamedEdge(before.edge())) continue;
    const name_record& spelling = before.edge().names.front();
    name_list& names = edge.edge().names;
    name_record* match = FindMatchingName(names, spelling);
    if (match && (match == &names.front() || !FirstNameOutlasts(edge, spelling))) Promote(names, *match, spelling);
  }
}

void AlignBackward(directions_route& route) {
  for (position edge = route.last_edge(); edge.previous_edge(); edge = edge.previous_edge()) {
    if (IsUnnamedEdge(edge.edge())) continue;
    const name_record& spelling = edge.edge().names.front();
    name_list& names = edge.previous_edge().edge().names;
    if (name_record* match = FindMatchingName(names, spelling)) Promote(names, *match, spelling);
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

void PrepareRouteNames(directions_route& route) {
  for (position edge : route.edges()) {
    for (name_record& name : edge.edge().names) ComposeNames(route, name);
  }
  for (position junction : route.junctions()) {
    for (name_record& name : junction.junction().names) name.display = name.base = name.name;
  }
  AlignForward(route);
  AlignBackward(route);
  for (position edge : route.edges()) {
    ClearDuplicates(edge.edge().names);
    PutEmptyNamesLast(edge.edge().names);
  }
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
