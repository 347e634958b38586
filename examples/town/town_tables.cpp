/*
 * Turns streets, banned turns, signs and places into rows of the town's tables. The constructor
 * creates these tables and the weekday traffic profile; the adding methods then insert a row per
 * item, with further rows for traffic and for the streets of a signpost. Streets have to be
 * written first, because turns and signposts refer to them by the ids that AddStreet returns and
 * build their shapes from the stored rows. The tables with shapes share one spatial reference and
 * sit in the feature dataset, the others directly in the workspace.
 */
#include "examples/town/town_tables.h"

#include <algorithm>
#include <utility>

#include "platform/framework/text.h"

namespace kovu::town {
namespace {

constexpr int32_t kUtmZone32North = 32632;
constexpr int kMostTurnEdges = 3;

struct RoadKind {
  RoadClass road_class;
  int32_t hierarchy;
  double kilometers_per_hour;
};

// Every RoadClass needs an entry here, because AddStreet dereferences what its search returns.
constexpr RoadKind kRoadKinds[] = {
    {RoadClass::kHighway, 1, 100},   {RoadClass::kRamp, 1, 50},  {RoadClass::kMajor, 2, 50},
    {RoadClass::kRoundabout, 2, 25}, {RoadClass::kLocal, 3, 30}, {RoadClass::kFerry, 3, 6},
    {RoadClass::kWalkway, 3, 5},
};

/// The share of the free-flow speed on a weekday, by the hour.
constexpr double kWeekdaySpeeds[24] = {1,    1,   1,   1,   1,   1,    0.8, 0.4, 0.35, 0.7, 0.9, 0.9,
                                       0.85, 0.9, 0.9, 0.8, 0.5, 0.35, 0.6, 0.9, 1,    1,   1,   1};

Field Text(std::wstring name) { return {std::move(name), FieldType::kString, 100}; }
Field Integer(std::wstring name) { return {std::move(name), FieldType::kInteger}; }
Field Real(std::wstring name) { return {std::move(name), FieldType::kDouble}; }

std::vector<Field> TurnFields() {
  std::vector<Field> fields = {Text(L"Edge1End")};
  // Three fields for each edge, so with Edge1End the list has ten. BanTurn numbers its fields
  // likewise, from 1.
  for (int n = 1; n <= kMostTurnEdges; ++n) {
    fields.insert(fields.end(),
                  {Integer(Format(L"Edge{}FCID", n)), Integer(Format(L"Edge{}FID", n)), Real(Format(L"Edge{}Pos", n))});
  }
  return fields;
}

std::vector<Field> WithEdgeFields(std::vector<Field> fields) {
  fields.insert(fields.end(), {Integer(L"EdgeFCID"), Integer(L"EdgeFID"), Real(L"EdgeFrmPos"), Real(L"EdgeToPos")});
  return fields;
}

// The positions carry the direction: 0 to 1 runs along the street's path, 1 to 0 against it. The
// row is returned before it is inserted, so that the caller can fill in its own fields.
Ref<Row> RowFor(Table& table, const Table& streets, Passage passage) {
  const Ref<Row> row = table.CreateRowBuffer();
  row->Set(L"EdgeFCID", streets.ClassId());
  row->Set(L"EdgeFID", passage.street_id);
  row->Set(L"EdgeFrmPos", passage.along ? 0 : 1);
  row->Set(L"EdgeToPos", passage.along ? 1 : 0);
  return row;
}

}  // namespace

// Members are initialised in the order of the class, so reference_ exists before dataset_ needs
// it. A dataset "main" that already exists is opened instead of created.
TownTables::TownTables(Workspace& workspace)
    : workspace_(workspace),
      reference_(SpatialReference::FromCode(kUtmZone32North)),
      dataset_(workspace.Contains(L"main", DatasetType::kFeatureDataset)
                   ? workspace.OpenFeatureDataset(L"main")
                   : workspace.CreateFeatureDataset(L"main", reference_)) {
  streets_ = CreateClass(L"Streets", GeometryType::kPolyline,
                         {Text(L"Name"), Integer(L"RoadClass"), Integer(L"Hierarchy"), Real(L"Minutes"),
                          Text(L"Oneway"), Real(L"MaxHeight"), Integer(L"F_ELEV"), Integer(L"T_ELEV")});
  turns_ = CreateClass(L"RestrictedTurns", GeometryType::kPolyline, TurnFields());
  signposts_ = CreateClass(L"Signposts", GeometryType::kPolyline,
                           {Text(L"ExitName"), Text(L"Branch0"), Text(L"Branch0Dir"), Text(L"Branch0Lng"),
                            Text(L"Toward0"), Text(L"Toward0Lng")});
  landmarks_ = CreateClass(L"Landmarks", GeometryType::kPoint, {Text(L"Name")});
  stops_ = CreateClass(L"Stops", GeometryType::kPoint, {Text(L"Name")});
  signpost_streets_ = CreateTable(L"SignpostStreets", WithEdgeFields({Integer(L"SignpostID"), Integer(L"Sequence")}));
  traffic_ = CreateTable(L"StreetTraffic",
                         WithEdgeFields({Real(L"FreeFlowMinutes"), Integer(L"Weekday"), Integer(L"Weekend")}));
  // Has to run before any street is added, since AddTraffic puts the id of this profile into its
  // rows.
  AddProfiles();
}

Ref<Table> TownTables::CreateClass(std::wstring name, GeometryType type, std::vector<Field> fields) const {
  fields.insert(fields.begin(), {MakeIdField(), MakeShapeField({type, reference_})});
  return dataset_->CreateTable({std::move(name), std::move(fields)});
}

Ref<Table> TownTables::CreateTable(std::wstring name, std::vector<Field> fields) const {
  fields.insert(fields.begin(), MakeIdField());
  return workspace_.CreateTable({std::move(name), std::move(fields)});
}

// Writes one row with a speed for each hour, in the fields Speed00 to Speed23, and keeps its id.
// Fields and values share an index, so hour 7 puts 0.4 into Speed07.
void TownTables::AddProfiles() {
  std::vector<Field> hours;
  for (size_t hour = 0; hour < std::size(kWeekdaySpeeds); ++hour) hours.push_back(Real(Format(L"Speed{:02}", hour)));
  const Ref<Table> profiles = CreateTable(L"TrafficProfiles", hours);
  const Ref<Row> row = profiles->CreateRowBuffer();
  for (size_t hour = 0; hour < hours.size(); ++hour) row->Set(hours[hour].name, kWeekdaySpeeds[hour]);
  weekday_profile_ = profiles->Insert(*row);
}

int64_t TownTables::AddStreet(const Street& street) {
  const RoadKind& kind = *std::ranges::find(kRoadKinds, street.road_class, &RoadKind::road_class);
  // The path is in metres, so a local block of 150 m at 30 km/h takes 0.15 / 30 * 60 = 0.3
  // minutes.
  const double minutes = Length(street.path) / 1000 / kind.kilometers_per_hour * 60;
  const int64_t id = streets_->Insert({{L"Shape", MakePolyline(street.path, reference_)},
                                       {L"Name", street.name},
                                       {L"RoadClass", static_cast<int32_t>(street.road_class)},
                                       {L"Hierarchy", kind.hierarchy},
                                       {L"Minutes", minutes},
                                       {L"Oneway", street.one_way ? L"FT" : L""},
                                       {L"MaxHeight", street.max_height},
                                       {L"F_ELEV", street.from_elevation},
                                       {L"T_ELEV", street.to_elevation}});
  // A traffic row covers one direction of travel: a two-way major road gets two, a one-way highway
  // one. Ramps and local streets get none.
  if (street.road_class == RoadClass::kHighway || street.road_class == RoadClass::kMajor) {
    AddTraffic(id, true, minutes);
    if (!street.one_way) AddTraffic(id, false, minutes);
  }
  return id;
}

void TownTables::AddTraffic(int64_t street_id, bool along, double minutes) {
  const Ref<Row> row = RowFor(*traffic_, *streets_, {street_id, along});
  row->Set(L"FreeFlowMinutes", minutes);
  // Weekend is not set, so the row names a profile for weekdays only.
  row->Set(L"Weekday", weekday_profile_);
  traffic_->Insert(*row);
}

// Joins the streets in the order in which they are passed. Those passed against their path are
// reversed first, so that in a connected way each piece starts where the one before it ended.
Ref<Geometry> TownTables::ShapeOf(const std::vector<Passage>& passages) const {
  const Ref<Geometry> shape = Make<Geometry>(GeometryType::kPolyline, reference_);
  for (const Passage& passage : passages) {
    const Ref<Geometry> street = streets_->GetRow(passage.street_id)->ShapeCopy();
    if (!passage.along) street->Reverse();
    shape->AddSegments(street->Curve());
  }
  return shape;
}

void TownTables::BanTurn(const std::vector<Passage>& passages) {
  const Ref<Row> row = turns_->CreateRowBuffer();
  row->SetShape(ShapeOf(passages));
  // Y means that the turn leaves the first street at the end of its path, N at the start.
  row->Set(L"Edge1End", passages.front().along ? L"Y" : L"N");
  for (int n = 0; const Passage& passage : passages) {
    // The number rises here first, so the first street fills the Edge1 fields and the two calls
    // below use the same number.
    row->Set(Format(L"Edge{}FCID", ++n), streets_->ClassId());
    row->Set(Format(L"Edge{}FID", n), passage.street_id);
    row->Set(Format(L"Edge{}Pos", n), 0.5);
  }
  turns_->Insert(*row);
}

void TownTables::AddSignpost(const Sign& sign, const std::vector<Passage>& passages) {
  // The signpost goes in first, since its id links the rows below to it.
  const int64_t id = signposts_->Insert({{L"Shape", ShapeOf(passages)},
                                         {L"ExitName", sign.exit_name},
                                         {L"Branch0", sign.branch},
                                         {L"Branch0Dir", sign.branch_direction},
                                         {L"Branch0Lng", L"en"},
                                         {L"Toward0", sign.toward},
                                         {L"Toward0Lng", L"en"}});
  for (int32_t sequence = 0; const Passage& passage : passages) {
    const Ref<Row> row = RowFor(*signpost_streets_, *streets_, passage);
    row->Set(L"SignpostID", id);
    // Counts from 1, in the order in which the streets are passed.
    row->Set(L"Sequence", ++sequence);
    signpost_streets_->Insert(*row);
  }
}

void TownTables::AddLandmark(std::wstring_view name, Vertex place) {
  landmarks_->Insert({{L"Shape", MakePoint(place, reference_)}, {L"Name", name}});
}

void TownTables::AddStop(std::wstring_view name, Vertex place) {
  stops_->Insert({{L"Shape", MakePoint(place, reference_)}, {L"Name", name}});
}

}  // namespace kovu::town
