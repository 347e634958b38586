#pragma once

/// A data access that lays a route out from a list of legs.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "travexor/directions/core/generation.h"
#include "travexor/directions/core/text/resources.h"

namespace kovu::travexor::directions::test {

/// A road that the route does not take.
struct SideRoad {
  double turn;  ///< Degrees to the right of the way in.
  std::wstring_view name = L"";
  element_type type = element_type::road;
  flag_set<edge_flag> flags{edge_flag::outgoing};
};

/// What stands on a leg or at its start. Places are fractions of the leg, sides as the traveler sees them.
struct Extras {
  std::wstring_view stop;  ///< The name of a stop at the start.
  std::wstring_view junction_name;
  std::wstring_view area;
  std::wstring_view floor;
  std::optional<int32_t> level;  ///< At the leg's end.
  int32_t zone = 0;              ///< The number of the time zone is its offset in minutes.
  bool restricted = false;
  bool closed = false;
  bool splits = false;  ///< The network's table has a road split at the start.
  bool has_lanes = false;
  std::wstring_view sign_exit, sign_branch, sign_toward;
  std::wstring_view corner_landmark;      ///< Found near the start.
  std::wstring_view left_landmark;        ///< Found beside the middle.
  std::optional<guidance_type> guidance;  ///< Of a reference landmark.
  std::wstring_view landmark, phrase;
};

/// A straight edge, and the junction at its start.
struct Leg {
  double turn;  ///< Degrees to the right of the leg before; the first one turns from north.
  std::wstring_view name = L"";
  element_type type = element_type::road;
  std::vector<SideRoad> sides;
  double meters = 500;  ///< 0 gives a degenerate edge.
  flag_set<edge_flag> flags;
  Extras with;
};

/// Ways of laying out the same legs that must not change the directions, but for left and right.
struct Layout {
  bool mirrored = false;
  double rotation = 0;
  bool digitized_backwards = false;
  double meters_per_unit = 1;
};

/// The route runs from "Home" to "Work" at a kilometer a minute.
class FakeNetwork : public data_access {
 public:
  explicit FakeNetwork(std::vector<Leg> legs, Layout layout = {});

  void begin_route(directions_route& route) override;
  void load_adjacency_names(directions_route&, adjacency&) override {}
  void compute_adjacency_azimuth(adjacency&) override {}
  void load_adjacency_azimuth(adjacency&) override {}
  void complete_adjacency(adjacency&) override {}
  signpost_record read_signpost(int64_t signpost_id) override;
  void load_reference_landmark(landmark_item& landmark) override;
  const AbbreviationMap& voice_dictionary(const VoiceDictionaryKey& key) override { return dictionaries[key]; }
  double utc_offset_minutes(int32_t zone, double utc_time) override;
  double local_to_utc(int32_t zone, double local_time) override { return local_time - zone / 1440.0; }
  std::optional<edge_extent> closure_extent(const edge_element& edge) override;

  std::map<VoiceDictionaryKey, AbbreviationMap> dictionaries;
  std::optional<double> summer_time_from;
  /// Runs on the finished elements, before their names are prepared.
  std::function<void(directions_route&)> edit;

 private:
  void AddJunction(directions_route& route, int index, double heading) const;
  void AddEdge(directions_route& route, int index, double heading) const;
  azimuth_pair Azimuths(double heading) const;
  double Place(double fraction) const { return layout_.digitized_backwards ? 1 - fraction : fraction; }

  std::vector<Leg> legs_;
  Layout layout_;
};

inline constexpr double kNoon = 45000.5;

enum class Style { kDesktop, kNavigation, kCampus };

/// The built resource file.
const directions_resources& English();

/// One run, which keeps the route alive for its items.
struct Trip {
  explicit Trip(Style style = Style::kDesktop);
  Trip& Generate(FakeNetwork& network, custom_directions_generator* custom = nullptr);
  std::vector<std::string> Sentences() const;

  Style style;
  generation_settings settings;
  directions_route route;
  directions_messages messages;
  item_list items;
};

}  // namespace kovu::travexor::directions::test
