/*
 * Narrows name lists by language and copies the chosen names into a DirectionItem, with their
 * countries alongside for voice output. EligibleNames filters street names and signpost entries
 * alike; SelectName then picks by rank and SelectSignpostEntries by count. The signpost fills also
 * change the route, because TakeSignpost wipes the same signpost id from junctions that follow.
 * The cross-street fills carry a list of known names through their search, so that a street is not
 * told twice.
 */
#include "travexor/directions/core/recognizers/item_names.h"

#include <algorithm>

namespace kovu::travexor::directions {
namespace {

/// The names that may be told: all of them, or where names go by language, those in the best one.
std::vector<const name_record*> EligibleNames(const name_list& names, const generation_settings& settings) {
  // With the flag off every name scores `exact`, so the whole list passes in its own order.
  const auto score = [&](const name_record& name) {
    if (!settings.flags.has(generation_flag::names_by_language)) return language_match::exact;
    return CompareLanguageTags(settings.name_language, name.language);
  };
  // Lower enumerators are better matches, hence the minimum. Starting from `other_language` means
  // that a list without a better match still yields its names in other languages.
  language_match best = language_match::other_language;
  for (const name_record& name : names) best = std::min(best, score(name));
  // These pointers lead into `names`, which has to outlive them.
  std::vector<const name_record*> eligible;
  for (const name_record& name : names) {
    if (score(name) == best) eligible.push_back(&name);
  }
  return eligible;
}

// `rank` counts eligible names, not list entries: if the first and third of three names share the
// best score, rank 1 gives the third. The reference leads into `names` or to `kNoName`, so it must
// not be kept longer than the list.
const name_record& SelectName(const name_list& names, const generation_settings& settings, size_t rank) {
  const std::vector<const name_record*> eligible = EligibleNames(names, settings);
  return rank < eligible.size() ? *eligible[rank] : kNoName;
}

name_list SelectSignpostEntries(const name_list& entries, const generation_settings& settings, size_t limit) {
  name_list selected;
  for (const name_record* entry : EligibleNames(entries, settings)) {
    if (selected.size() < limit) selected.push_back(*entry);
  }
  return selected;
}

// Leaves the id on `at` itself, since the loop compares against it and TakeSignpost reads it
// afterwards. The walk ends at the first edge that is not a through edge or the first junction
// with a different id.
void ConsumeSignpost(position at) {
  for (position edge = at.next_edge(); edge && IsThroughEdge(edge.edge()); edge = edge.next_edge()) {
    const position next = edge.next_junction();
    if (!next || next.junction().signpost_id != at.junction().signpost_id) return;
    next.junction().signpost_id = kNoId;
  }
}

signpost_record TakeSignpost(position at, const recognition_context& context) {
  if (at.junction().signpost_id == kNoId) return {};
  ConsumeSignpost(at);
  return context.data.read_signpost(at.junction().signpost_id);
}

CountryRegion CountryOf(const element_base& element) {
  return element.properties.country_region.value_or(CountryRegion{});
}

void AddIntersectingName(const name_record& name, CountryRegion country, const generation_settings& settings,
                         DirectionItem& item) {
  // Name and country are pushed together so that the two lists line up by index under voice
  // output.
  item.intersecting_names.push_back(name);
  if (settings.voice()) item.intersecting_name_locales.push_back(country);
}

/// The street ahead and then the side streets, each once, less those that are `known`.
void CollectCrossStreets(position at, name_list known, const recognition_context& context, DirectionItem& item) {
  const generation_settings& settings = context.settings;
  // Counts what the item already holds, so names added before this search use up the limit too.
  const auto has_room = [&] { return item.intersecting_names.size() < settings.max_intersecting_names; };
  const auto offer = [&](const name_list& names, CountryRegion country) {
    const name_record& name = SelectPrimaryName(names, settings);
    const auto same = [&](const name_record& other) { return NamesEqualFolded(name.display, other.display); };
    // Known names are compared after folding. With room for two, a street A ahead and side streets
    // A, B and C, the second A is skipped, B fills the list, and C is not even loaded.
    if (IsNameEmpty(name) || std::ranges::any_of(known, same)) return;
    known.push_back(name);
    AddIntersectingName(name, country, settings, item);
  };
  if (has_room() && at.next_edge()) offer(EdgeAfter(at).names, CountryOf(EdgeAfter(at)));
  for (adjacency& side_street : at.junction().adjacencies) {
    if (!has_room()) return;
    // Must come before the offer, which reads the names of the side street.
    context.data.load_adjacency_names(context.route, side_street);
    offer(side_street.names, side_street.country_region);
  }
}

}  // namespace

const name_record& SelectPrimaryName(const name_list& names, const generation_settings& settings) {
  return SelectName(names, settings, 0);
}
const name_record& SelectAlternateName(const name_list& names, const generation_settings& settings) {
  return SelectName(names, settings, 1);
}

void SetItemName(const edge_element& edge, const recognition_context& context, DirectionItem& item) {
  item.names.push_back(SelectPrimaryName(edge.names, context.settings));
  if (context.settings.voice()) item.name_locales.push_back(CountryOf(edge));
}

// The alternate is appended even when it is empty, so each call adds one entry to
// `alternate_names` where the setting is on.
void SetItemNames(const edge_element& edge, const recognition_context& context, DirectionItem& item) {
  SetItemName(edge, context, item);
  if (context.settings.include_alternate_names)
    item.alternate_names.push_back(SelectAlternateName(edge.names, context.settings));
}

// Assigns rather than appends: without a signpost the item's branch and toward names end up empty.
void SignpostFill(position at, const recognition_context& context, DirectionItem& item) {
  const generation_settings& settings = context.settings;
  const signpost_record signpost = TakeSignpost(at, context);
  item.exit_name = PlainName(signpost.exit_name);
  item.branch_names = SelectSignpostEntries(signpost.branches, settings, settings.max_branch_names);
  item.toward_names = SelectSignpostEntries(signpost.towards, settings, settings.max_toward_names);
}

void LandmarkSignpostFill(position at, const recognition_context& context, DirectionItem& item) {
  item.branch_names =
      SelectSignpostEntries(TakeSignpost(at, context).branches, context.settings, context.settings.max_branch_names);
}

void IntersectionNameFill(position at, const recognition_context& context, DirectionItem& item) {
  const generation_settings& settings = context.settings;
  const junction_element& junction = at.junction();
  const name_record& primary = SelectPrimaryName(junction.names, settings);
  // Without a primary name the alternate is not tried either.
  if (!IsNetworkJunction(at) || IsNameEmpty(primary)) return;
  AddIntersectingName(primary, CountryOf(junction), settings, item);
  const name_record& alternate = SelectAlternateName(junction.names, settings);
  if (settings.include_alternate_names && !IsNameEmpty(alternate))
    AddIntersectingName(alternate, CountryOf(junction), settings, item);
}

void CrossStreetFill(position at, const recognition_context& context, DirectionItem& item) {
  IntersectionNameFill(at, context, item);
  // Tests the whole list, so intersecting names that the item had before this call also prevent
  // the search.
  if (!IsNetworkJunction(at) || !item.intersecting_names.empty()) return;
  name_list known;
  // Seeding the list with the arrival road also keeps the edge ahead from being told when it
  // carries the same name.
  if (at.previous_edge()) known.push_back(SelectPrimaryName(EdgeBefore(at).names, context.settings));
  CollectCrossStreets(at, std::move(known), context, item);
}

// The item's names have to be set before this call, because the first of them marks the departure
// street as known.
void DepartCrossStreetFill(position intersection, const recognition_context& context, DirectionItem& item) {
  name_list known{FirstName(item.names)};
  const position before = item.position.previous_edge();
  if (before && !IsDegenerateEdge(before.edge()))
    known.push_back(SelectPrimaryName(before.edge().names, context.settings));
  CollectCrossStreets(intersection, std::move(known), context, item);
}

}  // namespace kovu::travexor::directions
