/*
 * Turns the core's element types and flags into words for the dump, by constant tables that pair a
 * code with its word. A type gives one word, a set of flags one word for each flag that has a row.
 * The results are views of the literals in the tables, so they stay valid without being copied.
 */
#include "travexor/directions/output/dump/dump_words.h"

#include "platform/framework/keywords.h"

namespace kovu::DirectionsX {
namespace {

// A new element type needs a row here, or it is dumped without a type, since the JSON writer
// leaves out an empty word.
constexpr Keyword<element_type> kElementTypes[] = {
    {L"unknown", element_type::unknown},
    {L"junction", element_type::junction},
    {L"stop", element_type::stop},
    {L"way_point", element_type::way_point},
    {L"rest_break", element_type::rest_break},
    {L"road_intersection", element_type::road_intersection},
    {L"edge", element_type::edge},
    {L"road", element_type::road},
    {L"highway_road", element_type::highway_road},
    {L"ramp", element_type::ramp},
    {L"ferry", element_type::ferry},
    {L"roundabout_road", element_type::roundabout_road},
    {L"major_road", element_type::major_road},
    {L"walkway", element_type::walkway},
    {L"turning_arc", element_type::turning_arc},
    {L"stairs", element_type::stairs},
    {L"escalator", element_type::escalator},
    {L"elevator", element_type::elevator},
    {L"pedestrian_ramp", element_type::pedestrian_ramp},
    {L"moving_walkway", element_type::moving_walkway},
    {L"hallway", element_type::hallway},
    {L"indoor", element_type::indoor},
    {L"transit", element_type::transit},
    {L"sailing_line", element_type::sailing_line},
    {L"turn", element_type::turn},
};

// The order of the rows is the order of the words in the dump, whatever order the flags were set
// in.
constexpr Keyword<edge_flag> kEdgeFlags[] = {
    {L"intersection", edge_flag::intersection},
    {L"maneuver", edge_flag::maneuver},
    {L"one_way", edge_flag::one_way},
    {L"restricted", edge_flag::restricted},
    {L"incoming", edge_flag::incoming},
    {L"outgoing", edge_flag::outgoing},
    {L"road_split", edge_flag::road_split},
    {L"ignored_maneuver_or_intersection", edge_flag::ignored_maneuver_or_intersection},
};

constexpr Keyword<junction_flag> kJunctionFlags[] = {
    {L"maneuver_point", junction_flag::maneuver_point},
    {L"u_turn", junction_flag::u_turn},
    {L"fork", junction_flag::fork},
    {L"geometrical_fork", junction_flag::geometrical_fork},
    {L"turn", junction_flag::turn},
    {L"turn_to_roundabout", junction_flag::turn_to_roundabout},
    {L"turn_to_ramp_preceded_by_roundabout", junction_flag::turn_to_ramp_preceded_by_roundabout},
    {L"turn_to_ramp", junction_flag::turn_to_ramp},
    {L"turn_to_highway_preceded_by_ramp", junction_flag::turn_to_highway_preceded_by_ramp},
};

// Walks the table and not the bits, so a flag without a row is passed over in silence. With turn
// and u_turn set, the junction table yields u_turn, then turn, as its rows stand.
template <class Flag>
std::vector<std::wstring_view> WordsOf(flag_set<Flag> flags, std::span<const Keyword<Flag>> table) {
  std::vector<std::wstring_view> words;
  for (const auto& [word, flag] : table) {
    if (flags.has(flag)) words.push_back(word);
  }
  return words;
}

}  // namespace

std::wstring_view ElementTypeWord(element_type type) { return KeywordOf(kElementTypes, type); }
// The flag type is spelled out because it cannot be deduced from an array passed where a span is
// expected.
std::vector<std::wstring_view> FlagWords(flag_set<edge_flag> flags) { return WordsOf<edge_flag>(flags, kEdgeFlags); }
std::vector<std::wstring_view> FlagWords(flag_set<junction_flag> flags) {
  return WordsOf<junction_flag>(flags, kJunctionFlags);
}

}  // namespace kovu::DirectionsX
