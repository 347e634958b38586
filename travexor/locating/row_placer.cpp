/*
 * Finds the network location of each input row and writes it into the new row. The constructor
 * settles what holds for the whole load: whether rows are located by point or by ranges, and which
 * input fields store a location. Locate then takes a row's place from a GPS fix, from its stored
 * fields or by snapping its shape, and Write passes the resulting placement to the buffer. The
 * distance in the placement carries meaning between the two: a negative one tells Write that there
 * is no snapping to record.
 */
#include "travexor/locating/row_placer.h"

#include <algorithm>
#include <cmath>

#include "platform/com/ole_date.h"
#include "platform/geometry/projection.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/conversions.h"
#include "travexor/context/loaded_values.h"
#include "travexor/locating/locator.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kBuildTimeField = L"BuildTime";
/// Two seconds, in days.
constexpr double kBuildTimeTolerance = 2.0 / kSecondsPerDay;

bool HoldsDestinations(const LoadSettings& settings) {
  const GeometryDef* geometry = settings.target->GetGeometryDef();
  return geometry && geometry->type == GeometryType::kPoint && settings.definition->Name() != kBarriersClass;
}

}  // namespace

double SnapDistanceInMetres(const Geometry& input, const Geometry& snapped) {
  const SpatialReference* reference = input.GetSpatialReference();
  // Both points have to be in one system to be measured. If the input's is unknown, its
  // coordinates are taken as they are in the system of the snapped point.
  if (!reference || reference->IsUnknown()) reference = snapped.GetSpatialReference();
  return HorizontalDistanceInMetres(input.Position(),
                                    Projected(snapped.Position(), snapped.GetSpatialReference(), reference), reference);
}

// The interfaces of the buffer decide how rows are located, and one that offers both is located by
// point. locates_ranges_ reads locates_points_, which therefore has to stay declared before it in
// the class.
RowPlacer::RowPlacer(const LoadSettings& settings, const LoadOptions& options, const Fields& input, const Row& buffer)
    : settings_(settings),
      options_(options),
      locates_points_(settings.locator && Is<IRZLocationObject>(&buffer)),
      locates_ranges_(settings.locator && !locates_points_ && Is<IRZLocationRangesObject>(&buffer)),
      holds_destinations_(HoldsDestinations(settings)),
      curb_approach_(settings.field_map, kCurbApproachField, input),
      input_build_time_field_(options.check_input_build_time ? input.Find(kBuildTimeField) : -1),
      build_time_field_(buffer.FindField(kBuildTimeField)) {
  if (!settings.locator) return;
  network_ = Get(settings.locator, &IRZLocator::get_NetworkDataset);
  if (network_ && network_->BuildTime() > 0) build_time_ = UnixTimeToVariantDate(network_->BuildTime());
  FindStoredLocationFields(input);

  const auto locator = As<IRZLocatorDefinition>(settings.locator);
  // Only a locator that does exclude restricted elements is changed and remembered, so the
  // destructor never turns the exclusion on where it was off before.
  if (locator && !holds_destinations_ && Get(locator, &IRZLocatorDefinition::get_ExcludeRestrictedElements)) {
    Check(locator->put_ExcludeRestrictedElements(false));
    relaxed_locator_ = locator;
  }
}

RowPlacer::~RowPlacer() {
  // The result is left unchecked, since an exception must not leave a destructor.
  if (relaxed_locator_) relaxed_locator_->put_ExcludeRestrictedElements(true);
}

// The agent is kept even if the input lacks some of its fields; the indexes are kept only if all
// four are found. With 3, 4, -1 and 6 the smallest is -1, so none count as stored.
void RowPlacer::FindStoredLocationFields(const Fields& input) {
  using Names = IRZLocatorLocationFieldsAgentDefinition;
  if (Get(settings_.locator, &IRZLocator::get_LocatorAgentCount) == 0) return;
  const Ref<IRZLocatorAgent> first = Get(settings_.locator, &IRZLocator::get_LocatorAgent, 0);
  const auto names = As<Names>(first);
  if (!names) return;
  fields_agent_ = first;
  const auto find = [&](auto name) { return input.Find(Get(names, name)); };
  const LocationFieldIndexes fields{find(&Names::get_SourceIDFieldName), find(&Names::get_OIDFieldName),
                                    find(&Names::get_PositionFieldName), find(&Names::get_SideFieldName)};
  if (std::ranges::min(fields) >= 0) stored_location_fields_ = fields;
}

RowPlacement RowPlacer::Locate(Row& input) const {
  if (locates_points_) return LocatePoint(input);
  RowPlacement placement;
  if (locates_ranges_) placement.ranges = Get(settings_.locator, &IRZLocator::LocateRowRanges, &input);
  return placement;
}

// A row's own value goes first, then the default of the mappings for a value that is not a number,
// then 0.
CurbApproach RowPlacer::CurbApproachOf(const Row& input) const {
  const int32_t fallback = curb_approach_.default_value.value_or(Variant()).TryInt32().value_or(0);
  return CurbApproach{curb_approach_.input_field < 0
                          ? fallback
                          : input.Value(curb_approach_.input_field).TryInt32().value_or(fallback)};
}

bool RowPlacer::IsOfCurrentBuild(const Row& input) const {
  const std::optional<OleDate> time =
      input_build_time_field_ < 0 ? std::nullopt : input.Value(input_build_time_field_).TryDate();
  // A time 1.5 seconds off still matches and one 3 seconds off does not. A row without a readable
  // time is never current.
  return time && std::abs(build_time_ - time->days) <= kBuildTimeTolerance;
}

bool RowPlacer::CanTravel(const NetworkLocation& location, CurbApproach curb_approach) const {
  const NetworkSource* source = network_ ? network_->schema().FindSource(location.source_id) : nullptr;
  const auto locator = As<RZLocator>(settings_.locator);
  if (!source || !locator) return false;
  if (!locator->Navigator()) return true;

  const auto asked = Make<RZLocation>(location);
  bool along = true;
  bool against = true;
  // The navigator may shift the location it is asked about. A shifted one is refused, because the
  // row's fields would still name the old place.
  if (Failed(locator->Navigator()->IsNavigable(asked, source->element_type(), &along, &against)) ||
      asked->Value() != location)
    return false;
  // A direction helps only if the curb approach, travelled that way, calls for the side that is
  // stored. One such open direction is enough.
  const auto passes_on_its_side = [&](EdgeDirection direction) {
    return SideForApproach(curb_approach, direction, location.side) == location.side;
  };
  return (along && passes_on_its_side(EdgeDirection::kAlong)) ||
         (against && passes_on_its_side(EdgeDirection::kAgainst));
}

// False means that the fields are of no use, either because they hold no location or because
// theirs cannot be travelled. Only the latter is cleared.
bool RowPlacer::VerifyStoredLocation(Row& input, CurbApproach curb_approach) const {
  const NetworkLocation stored =
      ReadLocationFields(input, *stored_location_fields_, {.position = -1, .side = SideOfEdge{}});
  if (!stored.IsLocated()) return false;
  if (CanTravel(stored, curb_approach)) return true;
  WriteLocationFields(input, *stored_location_fields_, {});
  return false;
}

RowPlacement RowPlacer::LocatePoint(Row& input) const {
  const CurbApproach curb_approach = CurbApproachOf(input);
  const bool verifies = options_.verify_located_input;
  // Verification comes before the GPS branch, so a stored location that fails is cleared in the
  // input even when a fix then places the row. Without stored fields or verification there is
  // nothing to fail.
  const bool is_usable = !stored_location_fields_ || !verifies || VerifyStoredLocation(input, curb_approach);
  if (settings_.gps.point) return LocateFix(input, curb_approach);

  // Without verification the stored fields are taken at their word. With it they must also come
  // from the current build of the network, as object IDs and positions may differ in another.
  if (fields_agent_ && (!verifies || (is_usable && IsOfCurrentBuild(input)))) {
    // A row whose fields hold no location is loaded unlocated.
    RowPlacement placement;
    fields_agent_->LocateRowEx(&input, 0, curb_approach, &placement);
    return placement;
  }
  // An input with a build time gets here only if that did not match or the fields failed, so its
  // shape decides. Only verified fields without a build time to compare go on to the whole
  // locator.
  if (!stored_location_fields_ || input_build_time_field_ >= 0 || !is_usable) return SnapShapeOf(input, curb_approach);
  return {Get(settings_.locator, &IRZLocator::LocateRowEx, &input, curb_approach)};
}

RowPlacement RowPlacer::LocateFix(Row& input, CurbApproach curb_approach) const {
  const auto& [fix, navigator] = settings_.gps;
  // A row that is no fix leaves it without a point, and is loaded unlocated.
  fix->Load(&input);
  RowPlacement placement{Get(Require<IRZNavigateLocator>(settings_.locator), &IRZNavigateLocator::LocateGPSPoint, fix,
                             navigator, curb_approach)};
  if (LocationValueOf(placement.location).IsLocated()) {
    placement.point = Get(fix, &IRZGPSPoint::get_Point);
    // Zero instead of the initial -1 makes WriteLocation record the point of the fix.
    placement.meters = 0;
  }
  return placement;
}

RowPlacement RowPlacer::SnapShapeOf(const Row& input, CurbApproach curb_approach) const {
  // A multipoint is located at its first point, which is also the shape that its row gets.
  const Ref<Geometry> point = FirstPointOf(input.ShapeCopy().get());
  // The location is empty but not null, so Write still handles the row as a point that was not
  // located.
  if (!point) return {{.location = Make<RZLocation>()}};
  RowPlacement placement{Get(settings_.locator, &IRZLocator::LocateEx, point, curb_approach)};
  if (placement.point && !placement.point->IsEmpty()) placement.meters = SnapDistanceInMetres(*point, *placement.point);
  return placement;
}

void RowPlacer::Write(const RowPlacement& placement, Row& buffer) const {
  if (build_time_field_ >= 0 && build_time_ > 0) TrySet(buffer, build_time_field_, OleDate{build_time_});
  if (settings_.extra_field_copies && placement.source_feature) CopySourceFields(placement, buffer);
  if (placement.location) WriteLocation(placement, *Require<IRZLocationObject>(&buffer));
  if (placement.ranges) Check(Require<IRZLocationRangesObject>(&buffer)->put_LocationRanges(placement.ranges));
}

void RowPlacer::CopySourceFields(const RowPlacement& placement, Row& buffer) const {
  const auto source = settings_.extra_field_copies->find(LocationValueOf(placement.location).source_id);
  if (source == settings_.extra_field_copies->end()) return;
  for (const SourceFieldCopies::Copy& copy : source->second.copies) {
    // An empty source value is passed over, so the new row keeps what it already has in that
    // field.
    if (const Variant& value = placement.source_feature->Value(copy.source_field); value.HasValue())
      TrySet(buffer, copy.class_field, value);
  }
}

void RowPlacer::WriteLocation(const RowPlacement& placement, IRZLocationObject& row) const {
  Check(row.put_Location(placement.location));
  if (placement.point && placement.meters >= 0) {
    // With snap_shape a measured 12.5 metres is recorded as 0, without it as 12.5. The last
    // argument is false only for a destination that was displaced.
    Check(row.SetSnapInfo(placement.point, settings_.snap_shape ? 0 : placement.meters,
                          placement.not_displaced || !holds_destinations_));
  } else if (!stored_location_fields_) {
    // Without stored fields, a placement that has no snap distance is cleared. With them the row
    // keeps the location just put, since one read from fields has no distance either.
    Check(row.ClearLocation());
  }
}

bool RowPlacer::CountsAsLocated(const RowPlacement& placement) const {
  return !locates_points_ || LocationValueOf(placement.location).IsLocated();
}

}  // namespace kovu
