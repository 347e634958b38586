#include "travexor/traffic/providers/incident_features.h"

#include <algorithm>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/store/edit_scope.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/workspace.h"
#include "travexor/traffic/providers/traffic_messages.h"

namespace kovu {
namespace {

/// A field of the incident rows that the feature class has too.
struct FieldPair {
  int target = -1;
  size_t record = 0;
  FieldType type = FieldType::kString;
  int32_t record_length = 0;  ///< Longer texts are cut to it; 0 for any length.
};

/// Fields pair by name, but the point goes into the class's shape field whatever that is called: a class made by
/// another program may name it "geom", and its incidents would otherwise lose their places.
std::vector<FieldPair> MatchIncidentFields(const Fields& target, const std::vector<Field>& record) {
  std::vector<FieldPair> pairs;
  for (int i = 0; i < target.Count(); ++i) {
    const Field& field = target[i];
    if (field.type == FieldType::kOid) continue;
    const auto same = std::ranges::find_if(record, [&](const Field& r) {
      return field.type == FieldType::kGeometry ? r.type == FieldType::kGeometry : EqualsNoCase(r.name, field.name);
    });
    if (same == record.end()) continue;
    pairs.push_back({i, static_cast<size_t>(same - record.begin()), field.type, same->length});
  }
  return pairs;
}

/// Control characters become spaces, so that a description stays on one line.
std::wstring CleanText(std::wstring text, int32_t length) {
  std::ranges::replace_if(
      text, [](wchar_t c) { return c < L' '; }, L' ');
  if (length > 0 && text.size() > static_cast<size_t>(length)) text.resize(static_cast<size_t>(length));
  return text;
}

class IncidentFeatureWriter {
 public:
  IncidentFeatureWriter(Table& incidents, LocalTimeFieldsEvaluator* local_times)
      : rows_(incidents), reference_(incidents.GetSpatialReference()), local_times_(local_times) {}

  void WriteRegionIncidents(IncidentFileReader& records, std::wstring_view time_zone) {
    const std::vector<Field>& fields = records.Fields();
    if (fields.empty()) return;
    const std::vector<FieldPair> pairs = MatchIncidentFields(*rows_.table().GetFields(), fields);
    if (local_times_ != nullptr) local_times_->Initialize(fields);
    std::vector<IncidentValue> row;
    while (records.Next(row)) {
      if (local_times_ != nullptr) local_times_->Evaluate(row, time_zone);
      Insert(pairs, row);
    }
  }

  void Flush() { rows_.Flush(); }

 private:
  void Insert(const std::vector<FieldPair>& pairs, const std::vector<IncidentValue>& row) {
    Row& feature = rows_.buffer();
    feature.Reset();
    for (const FieldPair& pair : pairs) {
      const IncidentValue& value = row[pair.record];
      if (const auto* point = std::get_if<IncidentPoint>(&value)) {
        if (pair.type != FieldType::kGeometry) continue;
        const Ref<Geometry> shape = MakePoint({point->x, point->y}, SpatialReference::Wgs84());
        shape->Project(reference_);
        feature.SetShape(shape.get());
      } else if (const auto* text = std::get_if<std::wstring>(&value)) {
        feature.Set(pair.target, CleanText(*text, pair.record_length));
      } else if (const auto* time = std::get_if<OleDate>(&value)) {
        feature.Set(pair.target, *time);
      }
    }
    rows_.Insert();
  }

  InsertCursor rows_;
  Ref<SpatialReference> reference_;
  LocalTimeFieldsEvaluator* local_times_;
};

}  // namespace

void WriteIncidentFeatures(RegionIncidentEnumerator& regions, LocalTimeFieldsEvaluator* local_times, Table& incidents,
                           Messages* messages, TrackCancel* cancel) {
  const Ref<Workspace> workspace = incidents.GetWorkspace();
  if (!workspace) throw HrException(E_UNEXPECTED, L"The incidents feature class is in no workspace.");
  // The old features go in the same edit as the new ones come, so that a failed update takes nothing away.
  EditScope edit(workspace.get());
  incidents.DeleteAllRows();
  IncidentFeatureWriter writer(incidents, local_times);

  TrafficMessagesHandler handler(TrafficUpdateKind::kIncidents);
  RegionCounts counts{.seen = regions.RegionCount()};
  RegionIncidentEnumerator::Entry entry;
  regions.StopOnCancel(cancel);
  while (regions.Next(entry)) {
    if (cancel != nullptr && !cancel->Continue()) throw HrException(E_ABORT);
    if (entry.records) {
      writer.WriteRegionIncidents(*entry.records, entry.time_zone);
      ++counts.read;
    }
    if (entry.error) handler.AddError(entry.region, *entry.error);
  }
  ForwardRegionMessages(handler, counts, messages, L"No region gave traffic incidents.");
  writer.Flush();
  edit.Commit();
}

std::unique_ptr<LocalTimeFieldsEvaluator> LocalTimesOf(const TimeZoneBoundaries* time_zones) {
  if (time_zones == nullptr) return nullptr;
  if (time_zones->zones == nullptr || time_zones->name_field.empty()) {
    throw HrException(E_INVALIDARG, L"Time zones need both their polygons and the field that names them.");
  }
  return std::make_unique<LocalTimeFieldsEvaluator>(
      std::make_unique<TimeZonePolygonIndex>(*time_zones->zones, time_zones->name_field));
}

}  // namespace kovu
