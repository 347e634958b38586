#include "travexor/traffic/providers/incident_features.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "platform/com/error.h"
#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "travexor/traffic/providers/messages.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

OleDate At(int day, int hour, int minute = 0) { return *OleDate::FromCivil({2024, 1, day, hour, minute}); }

/// The days of a date, and NaN for anything else.
double Days(const IncidentValue& value) {
  const auto* date = std::get_if<OleDate>(&value);
  return date ? date->days : std::nan("");
}

Ref<Geometry> Square(double x, double y, double size) {
  return MakePolygon({{x, y}, {x, y + size}, {x + size, y + size}, {x + size, y}}, SpatialReference::Wgs84());
}

/// Zones on a globe: Vaduz, Zurich overlapping its east half, New York, and a square without a name.
Ref<Table> TimeZones(Workspace& workspace) {
  Field shape{.name = L"Shape", .type = FieldType::kGeometry};
  shape.geometry = {.type = GeometryType::kPolygon, .spatial_reference = SpatialReference::Wgs84()};
  const Ref<Table> zones =
      workspace.CreateTable({.name = L"Zones", .fields = {shape, {.name = L"TZID", .type = FieldType::kString}}});
  const auto add = [&](const Ref<Geometry>& square, const Variant& name) {
    zones->Insert({{L"Shape", square}, {L"TZID", name}});
  };
  add(Square(9, 47, 1), L"Europe/Vaduz");
  add(Square(9.5, 47, 1.5), L"Europe/Zurich");
  add(Square(-75, 40, 2), L"America/New_York");
  add(Square(0, 0, 1), L"");
  return zones;
}

std::optional<std::wstring> ZoneAt(TimeZonePolygonIndex& index, double x, double y) {
  return index.FindTimeZoneName(*MakePoint({x, y}, SpatialReference::Wgs84()));
}

TEST(TimeZonePolygonIndex, FindsTheZoneThatHoldsAPointTryingTheLastFoundFirst) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  TimeZonePolygonIndex index(*TimeZones(*workspace), L"tzid");
  EXPECT_NEAR(index.tolerance(), 0.05, 1e-12);

  EXPECT_EQ(ZoneAt(index, 9.75, 47.5), L"Europe/Vaduz");  // in both, Vaduz comes first
  EXPECT_EQ(ZoneAt(index, 10.75, 47.5), L"Europe/Zurich");
  EXPECT_EQ(ZoneAt(index, 9.75, 47.5), L"Europe/Zurich");     // now Zurich does
  EXPECT_EQ(ZoneAt(index, -74, 41.99), L"America/New_York");  // near the boundary, inside
  EXPECT_EQ(ZoneAt(index, -74, 42.01), std::nullopt);         // near the boundary, outside
  EXPECT_EQ(ZoneAt(index, 0.5, 0.5), std::nullopt);           // a zone without a name is not loaded
  EXPECT_EQ(ZoneAt(index, 100, 0), std::nullopt);
  // A point in another system is projected first.
  const Ref<Geometry> projected = MakePoint({-8237642, 4970241}, SpatialReference::FromCode(3857));
  EXPECT_EQ(index.FindTimeZoneName(*projected), L"America/New_York");
}

TEST(TimeZonePolygonIndex, RefusesWhatIsNoZoneClassAndKnowsZoneNamesOnce) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  const Ref<Table> zones = TimeZones(*workspace);
  const auto code_of = [](auto&& build) {
    try {
      build();
    } catch (const HrException& failure) {
      return failure.Code();
    }
    return S_OK;
  };
  EXPECT_EQ(code_of([&] { TimeZonePolygonIndex(*zones, L"Missing"); }), E_INVALIDARG);
  Field point{.name = L"Shape", .type = FieldType::kGeometry};
  point.geometry = {.type = GeometryType::kPoint, .spatial_reference = SpatialReference::Wgs84()};
  const Ref<Table> points =
      workspace->CreateTable({.name = L"Points", .fields = {point, {.name = L"TZID", .type = FieldType::kString}}});
  EXPECT_EQ(code_of([&] { TimeZonePolygonIndex(*points, L"TZID"); }), E_INVALIDARG);

  TimeZonePolygonIndex index(*zones, L"TZID");
  const TimeZone* vaduz = index.GetTimeZone(L"Europe/Vaduz");
  ASSERT_NE(vaduz, nullptr);
  EXPECT_EQ(index.GetTimeZone(L"Europe/Vaduz"), vaduz);
  EXPECT_NE(index.GetTimeZone(L"W. Europe Standard Time"), nullptr);
  EXPECT_EQ(index.GetTimeZone(L"Atlantis/Capital"), nullptr);
}

/// An incident row of the vendors' fields.
struct Incident {
  std::vector<IncidentValue> values = std::vector<IncidentValue>(CreateIncidentFields().size());

  IncidentValue& operator[](std::wstring_view name) {
    const std::vector<Field> fields = CreateIncidentFields();
    for (size_t i = 0; i < fields.size(); ++i) {
      if (fields[i].name == name) return values[i];
    }
    throw std::out_of_range("no such field");
  }
};

/// An incident at a place, which started at 09:00 UTC and ends at 11:30.
Incident IncidentAt(double x, double y) {
  Incident incident;
  incident[L"SHAPE"] = IncidentPoint{x, y};
  incident[L"Start_UTCTime"] = At(15, 9);
  incident[L"End_UTCTime"] = At(15, 11, 30);
  return incident;
}

TEST(LocalTimeFieldsEvaluator, ConvertsUtcTimesInTheRegionsZoneOrElseInThatOfThePoint) {
  const Ref<Workspace> workspace = CreateMemoryWorkspace();
  LocalTimeFieldsEvaluator local_times(std::make_unique<TimeZonePolygonIndex>(*TimeZones(*workspace), L"TZID"));
  std::vector<Field> fields = CreateIncidentFields();
  for (Field& field : fields) field.name = ToLower(field.name);
  local_times.Initialize(fields);

  Incident declared = IncidentAt(-74, 41);  // in New York, but the region says otherwise
  local_times.Evaluate(declared.values, L"Europe/Vaduz");
  EXPECT_NEAR(Days(declared[L"Start_LocalTime"]), At(15, 10).days, 1e-9);
  EXPECT_NEAR(Days(declared[L"End_LocalTime"]), At(15, 12, 30).days, 1e-9);
  EXPECT_EQ(declared[L"LastUpdated_LocalTime"], IncidentValue());  // no UTC time to convert

  Incident found = IncidentAt(-74, 41);
  found[L"End_UTCTime"] = L"not a time";
  local_times.Evaluate(found.values, L"");
  EXPECT_NEAR(Days(found[L"Start_LocalTime"]), At(15, 4).days, 1e-9);
  EXPECT_EQ(found[L"End_LocalTime"], IncidentValue());

  Incident nowhere = IncidentAt(100, 0);
  local_times.Evaluate(nowhere.values, L"");
  EXPECT_EQ(nowhere[L"Start_LocalTime"], IncidentValue());
  Incident unknown_zone = IncidentAt(-74, 41);
  local_times.Evaluate(unknown_zone.values, L"Atlantis/Capital");
  EXPECT_EQ(unknown_zone[L"Start_LocalTime"], IncidentValue());

  local_times.Initialize(
      {{.name = L"Start_UTCTime", .type = FieldType::kDate}, {.name = L"Start_LocalTime", .type = FieldType::kDate}});
  std::vector<IncidentValue> without_shape{At(15, 9), IncidentValue()};
  local_times.Evaluate(without_shape, L"Europe/Vaduz");
  EXPECT_EQ(without_shape[1], IncidentValue());
}

/// Writes the incidents of each region into a file, or fails the region with a refused sign-in.
class IncidentsLoader final : public ProviderLoader, public ProviderLoaderFactory {
 public:
  IncidentsLoader(TemporaryFolderProvider& folders, std::map<std::wstring, std::vector<Incident>> regions)
      : folders_(folders), regions_(std::move(regions)) {}

  std::unique_ptr<ProviderLoader> CreateLoader() override { return std::make_unique<IncidentsLoader>(*this); }
  void Load(const TrafficRegionEntry& region, std::vector<std::filesystem::path>& files, TrackCancel&) override {
    const auto incidents = regions_.find(region.name());
    if (incidents == regions_.end()) throw HrException(kTrafficSignInRefused, L"Refused.");
    IncidentFileWriter file(folders_.CreateFolder());
    file.BeginIncidentFile(CreateIncidentFields());
    for (const Incident& incident : incidents->second) {
      for (size_t i = 0; i < incident.values.size(); ++i) file.Put(i, incident.values[i]);
      file.FlushIncidentRow();
    }
    file.Commit();
    files.push_back(file.path());
  }

 private:
  TemporaryFolderProvider& folders_;
  std::map<std::wstring, std::vector<Incident>> regions_;
};

class IncidentFeatures : public testing::Test {
 protected:
  void SetUp() override {
    std::vector<Field> fields = CreateIncidentFields();
    std::erase_if(fields, [](const Field& f) { return f.name == L"Location"; });
    for (Field& field : fields) {
      if (field.name == L"Description") field.name = L"DESCRIPTION";
      if (field.type == FieldType::kGeometry) field.geometry.spatial_reference = SpatialReference::FromCode(3857);
    }
    incidents_ = workspace_->CreateTable({.name = L"Incidents", .fields = fields});
    incidents_->Insert({{L"IncidentType", L"OLD"}});
  }

  void Write(std::map<std::wstring, std::vector<Incident>> rows, std::vector<std::wstring> regions,
             TrackCancel* cancel = nullptr) {
    TrafficRegions chosen;
    for (const std::wstring& name : regions) {
      auto region = std::make_shared<TrafficRegionEntry>(name, L"");
      region->AddFeed({.url = L"https://127.0.0.1/" + name});
      chosen.push_back(region);
    }
    RegionIncidentEnumerator enumerator([&](TemporaryFolderProvider& folders) {
      loader_ = std::make_unique<IncidentsLoader>(folders, rows);
      return std::make_unique<TrafficDataEnumerator>(*loader_, chosen, 1);
    });
    WriteIncidentFeatures(enumerator, nullptr, *incidents_, &messages_, cancel);
  }

  std::vector<std::wstring> Types() {
    std::vector<std::wstring> types;
    for (Row& row : incidents_->Search()) types.push_back(row.Text(incidents_->FieldIndex(L"IncidentType")));
    return types;
  }

  Ref<Workspace> workspace_ = CreateMemoryWorkspace();
  Ref<Table> incidents_;
  std::unique_ptr<IncidentsLoader> loader_;
  Messages messages_;
};

TEST_F(IncidentFeatures, ReplaceTheFeaturesFieldByFieldWithCleanTextAndProjectedPoints) {
  Incident accident = IncidentAt(10, 47);
  accident[L"IncidentType"] = L"ACCIDENT";
  accident[L"Description"] = L"two\tlanes\nclosed";
  accident[L"Location"] = L"not in the class";
  Incident unplaced;
  unplaced[L"IncidentType"] = L"WEATHER";
  Write({{L"North", {accident, unplaced}}, {L"South", {}}}, {L"North", L"South", L"East"});

  EXPECT_THAT(Types(), UnorderedElementsAre(L"ACCIDENT", L"WEATHER"));
  const Ref<Row> first = incidents_->Search({.where = L"IncidentType = 'ACCIDENT'"})->Next();
  EXPECT_EQ(first->Text(incidents_->FieldIndex(L"Description")), L"two lanes closed");
  EXPECT_EQ(first->Value(L"Start_UTCTime").ToDate(), At(15, 9));
  const Ref<Geometry> shape = first->Shape();
  EXPECT_NEAR(shape->Position().x, 1113194.9, 0.5);
  EXPECT_EQ(shape->GetSpatialReference()->FactoryCode(), 3857);
  const Ref<Row> second = incidents_->Search({.where = L"IncidentType = 'WEATHER'"})->Next();
  EXPECT_TRUE(!second->Shape() || second->Shape()->IsEmpty());
  // The refused region is a warning beside those that gave incidents.
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_.All()[0].severity, Severity::kWarning);
}

TEST_F(IncidentFeatures, PlaceThePointsInAShapeFieldOfAnotherName) {
  std::vector<Field> fields = CreateIncidentFields();
  for (Field& field : fields) {
    if (field.type == FieldType::kGeometry) field.name = L"geom";
  }
  incidents_ = workspace_->CreateTable({.name = L"Points", .fields = fields});
  Write({{L"North", {IncidentAt(10, 47)}}}, {L"North"});

  const Ref<Row> row = incidents_->Search()->Next();
  ASSERT_TRUE(row->Shape() && !row->Shape()->IsEmpty());
  EXPECT_NEAR(row->Shape()->Position().x, 10, 1e-9);
  EXPECT_NEAR(row->Shape()->Position().y, 47, 1e-9);
}

TEST_F(IncidentFeatures, AFailedUpdateKeepsTheFeaturesThatWereThere) {
  try {
    Write({}, {L"North", L"South"});
    FAIL() << "every region was refused";
  } catch (const HrException& failure) {
    EXPECT_EQ(failure.Code(), kTrafficSignInRefused);
  }
  EXPECT_THAT(messages_.All(), IsEmpty());  // the shared reason is thrown, not forwarded
  EXPECT_THAT(Types(), ElementsAre(L"OLD"));

  const Ref<TrackCancel> stop = Make<TrackCancel>();
  stop->Cancel();
  EXPECT_THROW(Write({{L"North", {IncidentAt(10, 47)}}}, {L"North"}, stop.get()), HrException);
  EXPECT_THAT(Types(), ElementsAre(L"OLD"));
}

}  // namespace
}  // namespace kovu
