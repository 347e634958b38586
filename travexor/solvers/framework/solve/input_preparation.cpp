/*
 * Brings the stored network locations of barriers and inputs up to date before a solve, and
 * locates rows again from their shapes where the stored location will not do. InputPreparation
 * compares the network's build with the one the rows were located on, goes through the barrier
 * classes, has the session read its barriers anew, and only then turns to the inputs, whose
 * locating depends on them. Each class gets its own ClassRelocator, but all share one flag: a
 * barrier row that raises it makes the rows after it, in later classes too, be located again.
 */
#include "travexor/solvers/framework/solve/input_preparation.h"

#include "platform/geometry/projection.h"
#include "platform/network/barriers.h"
#include "travexor/context/gps_point.h"
#include "travexor/interfaces/location.h"
#include "travexor/interfaces/locator.h"
#include "travexor/locating/map_tolerances.h"
#include "travexor/schema/field_names.h"
#include "travexor/solvers/framework/solve/solve_session.h"

namespace kovu {
namespace {

constexpr double kDefaultBearingTolerance = 30;
constexpr int64_t kRowsPerProgressText = 100;

bool HasShape(const Row& row) {
  const Ref<Geometry> shape = row.Shape();
  return shape && !shape->IsEmpty();
}

bool ExcludesRestricted(IRZLocator* locator) {
  return Get(Require<IRZLocatorDefinition>(locator), &IRZLocatorDefinition::get_ExcludeRestrictedElements);
}

/// Makes a locator keep off what cannot be travelled, for as long as it lives.
class ExcludeRestrictedScope {
 public:
  // The old setting is read in the initialiser list, before the body changes it. If the change is
  // refused, the constructor throws and the destructor does not run.
  explicit ExcludeRestrictedScope(IRZLocator* locator)
      : locator_(Require<IRZLocatorDefinition>(locator)), before_(ExcludesRestricted(locator)) {
    Check(locator_->put_ExcludeRestrictedElements(true));
  }
  ExcludeRestrictedScope(const ExcludeRestrictedScope&) = delete;
  // The result code is dropped, as a destructor must not throw.
  ~ExcludeRestrictedScope() { locator_->put_ExcludeRestrictedElements(before_); }

 private:
  Ref<IRZLocatorDefinition> locator_;
  bool before_;
};

/// Decides for the rows of one class whether they are still where they should be, and locates those that are not.
class ClassRelocator {
 public:
  /// `relocate_all` holds for all classes; a row that shows the stored locations to be unreliable sets it.
  ClassRelocator(SolveSession& session, Table& table, IRZLocator& locator, bool& relocate_all)
      : session_(session),
        table_(table),
        locator_(locator),
        relocate_all_(relocate_all),
        may_relocate_(Get(Require<IRZLocatorDefinition>(&locator), &IRZLocatorDefinition::get_AllowAutoRelocate)),
        excludes_restricted_(ExcludesRestricted(&locator)),
        curb_field_(table.FindField(kCurbApproachField)),
        status_field_(table.FindField(kStatusField)),
        gps_point_(MakeGpsPoint()) {}

  // A row that can hold a point location is treated as a point barrier even if it can hold ranges
  // too. A barrier without a shape cannot be located from it: the row stays as it is, and the flag
  // is raised for the rows that follow.
  void PrepareBarrier(Row& row) {
    const auto point = As<IRZLocationObject>(&row);
    const auto ranges = As<IRZLocationRangesObject>(&row);
    if (!point && !ranges) return;
    if (!HasShape(row)) {
      relocate_all_ = true;
    } else if (point) {
      PreparePointBarrier(row, *point);
    } else {
      PrepareRangesBarrier(row, *ranges);
    }
  }

  // A row without a shape is left alone and, unlike a barrier, does not affect the other rows.
  void PrepareInput(Row& row) {
    const auto point = As<IRZLocationObject>(&row);
    if (point && HasShape(row) && !IsUsableInput(row)) RelocateInput(row, *point);
  }

 private:
  /// Null unless the rows have bearings.
  Ref<RZGPSPoint> MakeGpsPoint() const {
    const RZGPSPoint::Layout layout{.spatial_reference = session_.network().GetSpatialReference(),
                                    .bearing_field = table_.FindField(L"Bearing"),
                                    .latency_field = table_.FindField(L"NavLatency"),
                                    .tolerance_field = table_.FindField(L"BearingTol"),
                                    .default_tolerance = kDefaultBearingTolerance};
    // The class needs both the bearing and the tolerance field; the latency field may be missing.
    return layout.bearing_field >= 0 && layout.tolerance_field >= 0 ? Make<RZGPSPoint>(layout) : nullptr;
  }

  CurbApproach CurbApproachOf(const Row& row) const { return CurbApproach{curb_field_ < 0 ? 0 : row.Int(curb_field_)}; }

  /// Nothing also when every row is to be located again.
  std::optional<LocationRecord> StoredLocation(const Row& row) {
    if (!reader_) reader_.emplace(session_.network(), table_);
    // The flag is read for each row, because an earlier row of the same class may have raised it.
    return relocate_all_ ? std::nullopt : reader_->Read(row);
  }

  bool IsOnNetwork(const LocationRecord& location) const {
    // The element is asked for first, since the source is looked up only for a location that has
    // one.
    return location.HasElement() && session_.network().schema().Source(location.source_id).locatable;
  }

  // A failure to load the row throws, but the code of the locating itself is returned, because the
  // callers differ: a point barrier throws on it, while an input row is left as it was.
  HRESULT LocateByBearing(Row& row, LocateResult& found) {
    if (!navigator_) navigator_ = Get(session_.solver(), &RZSolver::CreateNavigator, &session_.context());
    Check(gps_point_->Load(&row));
    return Require<IRZNavigateLocator>(&locator_)->LocateGPSPoint(gps_point_, navigator_, CurbApproachOf(row), &found);
  }

  void PreparePointBarrier(Row& row, IRZLocationObject& point) {
    const std::optional<LocationRecord> stored = StoredLocation(row);
    // Where relocating is not allowed, a stored location is taken without a look at its source. A
    // row without one goes on to be located in either case.
    if (stored && (!may_relocate_ || IsOnNetwork(*stored))) return;
    LocateResult found;
    Check(gps_point_ ? LocateByBearing(row, found) : locator_.LocateRow(&row, &found));
    Check(found.location ? point.put_Location(found.location) : point.ClearLocation());
    // A barrier stands where it is placed, whether or not the place is the closest one or can be travelled.
    const bool is_located = found.location && Get(found.location, &IRZLocation::get_IsLocated);
    if (status_field_ >= 0)
      row.Set(status_field_, static_cast<int32_t>(is_located ? LocationStatus::kOk : LocationStatus::kNotLocated));
    row.Store();
  }

  // IDs from 1 to the edge count are known: with 500 edges, 0 and 501 both fail. True also when
  // there are no ranges.
  bool HasOnlyKnownEdges(IRZLocationRanges& ranges) const {
    const int64_t edge_count = session_.network().ElementCount(ElementType::kEdge);
    for (int32_t i = Get(ranges, &IRZLocationRanges::get_EdgeRangeCount); i-- > 0;) {
      ElementId edge = 0;
      EdgeDirection direction{};
      Stretch stretch;
      Check(ranges.QueryEdgeRange(i, &edge, &direction, &stretch.from, &stretch.to));
      if (edge < 1 || edge > edge_count) return false;
    }
    return true;
  }

  void PrepareRangesBarrier(Row& row, IRZLocationRangesObject& holder) {
    const Ref<IRZLocationRanges> stored = Get(holder, &IRZLocationRangesObject::get_LocationRanges);
    if (!relocate_all_ && stored && Get(stored, &IRZLocationRanges::get_Located)) {
      if (!may_relocate_ || HasOnlyKnownEdges(*stored)) return;
      // An edge that the network does not have shows that the locations were stored for other
      // data, so the rows still to come are located again as well.
      relocate_all_ = true;
    }
    const Ref<IRZLocationRanges> found = Get(locator_, &IRZLocator::LocateRowRanges, &row);
    if (found) Check(holder.put_LocationRanges(found));
    row.Store();
  }

  bool WasInTrouble(const Row& row) const {
    using enum LocationStatus;
    const LocationStatus status{status_field_ < 0 ? 0 : row.Int(status_field_)};
    // These rows are tried again even if their stored location can be read, since what stood in
    // the way may have changed since.
    return status == kElementNotLocated || status == kElementNotTraversable || status == kNotLocatedOnClosest;
  }

  bool IsUsableInput(const Row& row) {
    const std::optional<LocationRecord> stored = StoredLocation(row);
    // Where relocating is not allowed, having a stored location is enough, and neither the old
    // status nor the network is consulted.
    if (!stored || !may_relocate_) return stored.has_value();
    if (WasInTrouble(row)) return false;
    // Only a locator that keeps off restricted elements asks for more: the source must be
    // locatable, and the location must be open in at least one direction for the impedance.
    return !excludes_restricted_ ||
           (IsOnNetwork(*stored) &&
            FindOpenDirections(session_.forward_star(), session_.impedance().id, *stored).Any());
  }

  void RelocateInput(Row& row, IRZLocationObject& point) {
    const Ref<Geometry> shape = row.Shape();
    LocateResult found;
    if (shape->IsPoint() && gps_point_) {
      // On failure the row is not stored, so it keeps its old location and status.
      if (Failed(LocateByBearing(row, found))) return;
      // The test below needs a point as well as a location; without one the row would count as not
      // located.
      found.point = Get(gps_point_, &RZGPSPoint::get_Point);
    } else if (shape->IsPoint()) {
      Check(locator_.LocateEx(shape, CurbApproachOf(row), &found));
    }

    // A shape that is not a point has passed through neither branch above, so `found` is empty,
    // the location is cleared and the status becomes kNotLocated.
    LocationStatus status = LocationStatus::kNotLocated;
    if (found.point && found.location && Get(found.location, &IRZLocation::get_IsLocated)) {
      Check(point.put_Location(found.location));
      Check(point.SetSnapInfo(found.point, DistanceToNetworkInMeters(*shape, *found.point), found.not_displaced));
      status = found.not_displaced ? LocationStatus::kOk : LocationStatus::kNotLocatedOnClosest;
    } else {
      Check(point.ClearLocation());
    }
    if (status_field_ >= 0) row.Set(status_field_, static_cast<int32_t>(status));
    row.Store();
  }

  SolveSession& session_;
  Table& table_;
  IRZLocator& locator_;
  bool& relocate_all_;
  const bool may_relocate_;
  const bool excludes_restricted_;
  const int curb_field_;
  const int status_field_;
  Ref<RZGPSPoint> gps_point_;
  Ref<IRZNavigator> navigator_;
  std::optional<LocationReader> reader_;
};

/// Takes the classes of a context through their relocators.
class InputPreparation {
 public:
  explicit InputPreparation(SolveSession& session)
      : session_(session),
        context_(session.context()),
        context_impl_(Require<IRZContextImpl>(&context_)),
        default_locator_(Get(context_, &IRZContext::get_Locator)),
        progressor_(session.cancel()) {}

  void Run() {
    const ExcludeRestrictedScope exclude(default_locator_);
    NoteBuild();
    // A barrier lies where it was put, whether or not that place can be travelled.
    Ready(*default_locator_, nullptr);
    for (const Ref<Table>& table : Get(context_impl_, &IRZContextImpl::get_BarrierClasses)) PrepareClass(*table, true);

    // Barriers that the session read earlier do not reflect the rows just located. They are
    // dropped and read again at once, before the locator is readied with the context for the
    // inputs.
    session_.ForgetBarriers();
    session_.barriers();
    Ready(*default_locator_, &context_);
    for (const Ref<Table>& table : Get(context_impl_, &IRZContextImpl::get_InputClasses)) PrepareClass(*table, false);
    progressor_->SetMessage({});
  }

 private:
  void NoteBuild() {
    const auto build = static_cast<int32_t>(session_.network().BuildHash());
    // The current build is recorded before any row is located. The old value may also be the
    // marker kLocateSettingsChanged, which selects a different message below.
    const int32_t located_on = std::exchange(session_.definition().network_build_hash, build);
    // Rows located on build 7 stay when the network is still at 7, and are all located again when
    // it is at 9. With kNoBuildHash there is no earlier build to compare with, and the flag stays
    // down.
    relocate_all_ = located_on != kNoBuildHash && located_on != build;
    if (!relocate_all_) return;
    session_.messages().AddMessage(located_on == kLocateSettingsChanged ? Message::RelocatedAfterSettingsChange
                                                                        : Message::RelocatedAfterRebuild);
  }

  /// With a context, the locator learns what its solver cannot travel.
  void Ready(IRZLocator& locator, IRZContext* context) {
    // A locator that already has a network dataset keeps it.
    if (!Get(locator, &IRZLocator::get_NetworkDataset))
      Check(locator.putref_NetworkDataset(&session_.network(), nullptr));
    const HRESULT code = locator.PrepareNavigator(context, &session_.messages(), session_.cancel());
    // A failure counts only where the locator was given the context; without one it is passed
    // over.
    if (context) Check(code);
  }

  void PrepareClass(Table& table, bool holds_barriers) {
    // Without shapes there is nothing to locate the rows from.
    if (!table.IsFeatureClass()) return;
    Ref<IRZLocator> locator;
    bool is_default = true;
    Check(context_.GetClassLocator(Get(context_impl_, &IRZContextImpl::GetClassName, table.Name()), &locator,
                                   &is_default));
    // Run has readied the default locator already, so only a locator of the class's own needs it
    // here. For barriers it never gets the context, and for inputs only if it keeps off restricted
    // elements.
    if (!is_default) Ready(*locator, !holds_barriers && ExcludesRestricted(locator) ? &context_ : nullptr);

    // The flag is passed by reference, which is how one class's finding reaches the classes after
    // it.
    ClassRelocator relocator(session_, table, *locator, relocate_all_);
    const int64_t count = table.RowCount();
    if (count > 0) progressor_->Start(count);
    int64_t number = 0;
    for (Row& row : table.Update()) {
      session_.ThrowIfCancelled();
      progressor_->Step();
      // Limits the text to the first row of each hundred and the last one: 250 rows show it at 1,
      // 101, 201 and 250.
      if (++number % kRowsPerProgressText == 1 || number == count) {
        progressor_->SetMessage(Message::LocatingProgress(table.AliasName(), number, count));
      }
      holds_barriers ? relocator.PrepareBarrier(row) : relocator.PrepareInput(row);
    }
  }

  SolveSession& session_;
  IRZContext& context_;
  Ref<IRZContextImpl> context_impl_;
  Ref<IRZLocator> default_locator_;
  DetachedProgressor progressor_;
  bool relocate_all_ = false;
};

}  // namespace

void PrepareSolveInputs(SolveSession& session) {
  // With the marker kInputsArePrepared nothing is located, and the marker stays in the definition
  // because NoteBuild is not reached. A solver that has an owner is passed over in the same way.
  if (session.definition().network_build_hash == kInputsArePrepared || session.solver().owner()) return;
  const Stopwatch::Lap lap(session.metrics().locate_context);
  InputPreparation(session).Run();
}

double DistanceToNetworkInMeters(const Geometry& input, const Geometry& located) {
  const SpatialReference* reference = input.GetSpatialReference();
  if (!reference) return 0;
  // The located point is brought into the input's spatial reference first, so that both positions
  // are in the same coordinates when measured. An input without a reference has answered 0 above.
  const Vertex met = Projected(located.Position(), located.GetSpatialReference(), reference);
  return HorizontalDistanceInMetres(input.Position(), met, reference);
}

}  // namespace kovu
