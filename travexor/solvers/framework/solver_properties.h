#pragma once

#include <initializer_list>
#include <span>
#include <string_view>

#include "platform/framework/document_version.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/resource_string.h"
#include "travexor/base/solver_error.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/solver.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/definition/solver_definition.h"
#include "travexor/solvers/framework/definition/time_settings.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {

struct SolverSchema;

/// What sets one kind of solver apart, as far as it is data.
///
///     const SolverTraits kTraits{.kind = SolverKind::kRoute,
///                                .routes = RouteFamily::kStopSequence,
///                                .name = L"Route Solver",
///                                .display_name = Message::RouteSolverName,
///                                .schema = RouteSchema,
///                                .output_class = kRoutesClass,
///                                .stream_versions = {{.common = 0, .written_from = 1},
///                                                    {.common = 1},
///                                                    {.common = 2, .written_from = 2},
///                                                    {.common = 3, .written_from = 4},
///                                                    {.common = 5, .written_from = 100}},
///                                .has_time_fields = true};
/// One version of a solver's stream; its place in SolverTraits::stream_versions is its number.
struct SolverStreamVersion {
  /// The version of the common part (the solver definition) that it holds.
  int16_t common = 0;
  /// The oldest document that is written at this version, up to the next version's. kReadOnly for a version that
  /// is only read, as a document version that wrote it no longer does.
  DocumentVersion written_from = kReadOnly;

  static constexpr DocumentVersion kReadOnly = -1;
};

using SolverStreamVersions = std::initializer_list<SolverStreamVersion>;

/// The version of the stream that `document` is written at: that of the last row written from it or before, and
/// kNotSaved for a document older than them all.
int16_t SolverSaveVersion(SolverStreamVersions versions, DocumentVersion document);

struct SolverTraits {
  SolverKind kind = SolverKind::kUnknown;
  RouteFamily routes = RouteFamily::kNone;
  std::wstring_view name;
  ResourceString display_name;
  const SolverSchema& schema;
  /// The class that the setting "AlwaysUseMemory" applies to.
  std::wstring_view output_class;
  /// Every version of the solver's stream, oldest first. The last is the current version.
  SolverStreamVersions stream_versions;
  /// Whether its inputs have date fields, which may be in UTC.
  bool has_time_fields = false;
  bool can_use_hierarchy = true;
  /// Whether it can avoid and prefer, as well as prohibit.
  bool takes_scaled_restrictions = true;
  /// Whether a solver that it owns starts at its time of day, when it has one.
  bool lends_time_of_day = false;
  /// What its solves keep of the elements they traverse. A kind for which that depends on its settings overrides
  /// IRZSolverKind::get_NoTraversalReason.
  enum class Traversal { kNotKept, kKept, kNotSupported } traversal = Traversal::kNotKept;
  /// Whether the times of a solve follow the impedance, whatever the settings.
  bool times_follow_impedance = false;
  /// Whether only its classic search keeps the elements that a solve traverses.
  bool traversal_only_on_classic_search = false;
  /// Whether its solves name every point barrier that is not located or lies on no element of the network
  /// themselves, so that loading the barriers tells of none.
  bool names_barriers_off_the_network = false;
  /// The group of the user's settings that holds this kind's own, such as settings_key::kVRPSolver; empty for none.
  std::wstring_view settings_group;
};

/// The first layer of a solver: the common settings, and the interfaces through which they are read and changed.
class SolverProperties
    : public Implements<Unknown, IRZSolverDefinition, IRZSolverTravelModeDefinition, IRZSolverDefinitionImpl,
                        IRZSolverOutputGeneralization, IRZSolverOutputGeneralizationImpl, IRZSolverOverrides,
                        IRZTimeAwareSolverSettings, IRZDateTimeSynchronizeSolverDefinition> {
 public:
  const SolverTraits& traits() const { return traits_; }
  SolverDefinition& definition() { return definition_; }
  const SolverDefinition& definition() const { return definition_; }
  TimeSettings& time() { return time_; }
  const TimeSettings& time() const { return time_; }
  /// Null before the first solve.
  NetworkDataset* last_network() const { return last_network_.get(); }

  /// Marks the solver as changed since it was saved.
  void SetModified() { modified_ = true; }

  /// Restores the defaults. A solver kind calls this first, and then resets its own settings.
  virtual void ResetProperties();

  HRESULT get_AccumulateAttributeNames(Ref<StringArray>* names) override;
  HRESULT put_AccumulateAttributeNames(StringArray* names) override;
  HRESULT get_RestrictionAttributeNames(Ref<StringArray>* names) override;
  HRESULT put_RestrictionAttributeNames(StringArray* names) override;
  HRESULT put_ImpedanceAttributeName(std::wstring_view name) override { return Keep(definition_.impedance, name); }
  HRESULT get_ImpedanceAttributeName(std::wstring* name) override { return Give(name, definition_.impedance); }
  HRESULT put_IgnoreInvalidLocations(bool ignore) override {
    return Change(definition_.ignore_invalid_locations, ignore);
  }
  HRESULT get_IgnoreInvalidLocations(bool* ignore) override {
    return Give(ignore, definition_.ignore_invalid_locations);
  }
  HRESULT put_RestrictUTurns(UTurnPolicy policy) override { return Change(definition_.u_turns, policy); }
  HRESULT get_RestrictUTurns(UTurnPolicy* policy) override { return Give(policy, definition_.u_turns); }
  HRESULT put_UseHierarchy(bool use) override;
  HRESULT get_UseHierarchy(bool* use) override { return Give(use, hierarchy().use); }
  HRESULT put_HierarchyAttributeName(std::wstring_view name) override { return Change(hierarchy().attribute, name); }
  HRESULT get_HierarchyAttributeName(std::wstring* name) override { return Give(name, hierarchy().attribute); }
  HRESULT put_HierarchyLevelCount(int32_t count) override;
  HRESULT get_HierarchyLevelCount(int32_t* count) override { return Give(count, hierarchy().level_count); }
  HRESULT put_HierarchyMaxValue(int32_t level, int32_t value) override;
  HRESULT get_HierarchyMaxValue(int32_t level, int32_t* value) override;
  HRESULT put_HierarchyNumTransitions(int32_t level, int32_t transitions) override;
  HRESULT get_HierarchyNumTransitions(int32_t level, int32_t* transitions) override;
  HRESULT get_ResetHierarchyRangesOnBind(bool* reset) override { return Give(reset, hierarchy().reset_ranges_on_bind); }
  HRESULT put_ResetHierarchyRangesOnBind(bool reset) override { return Keep(hierarchy().reset_ranges_on_bind, reset); }
  HRESULT get_AttributeParameterValue(std::wstring_view attribute, std::wstring_view parameter,
                                      Variant* value) override;
  HRESULT put_AttributeParameterValue(std::wstring_view attribute, std::wstring_view parameter,
                                      const Variant& value) override;
  HRESULT put_NetworkBuildHash(int32_t hash) override { return Keep(definition_.network_build_hash, hash); }
  HRESULT get_NetworkBuildHash(int32_t* hash) override { return Give(hash, definition_.network_build_hash); }

  HRESULT ApplyTravelMode(IRZContext* context, const TravelMode* mode) override;
  HRESULT get_AppliedTravelMode(Ref<TravelMode>* mode) override;

  HRESULT put_AttributeParameterValues(IRZAttributeParameterValueArray* values) override;
  HRESULT get_AttributeParameterValues(Ref<IRZAttributeParameterValueArray>* values) override;
  HRESULT ComposeTimeOfDay(int32_t weekday, double date, double fraction, double* value) override;
  HRESULT SplitTimeOfDay(double value, int32_t* weekday, double* date, double* fraction) override;

  HRESULT put_OutputGeometryPrecision(const Variant& precision) override;
  HRESULT get_OutputGeometryPrecision(Variant* precision) override {
    return Give(precision, definition_.output_precision);
  }
  HRESULT put_OutputGeometryPrecisionUnits(Units units) override;
  HRESULT get_OutputGeometryPrecisionUnits(Units* units) override {
    return Give(units, definition_.output_precision_units);
  }
  HRESULT GetGeneralizationTolerance(SpatialReference* spatial_reference, double* tolerance) override;
  HRESULT ConvertPrecision(const Variant& precision, Units units, SpatialReference* spatial_reference,
                           double* tolerance) override;

  HRESULT put_SolverOverrides(PropertySet* overrides) override;
  HRESULT get_SolverOverrides(Ref<PropertySet>* overrides) override;

  HRESULT get_TimeOfDay(double* time) override { return Give(time, time_.time_of_day); }
  HRESULT put_TimeOfDay(double time) override;
  HRESULT get_TimeOfDayUsage(TimeOfDayUsage* usage) override { return Give(usage, time_.usage); }
  /// Takes all three usages; a solver kind that knows no end time refuses that first.
  HRESULT put_TimeOfDayUsage(TimeOfDayUsage usage) override;
  HRESULT get_TimeOfDayIsUTC(bool* utc) override { return Give(utc, time_.is_utc); }
  HRESULT put_TimeOfDayIsUTC(bool utc) override { return Change(time_.is_utc, utc); }
  HRESULT get_InputDateTimeFieldsAreUTC(bool* utc) override;
  HRESULT put_InputDateTimeFieldsAreUTC(bool utc) override;
  HRESULT get_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage* usage) override {
    return Give(usage, time_.synchronize);
  }
  HRESULT put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage usage) override;

 protected:
  /// The traits must outlive the solver.
  explicit SolverProperties(const SolverTraits& traits) : traits_(traits) {}

  /// The bodies of interface methods. Their failures name the solvers as their source; Change and Modify also mark the
  /// solver as changed.
  template <class Body>
  static HRESULT Guard(Body&& body) noexcept {
    const HRESULT code = kovu::Guard(std::forward<Body>(body));
    return Failed(code) ? Fail(code, ErrorDescription(code)) : code;
  }
  template <class T, class Value>
  static HRESULT Give(T* result, Value&& value) {
    return result ? kovu::Give(result, std::forward<Value>(value)) : Fail(E_POINTER, Message::InvalidPointer);
  }
  template <class T, class Value>
  HRESULT Change(T& member, Value&& value) {
    SetModified();
    return Keep(member, std::forward<Value>(value));
  }
  template <class Body>
  HRESULT Modify(Body&& body) {
    return Guard([&] {
      body();
      SetModified();
    });
  }
  static HRESULT Fail(HRESULT code, std::wstring_view text) { return ReportSolverError(code, text, IRZSolver::kIid); }

  /// For what a solver takes from a travel mode beyond the common settings. The network may be null.
  virtual void TakeFromTravelMode(const TravelModeSettings& /*mode*/, const NetworkDescription* /*network*/) {}

  SolverDefinition definition_;
  TimeSettings time_;
  bool modified_ = false;
  /// Of the network of the latest solve.
  Ref<SpatialReference> network_reference_;
  /// The network of the latest solve, which the route index check reads.
  Ref<NetworkDataset> last_network_;

 private:
  HierarchySettings& hierarchy() { return definition_.hierarchy; }
  void TakeNetworkDefaults(const NetworkDescription& network);
  void TakeTravelMode(const TravelMode& mode, const NetworkDescription* network);

  const SolverTraits& traits_;
};

}  // namespace kovu
