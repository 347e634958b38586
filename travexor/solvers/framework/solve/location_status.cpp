/*
 * Turns the rows of an input class into location records, and reports through status fields and
 * warnings which rows cannot be used. LocationReader reads the fields and looks up the network
 * element. LocationStatusChecker builds on it in two passes over one ClassLocations:
 * ValidateClassLocations fills the records and the invalid IDs, then CheckTraversableLocations
 * tests the records against a forward star and adds to the invalid IDs. An invalid record stays in
 * the list until DropInvalidLocations removes it. The free functions work on the same status
 * field, for single rows, whole tables and inputs solved through an internal class.
 */
#include "travexor/solvers/framework/solve/location_status.h"

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/forward_star.h"
#include "platform/network/network_dataset.h"
#include "travexor/locating/location_row.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

/// Positions this near the end of an edge lie at it: they may have been stored in single precision.
constexpr double kEndTolerance = 0x1p-22;

// Snaps to exactly 0 or 1 near an end, so that rounding cannot leave a location just short of it.
// The tolerance is about 2.4e-7: on an edge that ends at position 1, 0.9999999 gives 1, while
// 0.999999 goes through FractionAt.
double FractionOn(Edge edge, double position) {
  if (std::abs(position - edge.FromPosition()) <= kEndTolerance) return 0;
  return std::abs(position - edge.ToPosition()) <= kEndTolerance ? 1 : edge.FractionAt(position);
}

// The fraction counts in the direction of `edge`. A barrier may leave only pieces of an edge open,
// so the impedance is asked for the piece around the location and not for the whole edge; a
// negative value closes it.
bool IsOpenAt(const ForwardStar& star, int32_t impedance_id, Edge edge, double fraction) {
  if (star.IsRestricted(edge)) return false;
  const OpenPiece piece = star.OpenPieceAt(edge, fraction);
  return piece.Contains(fraction) && star.Value(edge, impedance_id, piece.from, piece.to) >= 0;
}

std::wstring NameOr(const Row& row, ResourceString unnamed) {
  const int field = row.FindField(kNameField);
  const std::wstring name = field < 0 ? L"" : row.Text(field);
  return name.empty() ? unnamed(row.Id()) : name;
}

/// Nothing for a value that is invalid, and `fallback` where the row holds none.
std::optional<double> ReadAmount(const Row& row, int field, double fallback, bool may_be_zero) {
  if (field < 0 || row.IsNull(field)) return fallback;
  const Variant& value = row.Value(field);
  if (value.IsText() && Trim(value.Text()).empty()) return fallback;
  const IDomain* domain = row.GetFields()[field].domain;
  // A domain decides before the number is looked at, so a positive amount outside it is invalid as
  // well.
  if (domain && !domain->MemberOf(value)) return std::nullopt;
  const std::optional<double> amount = value.TryDouble();
  // Where zero may stand, a domain lets negative amounts through too: -5 passes if the domain
  // holds it and is invalid in a field without one. Where zero may not stand, 0 and -5 are invalid
  // with or without a domain.
  return amount && (*amount > 0 || (may_be_zero && (*amount == 0 || domain))) ? amount : std::nullopt;
}

// Statuses that end in the default, kOk among them, have no text, and
// PropagateInternalLocationStatus then writes them without a warning.
std::optional<ResourceString> WarningFor(LocationStatus status) {
  switch (status) {
    case LocationStatus::kNotLocated:
      return Message::LocationUnlocated;
    case LocationStatus::kElementNotLocated:
      return Message::LocationWithoutElement;
    case LocationStatus::kElementNotTraversable:
      return Message::LocationNotTraversable;
    case LocationStatus::kNotReached:
      return Message::LocationNotReached;
    default:
      return std::nullopt;
  }
}

}  // namespace

void ClassLocations::DropInvalidLocations() {
  // Only the records go; `invalid` keeps its IDs, so callers can still tell which rows were left
  // out. Spans and indexes into the records do not survive this.
  std::erase_if(records, [&](const LocationRecord& record) { return invalid.contains(record.object_id); });
}

LocationReader::LocationReader(const NetworkDataset& network, const Table& table)
    : network_(network), curb_approach_(table.FindField(kCurbApproachField)) {
  // The indexes keep the order of kNetworkLocationFields, which ReadLocationFields relies on to
  // tell them apart.
  std::ranges::transform(kNetworkLocationFields, location_fields_.begin(),
                         [&](auto name) { return table.FieldIndex(name); });
}

std::optional<LocationRecord> LocationReader::Read(const Row& row) const {
  const NetworkLocation location = ReadLocationFields(row, location_fields_);
  if (!location.IsLocated()) return std::nullopt;
  LocationRecord record{.object_id = row.Id32(),
                        .source_id = location.source_id,
                        .source_oid = location.source_oid,
                        .source_position = location.position,
                        .side = location.side};
  // Without the field the record keeps its default approach; a value that gives no integer counts
  // as 0.
  if (curb_approach_ >= 0) record.ApproachBy(CurbApproach{row.Value(curb_approach_).TryInt32().value_or(0)});
  if (const Ref<Geometry> shape = row.Shape(); shape && shape->IsPoint() && !shape->IsEmpty()) {
    record.has_point = true;
    record.x = shape->Position().x;
    record.y = shape->Position().y;
  }
  // The record is returned even if no element is found, so callers have to ask HasElement before
  // they use the element.
  FindElement(record);
  return record;
}

void LocationReader::FindElement(LocationRecord& record) const {
  // Edges come first; a junction is looked up only when the source, feature and position lead to
  // no edge.
  if (const Edge edge = network_.EdgeAt(record.source_id, record.source_oid, record.source_position)) {
    record.element_type = ElementType::kEdge;
    record.element_id = edge.Id();
    // The stored position runs along the source feature, the record's along this one edge. A
    // feature can be split into several edges: on one that covers 0.2 to 0.6, a stored 0.6 becomes
    // 1.
    record.position = FractionOn(edge, record.source_position);
  } else if (const Junction junction = network_.JunctionOfFeature(record.source_id, record.source_oid)) {
    record.element_id = junction.Id();
  }
}

OpenDirections FindOpenDirections(const ForwardStar& star, int32_t impedance_id, const LocationRecord& location) {
  // A junction has no direction, so both answers are the same, and CheckTraversableLocations never
  // narrows its approach.
  if (!location.IsOnEdge()) {
    const Junction junction = star.JunctionById(location.element_id);
    const bool is_open = !star.IsRestricted(junction) && star.Value(junction, impedance_id) >= 0;
    return {is_open, is_open};
  }
  const Edge edge = star.EdgeById(location.element_id, EdgeDirection::kAlong);
  // The opposite edge is measured from its other end: a location at 0.25 along lies at 0.75
  // against. A direction that the record itself rules out is not tested at all.
  return {location.along && IsOpenAt(star, impedance_id, edge, location.position),
          location.against && IsOpenAt(star, impedance_id, edge.Opposite(), 1 - location.position)};
}

LocationStatusChecker::LocationStatusChecker(const NetworkDataset& network, Table& table, Messages* messages,
                                             TrackCancel* cancel)
    : network_(network), table_(table), messages_(messages), cancel_(cancel), class_name_(table.AliasName()) {}

// Each row takes one of four ways: unchecked, not located, on a source that is not located on, or
// with a record. A row that passes keeps the status it has, as nothing here writes kOk.
ClassLocations LocationStatusChecker::ValidateClassLocations(const ValueFields& fields,
                                                             const std::set<int32_t>& unchecked) {
  const LocationReader reader(network_, table_);
  ClassLocations locations{&table_};
  bool told_to_rebuild = false;
  for (Row& row : table_.Update()) {
    ThrowIfCancelled(cancel_);
    std::optional<LocationRecord> record = reader.Read(row);
    if (unchecked.contains(row.Id32())) {
      // These rows never enter `invalid`, and their value fields are not read, so costs, cutoff
      // and target count keep the record's defaults.
      locations.records.push_back(record.value_or(LocationRecord{.object_id = row.Id32()}));
      continue;
    }
    const NetworkSource* source = record ? network_.schema().FindSource(record->source_id) : nullptr;
    bool is_valid = false;
    if (!record) {
      if (tells_of_rows_off_the_network_) {
        // A row that is not located gets only the warning; its status is left alone.
        Warn(solver_error::kLocationNotLocated, Message::LocationUnlocated(LocationName(row), class_name_));
      }
    } else if (source && !source->locatable) {
      WriteLocationStatus(row, LocationStatus::kElementNotLocated);
      if (tells_of_rows_off_the_network_) {
        Warn(solver_error::kUnlocatableSource, Message::LocationOnUnlocatableSource(LocationName(row), class_name_));
      }
    } else {
      // ReadValues stands first so that bad values are reported even for a row without element.
      // The record is kept in either case, and `invalid` tells it apart.
      is_valid = ReadValues(row, fields, *record) && record->HasElement();
      locations.records.push_back(*record);
      // Comes after ReadValues, so the missing element replaces a status of invalid field values.
      if (!record->HasElement()) WriteLocationStatus(row, LocationStatus::kElementNotLocated);
      // One warning serves the whole class: if 500 rows lack an element, all 500 get the status
      // but only the first is named. The exchange stands last, so the flag is set only when a
      // warning is really given.
      if (!record->HasElement() && tells_of_rows_off_the_network_ && !std::exchange(told_to_rebuild, true)) {
        Warn(solver_error::kLocationNotLocated, Message::LocationWithoutElement(LocationName(row), class_name_));
      }
    }
    if (!is_valid) locations.invalid.insert(row.Id32());
  }
  return locations;
}

bool LocationStatusChecker::ReadValues(Row& row, const ValueFields& fields, LocationRecord& record) {
  bool is_valid = true;
  // A bad value does not end the reading, so a row with two of them gets two warnings. The
  // fallback takes its place, which leaves a usable number in the record.
  const auto read = [&](int field, double fallback, bool may_be_zero) {
    const std::optional<double> amount = ReadAmount(row, field, fallback, may_be_zero);
    if (!amount) {
      is_valid = false;
      Reject(row, LocationStatus::kInvalidFieldValues, solver_error::kInvalidFieldValue,
             Message::InvalidFieldValue(row.GetFields()[field].name, class_name_, row.Id()));
    }
    return amount.value_or(fallback);
  };
  record.added_cost = read(fields.added_cost, 0, true);
  record.cutoff = read(fields.cutoff, fields.default_cutoff, false);
  // The limit is applied while the number is still a double, because a cast of 1e12 to int32_t
  // would be undefined. Fractions are cut off: 2.7 targets become 2.
  record.target_count =
      static_cast<int32_t>(std::min<double>(read(fields.target_count, fields.default_target_count, true), kAllTargets));
  return is_valid;
}

void LocationStatusChecker::CheckTraversableLocations(const ForwardStar& star, int32_t impedance_id,
                                                      ClassLocations& locations) {
  const WriteBatch batch(table_);
  for (LocationRecord& record : locations.records) {
    ThrowIfCancelled(cancel_);
    // There is nothing to test here; ValidateClassLocations has already dealt with rows that lack
    // an element.
    if (!record.HasElement()) continue;
    const OpenDirections open = FindOpenDirections(star, impedance_id, record);
    if (!open.Any()) {
      // Records carry only the object ID, so the row is fetched again for its name and status.
      const Ref<Row> row = table_.GetRow(record.object_id);
      Reject(*row, LocationStatus::kElementNotTraversable, solver_error::kLocationNotTraversable,
             Message::LocationNotTraversable(LocationName(*row), class_name_));
      locations.invalid.insert(record.object_id);
    } else if (open.along != open.against) {
      // The side is given as seen along the edge, so it swaps for travel against it. On the right
      // side, along only gives kRightSide and against only kLeftSide; on the left side it is the
      // other way round.
      record.ApproachBy(open.along == (record.side == SideOfEdge::kRight) ? CurbApproach::kRightSide
                                                                          : CurbApproach::kLeftSide);
    }
  }
}

void LocationStatusChecker::Reject(Row& row, LocationStatus status, HRESULT code, const std::wstring& warning) {
  WriteLocationStatus(row, status);
  Warn(code, warning);
}

void LocationStatusChecker::Warn(HRESULT code, const std::wstring& warning) {
  // Without messages the warning is lost, but Reject has written the status by then.
  if (messages_) messages_->AddWarning(warning, code);
}

std::vector<int32_t> MarkLocationsWithoutElement(const NetworkDataset& network, Table& table,
                                                 const std::set<int32_t>& skipped) {
  const LocationReader reader(network, table);
  std::vector<int32_t> marked;
  for (Row& row : table.Update()) {
    if (skipped.contains(row.Id32())) continue;
    const std::optional<LocationRecord> record = reader.Read(row);
    // Rows that are not located are neither marked nor listed.
    if (!record) continue;
    const NetworkSource* source = network.schema().FindSource(record->source_id);
    if (record->HasElement() && source && source->locatable) continue;
    WriteLocationStatus(row, LocationStatus::kElementNotLocated);
    // Listed even if the row had this status before and WriteLocationStatus stored nothing.
    marked.push_back(row.Id32());
  }
  return marked;
}

std::wstring LocationName(const Row& row) { return NameOr(row, Message::UnnamedLocation); }

std::wstring GetRowDisplayName(const Row& row) { return NameOr(row, Message::RowByObjectId); }

void WriteLocationStatus(Row& row, LocationStatus status) {
  const int field = row.FindField(kStatusField);
  const auto code = static_cast<int32_t>(status);
  // A status that yields no integer equals no code and is therefore replaced.
  if (field < 0 || row.Value(field).TryInt32() == code) return;
  row.Set(field, code);
  row.Store();
}

void MarkUnplaced(Row& row) {
  const int field = row.FindField(kStatusField);
  // A status that yields no integer counts as 0, which is kOk, so a row that was never given one
  // is marked too.
  if (field >= 0 && row.Value(field).TryInt32().value_or(0) == static_cast<int32_t>(LocationStatus::kOk))
    WriteLocationStatus(row, LocationStatus::kNotLocated);
}

bool HasLocationStatus(const Row& row, LocationStatus status) {
  const int field = row.FindField(kStatusField);
  return field >= 0 && row.Value(field).TryInt32() == static_cast<int32_t>(status);
}

void PropagateInternalLocationStatus(Table& input_class, Table& internal_class,
                                     const std::unordered_map<int32_t, int32_t>& inputs,
                                     const std::set<int32_t>& took_part, Messages* messages) {
  const int status_field = internal_class.FindField(kStatusField);
  // Checked before the first row is touched, so a failure here leaves the inputs unchanged.
  if (status_field < 0 || input_class.FindField(kStatusField) < 0)
    throw HrException(E_UNEXPECTED, Message::UnexpectedError);

  std::unordered_map<int32_t, LocationStatus> statuses;
  for (const Row& row : internal_class.Search()) {
    if (const auto input = inputs.find(row.Id32()); input != inputs.end()) {
      // If several internal rows stand for one input, the last one read decides.
      statuses[input->second] = LocationStatus{row.Int(status_field)};
    }
  }
  for (Row& row : input_class.Update()) {
    if (!took_part.contains(row.Id32())) continue;
    // The lookup creates a missing entry with the value 0, kOk. An input that took part but has no
    // internal row thus loses an older error status.
    const LocationStatus status = statuses[row.Id32()];
    WriteLocationStatus(row, status);
    if (const std::optional<ResourceString> warning = WarningFor(status); warning && messages) {
      messages->AddWarning((*warning)(GetRowDisplayName(row), input_class.AliasName()));
    }
  }
}

}  // namespace kovu
