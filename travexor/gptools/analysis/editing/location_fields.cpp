/*
 * Locates the features of a table view and writes the results into the table's own fields, within
 * one edit. CalculateLocationFields begins the edit, adds the absent fields and only then builds a
 * LocationWriter, which looks up its field indexes once and is given one row at a time. The writer
 * sends points to LocateEx and other shapes to LocateRanges. It also remembers whether a curb
 * approach was invalid, so that one warning serves the whole run.
 */
#include "travexor/gptools/analysis/editing/location_fields.h"

#include "platform/framework/object_stream.h"
#include "platform/store/table.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/editing/table_edits.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/location.h"
#include "travexor/locating/row_placer.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/words.h"

namespace kovu {
namespace {

namespace msg = gp::msg;
using enum LocationValue::Index;

// The progress text is renewed at features 0, 10, 20 and so on, while the progress bar steps with
// each feature.
constexpr int64_t kFeaturesPerMessage = 10;

// Gives -1 both for a field that is not wanted and for one that the input lacks. A field that is
// present with another type throws, so an index from here can be written to without a further test
// of the type.
int IndexOfTyped(const Fields& input, const Field& field) {
  const int index = field.name.empty() ? -1 : input.Find(field.name);
  if (index < 0 || input[index].type == field.type) return index;
  throw gp::ToolError(msg::kFieldMustHaveType, field.name, KeywordOf(FieldTypeKeywords, field.type));
}

/// Locates features and sets their fields.
class LocationWriter {
 public:
  // Must run after the missing fields have been added; otherwise their indexes would be -1 and Set
  // would drop their values without a word.
  LocationWriter(const Fields& input, const LocationFields& wanted, IRZLocator& locator, Messages& messages)
      : locator_(locator),
        status_(FindLongField(input, kStatusField, msg::kStatusFieldNotLong, messages)),
        curb_approach_(FindLongField(input, kCurbApproachField, msg::kCurbApproachFieldNotLong, messages)) {
    // Fills a slot for each value, in the order of LocationValue, which is what lets Set find a
    // field by kSnapX or kRanges.
    std::ranges::transform(wanted, indexes_.begin(), [&](const Field& field) { return IndexOfTyped(input, field); });
  }

  bool SawInvalidCurbApproach() const { return saw_invalid_curb_approach_; }

  /// Says whether the feature was located.
  bool Write(Row& feature) {
    const Ref<Geometry> shape = feature.ShapeCopy();
    // The row is not stored, so its location fields keep what they held, and it counts as not
    // located.
    if (!shape) return false;
    return shape->IsPoint() ? WritePoint(feature, *shape) : WriteRanges(feature, *shape);
  }

 private:
  // Status and curb approach are extras: one of the wrong type brings a warning and is then
  // treated as absent, where IndexOfTyped would throw.
  static int FindLongField(const Fields& input, std::wstring_view name, int32_t wrong_type, Messages& messages) {
    const int index = input.Find(name);
    if (index < 0 || input[index].type == FieldType::kInteger) return index;
    messages.Add(gp::Warning(wrong_type));
    return -1;
  }

  /// A feature that the locator fails on is passed over, unless every other would fail too.
  static bool Answered(HRESULT code) {
    // Thrown from here, the failure leaves the run before KeepEdits, and the whole edit is undone.
    // A failure of this one feature gives false, and its row stays as it was.
    if (ConcernsEveryRow(code)) throw HrException(code);
    return Succeeded(code);
  }

  CurbApproach CurbApproachOf(const Row& feature) {
    // An input without the field counts as holding 0 in each row. An unknown number does not stop
    // the feature: it is located with either side allowed, and the flag is raised.
    const auto approach = static_cast<CurbApproach>(curb_approach_ < 0 ? 0 : feature.Int(curb_approach_));
    if (IsKnownCurbApproach(approach)) return approach;
    saw_invalid_curb_approach_ = true;
    return CurbApproach::kEitherSide;
  }

  // Once the locator has answered, the row is written even if no location was found, so that
  // values from an earlier run do not linger beside a status of not located.
  bool WritePoint(Row& feature, Geometry& point) {
    LocateResult found;
    if (!Answered(locator_.LocateEx(&point, CurbApproachOf(feature), &found))) return false;
    const NetworkLocation location = LocationValueOf(found.location);
    Set(feature, kSourceID, location.source_id);
    Set(feature, kSourceOID, location.source_oid);
    Set(feature, kPosition, location.position);
    Set(feature, kSide, static_cast<int32_t>(location.side));

    // The snapped point may be absent or empty. Either way the coordinates become 0 and the
    // distance -1, which cannot be taken for the true distance 0 of a feature lying on the
    // network.
    const bool is_snapped = found.point && !found.point->IsEmpty();
    const Vertex snapped = is_snapped ? found.point->Position() : Vertex{0, 0};
    Set(feature, kSnapX, snapped.x);
    Set(feature, kSnapY, snapped.y);
    Set(feature, kSnapZ, is_snapped ? snapped.z : 0.0);
    Set(feature, kDistance, is_snapped ? SnapDistanceInMetres(point, *found.point) : -1.0);

    // Tells apart a located feature that was displaced from one that was not. The next line uses
    // it only when there is a location, so an unlocated feature is kNotLocated whatever
    // not_displaced says.
    const LocationStatus if_located = found.not_displaced ? LocationStatus::kOk : LocationStatus::kNotLocatedOnClosest;
    const LocationStatus status = location.IsLocated() ? if_located : LocationStatus::kNotLocated;
    if (status_ >= 0) feature.Set(status_, static_cast<int32_t>(status));
    feature.Store();
    return location.IsLocated();
  }

  // Writes the ranges field alone; the point fields and the status of a line or polygon are left
  // as they are. A locator that succeeds without giving ranges counts as not having located the
  // feature.
  bool WriteRanges(Row& feature, Geometry& shape) {
    Ref<IRZLocationRanges> ranges;
    if (!Answered(locator_.LocateRanges(&shape, &ranges)) || !ranges) return false;
    Set(feature, kRanges, SaveObject(ranges));
    feature.Store();
    return true;
  }

  // Ignores a value whose field is not in the table, so the callers can set each value without
  // asking which ones are wanted.
  void Set(Row& feature, LocationValue::Index value, Variant content) const {
    if (indexes_[value] >= 0) feature.Set(indexes_[value], std::move(content));
  }

  IRZLocator& locator_;
  const int status_;
  const int curb_approach_;
  std::array<int, kCount> indexes_;
  bool saw_invalid_curb_approach_ = false;
};

/// An input that is only read is refused first, and a field of the wrong type before any is added, so that no message
/// tells of fields that are not kept.
void AddMissingLocationFields(Table& table, const LocationFields& fields, gp::Execution& run) {
  ExplainFailure(run.messages, msg::kCannotAddLocationFields, [&] { table.CheckWritable(); });
  // Called only for its throw; the index is not needed yet.
  for (const Field& field : fields) IndexOfTyped(*table.GetFields(), field);
  for (const Field& field : fields) {
    // The table is asked anew on each turn, so a name that is wanted for two values is added once.
    if (field.name.empty() || table.FindField(field.name) >= 0) continue;
    ExplainFailure(run.messages, msg::kCannotAddLocationFields, [&] { AddFieldToTable(table, field, run); });
  }
}

}  // namespace

// The order must be that of LocationValue::Index, since the writer pairs the two by position.
// Hence the distance stands before the snapped Z.
LocationFields DefaultLocationFields() {
  const auto field = [](std::wstring_view name, FieldType type) { return Field{std::wstring(name), type}; };
  using enum FieldType;
  return {field(kSourceIDField, kInteger),         field(kSourceOIDField, kInteger), field(kPosAlongField, kDouble),
          field(kSideOfEdgeField, kInteger),       field(kSnapXField, kDouble),      field(kSnapYField, kDouble),
          field(kDistanceToNetworkField, kDouble), field(kSnapZField, kDouble),      field(kLocationsField, kBlob)};
}

std::vector<Field> WithLocationFields(const Fields& fields, const LocationFields& wanted) {
  std::vector<Field> all = fields.List();
  // Only names are compared, not types. For a table that has just SourceID, the default fields add
  // the other eight.
  std::ranges::copy_if(wanted, std::back_inserter(all),
                       [&](const Field& field) { return !field.name.empty() && fields.Find(field.name) < 0; });
  return all;
}

void CalculateLocationFields(const gp::TableView& input, std::wstring_view input_name, const LocationFields& fields,
                             IRZLocator& locator, gp::Execution& run) {
  const std::unique_ptr<EditScope> edit = BeginEditing(*input.table, run.messages);
  AddMissingLocationFields(*input.table, fields, run);
  LocationWriter writer(*input.table->GetFields(), fields, locator, run.messages);

  // The rows are chosen beforehand, since the view's query may read the fields that are written.
  const std::vector<int64_t> ids = input.table->SelectIds(input.filter);
  const DetachedProgressor progress(&run.track_cancel);
  progress->Start(std::ssize(ids));
  int64_t read = 0;
  int64_t located = 0;
  for (Row& feature : input.table->Update({.ids = ids})) {
    // Tested before the row is touched. The throw passes KeepEdits by, so the fields added and the
    // rows written so far are undone.
    if (!run.track_cancel.Continue()) throw Cancelled(Message::OperationCanceled);
    progress->Step();
    if (read % kFeaturesPerMessage == 0)
      progress->SetMessage(Message::CalculatingLocations(input_name, read, ids.size()));
    ++read;
    located += writer.Write(feature);
  }
  // Comes before the closing messages, so that a count of located features is reported only for
  // edits that were kept.
  KeepEdits(*edit, run.messages);
  if (writer.SawInvalidCurbApproach()) run.messages.Add(gp::Warning(msg::kInvalidCurbApproaches));
  ReportLocatedCount(located, read, run.messages);
}

}  // namespace kovu
