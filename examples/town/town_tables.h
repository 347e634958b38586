#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/workspace.h"

namespace kovu::town {

/// The numbers are those that directions understand.
enum class RoadClass : int32_t {
  kLocal = 1,
  kHighway = 2,
  kRamp = 3,
  kFerry = 4,
  kRoundabout = 5,
  kMajor = 6,
  kWalkway = 10
};

struct Street {
  std::wstring name;
  RoadClass road_class = RoadClass::kLocal;
  std::vector<Vertex> path;
  bool one_way = false;  ///< In the direction of the path.
  int32_t from_elevation = 0;
  int32_t to_elevation = 0;
  Variant max_height = Variant::Null();
};

/// A street that has been written, and the direction in which a turn or a signpost passes along it.
struct Passage {
  int64_t street_id;
  bool along = true;
};

struct Sign {
  std::wstring exit_name;
  std::wstring branch;
  std::wstring branch_direction;
  std::wstring toward;
};

/// Creates the town's tables and adds rows to them.
class TownTables {
 public:
  explicit TownTables(Workspace& workspace);

  /// Highways and major roads get rush-hour traffic with it.
  int64_t AddStreet(const Street& street);
  void BanTurn(const std::vector<Passage>& passages);
  void AddSignpost(const Sign& sign, const std::vector<Passage>& passages);
  void AddLandmark(std::wstring_view name, Vertex place);
  void AddStop(std::wstring_view name, Vertex place);

 private:
  Ref<Table> CreateClass(std::wstring name, GeometryType type, std::vector<Field> fields) const;
  Ref<Table> CreateTable(std::wstring name, std::vector<Field> fields) const;
  void AddProfiles();
  void AddTraffic(int64_t street_id, bool along, double minutes);
  Ref<Geometry> ShapeOf(const std::vector<Passage>& passages) const;

  Workspace& workspace_;
  Ref<SpatialReference> reference_;
  Ref<FeatureDataset> dataset_;
  Ref<Table> streets_;
  Ref<Table> turns_;
  Ref<Table> signposts_;
  Ref<Table> signpost_streets_;
  Ref<Table> landmarks_;
  Ref<Table> stops_;
  Ref<Table> traffic_;
  int64_t weekday_profile_ = 0;
};

}  // namespace kovu::town
