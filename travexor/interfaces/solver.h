#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/com/variant.h"
#include "platform/framework/units.h"
#include "platform/network/network_types.h"
#include "travexor/interfaces/enums.h"
#include "travexor/interfaces/result.h"

// What all seven solvers have in common.

namespace kovu {

class ForwardStar;
class Messages;
class NetworkDescription;
class PropertySet;
class SpatialReference;
class StringArray;
class Table;
class TrackCancel;
class TravelMode;
class Workspace;
struct INamedSet;
struct IRZAttributeParameterValueArray;
struct IRZContext;
struct IRZNavigator;
struct IRZSolverDefinition;

struct IRZSolver : virtual IUnknown {
  static constexpr Iid<IRZSolver> kIid{"{BFD9E9D5-CD3C-4F1C-B39D-40A4134E4B36}"};

  /// The fixed name, such as "Route Solver".
  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT get_DisplayName(std::wstring* name) = 0;
  /// The definitions of the solver's classes by class name, without the fields that depend on a network.
  virtual HRESULT get_ClassDefinitions(Ref<INamedSet>* definitions) = 0;
  virtual HRESULT get_CanUseHierarchy(bool* can_use) = 0;
  /// True for every solver.
  virtual HRESULT get_CanAccumulateAttributes(bool* can_accumulate) = 0;
  /// Retired: E_NOTIMPL.
  virtual HRESULT get_Properties(Ref<PropertySet>* properties) = 0;
  /// S_FALSE with null for a solver that has none.
  virtual HRESULT get_Output(Ref<IUnknown>* output) = 0;
  /// S_FALSE when the analysis layer's context belongs to this solver, and an error when it belongs to another.
  virtual HRESULT CheckLayer(IUnknown* layer, bool* changed) = 0;
  /// `cancel` may be null.
  virtual HRESULT Solve(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) = 0;
  virtual HRESULT CreateContext(NetworkDescription* element, std::wstring_view name, Ref<IRZContext>* context) = 0;
  /// Brings the context's classes into line with the solver's settings and the network, and marks the context changed.
  virtual HRESULT UpdateContext(IRZContext* context, NetworkDescription* element, Messages* messages) = 0;
  /// Fits the solver's settings and the context's classes to a network that the context is being bound to. `element`
  /// and `messages` may be null. S_FALSE when something was changed.
  virtual HRESULT Bind(IRZContext* context, NetworkDescription* element, Messages* messages) = 0;
  /// The kind of result that a solve would give, such as "rzsimpleroute".
  virtual HRESULT get_ResultKindKeyword(std::wstring* keyword) = 0;
  /// How many output rows a solve of the context would give; -1 when that cannot be told.
  virtual HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) = 0;
};

/// The counter and the durations, in seconds, of the last solve.
struct SolveStatistics {
  int32_t count = 0;
  double total = 0;
  double input = 0;
  double output = 0;
  double search = 0;  ///< What remains of the total.
};

/// What the rest of the module, rather than its users, needs of a solver.
struct IRZSolverImpl : virtual IUnknown {
  static constexpr Iid<IRZSolverImpl> kIid{"{495FA8C0-E039-408C-8112-97499B1FA1D5}"};

  virtual HRESULT GetSolveStatistics(SolveStatistics* statistics) = 0;
  virtual HRESULT CreateNavigator(IRZContext* context, Ref<IRZNavigator>* navigator) = 0;
  /// A new in-memory context whose classes have the layout of a schema version.
  virtual HRESULT CreateContextForVersion(NetworkDescription* element, std::wstring_view name, int32_t version,
                                          bool default_settings, Ref<IRZContext>* context) = 0;
  /// A new context of the current version. Its classes lie in `workspace` and take over the added fields and the
  /// defaults of `source`'s; both may be null.
  virtual HRESULT CreateContextInWorkspace(NetworkDescription* element, std::wstring_view name, Workspace* workspace,
                                           IRZContext* source, Ref<IRZContext>* context) = 0;
  /// The solver kind's part of IRZSolver::UpdateContext.
  virtual HRESULT UpdateContextForVersion(IRZContext* context, NetworkDescription* element, int32_t version,
                                          Messages* messages) = 0;
  /// Makes an internal solver use its owner's barriers. The factors count only when both are above 0.
  virtual HRESULT ShareBarriers(Table* points, Table* lines, Table* polygons, double time_factor,
                                double distance_factor) = 0;
  /// Copies all but the build hash, the travel mode and the output generalization.
  virtual HRESULT CopyDefinitionTo(IRZSolverDefinition* target) = 0;
  /// IRZSolver::Solve without the transaction around it.
  virtual HRESULT RunSolve(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) = 0;
  virtual HRESULT GetOutputAttributeFieldNames(IRZContext* context, TraversalFields* fields) = 0;
  /// Names the caller in the solver's statistics.
  virtual HRESULT put_CallerText(std::wstring_view text) = 0;
};

/// The settings that say how the network is travelled.
struct IRZSolverDefinition : virtual IUnknown {
  static constexpr Iid<IRZSolverDefinition> kIid{"{5A8DC105-0E57-45C8-A01D-0188CE7F7B52}"};

  /// The getters of the two name lists give copies; the setters share the caller's array.
  virtual HRESULT get_AccumulateAttributeNames(Ref<StringArray>* names) = 0;
  virtual HRESULT put_AccumulateAttributeNames(StringArray* names) = 0;
  virtual HRESULT get_RestrictionAttributeNames(Ref<StringArray>* names) = 0;
  virtual HRESULT put_RestrictionAttributeNames(StringArray* names) = 0;
  virtual HRESULT put_ImpedanceAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_ImpedanceAttributeName(std::wstring* name) = 0;
  virtual HRESULT put_IgnoreInvalidLocations(bool ignore) = 0;
  virtual HRESULT get_IgnoreInvalidLocations(bool* ignore) = 0;
  virtual HRESULT put_RestrictUTurns(UTurnPolicy policy) = 0;
  virtual HRESULT get_RestrictUTurns(UTurnPolicy* policy) = 0;
  virtual HRESULT put_UseHierarchy(bool use) = 0;
  virtual HRESULT get_UseHierarchy(bool* use) = 0;
  virtual HRESULT put_HierarchyAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_HierarchyAttributeName(std::wstring* name) = 0;
  /// Resets the values of the levels, which run from 1 to one below the count.
  virtual HRESULT put_HierarchyLevelCount(int32_t count) = 0;
  virtual HRESULT get_HierarchyLevelCount(int32_t* count) = 0;
  virtual HRESULT put_HierarchyMaxValue(int32_t level, int32_t value) = 0;
  virtual HRESULT get_HierarchyMaxValue(int32_t level, int32_t* value) = 0;
  virtual HRESULT put_HierarchyNumTransitions(int32_t level, int32_t transitions) = 0;
  virtual HRESULT get_HierarchyNumTransitions(int32_t level, int32_t* transitions) = 0;
  virtual HRESULT get_ResetHierarchyRangesOnBind(bool* reset) = 0;
  virtual HRESULT put_ResetHierarchyRangesOnBind(bool reset) = 0;
  virtual HRESULT get_AttributeParameterValue(std::wstring_view attribute, std::wstring_view parameter,
                                              Variant* value) = 0;
  virtual HRESULT put_AttributeParameterValue(std::wstring_view attribute, std::wstring_view parameter,
                                              const Variant& value) = 0;
  /// Identifies the build of the network on which the inputs were located.
  virtual HRESULT put_NetworkBuildHash(int32_t hash) = 0;
  virtual HRESULT get_NetworkBuildHash(int32_t* hash) = 0;
};

struct IRZSolverTravelModeDefinition : virtual IUnknown {
  static constexpr Iid<IRZSolverTravelModeDefinition> kIid{"{1E4089CC-B6C8-4C0C-8855-9A609C26ED3E}"};

  /// Rewrites the solver's settings from the mode, or, without one, from the defaults of the context's network. One of
  /// the two must be given.
  virtual HRESULT ApplyTravelMode(IRZContext* context, const TravelMode* mode) = 0;
  /// A copy; S_FALSE with null when none is applied.
  virtual HRESULT get_AppliedTravelMode(Ref<TravelMode>* mode) = 0;
};

struct IRZSolverDefinitionImpl : virtual IUnknown {
  static constexpr Iid<IRZSolverDefinitionImpl> kIid{"{F83932CF-09DE-445A-BE19-EAEE0003ECBF}"};

  /// The array is shared with the caller.
  virtual HRESULT put_AttributeParameterValues(IRZAttributeParameterValueArray* values) = 0;
  virtual HRESULT get_AttributeParameterValues(Ref<IRZAttributeParameterValueArray>* values) = 0;
  /// A time value is a fraction of a day plus either a weekday (0 today, 1 Sunday to 7 Saturday) or, where the weekday
  /// is -1, a date.
  virtual HRESULT ComposeTimeOfDay(int32_t weekday, double date, double fraction, double* value) = 0;
  virtual HRESULT SplitTimeOfDay(double value, int32_t* weekday, double* date, double* fraction) = 0;
};

/// Tuning values that a solve reads before the user's settings.
struct IRZSolverOverrides : virtual IUnknown {
  static constexpr Iid<IRZSolverOverrides> kIid{"{ED1ED4D3-82E1-4A5C-8A8F-C24676BA8530}"};

  /// Shares the caller's set, whose names are trimmed; null removes the overrides.
  virtual HRESULT put_SolverOverrides(PropertySet* overrides) = 0;
  /// A copy, or null.
  virtual HRESULT get_SolverOverrides(Ref<PropertySet>* overrides) = 0;
};

/// How far output shapes are simplified.
struct IRZSolverOutputGeneralization : virtual IUnknown {
  static constexpr Iid<IRZSolverOutputGeneralization> kIid{"{AC7C7879-423E-4571-BC2F-BF5475E287B5}"};

  /// Null stands for "not at all".
  virtual HRESULT put_OutputGeometryPrecision(const Variant& precision) = 0;
  virtual HRESULT get_OutputGeometryPrecision(Variant* precision) = 0;
  virtual HRESULT put_OutputGeometryPrecisionUnits(Units units) = 0;
  virtual HRESULT get_OutputGeometryPrecisionUnits(Units* units) = 0;
};

/// Tolerances are in the units of the spatial reference, or of the bound network when that is null; 0 means none.
struct IRZSolverOutputGeneralizationImpl : virtual IUnknown {
  static constexpr Iid<IRZSolverOutputGeneralizationImpl> kIid{"{959BD8E5-B3FC-4F2E-9AD9-9B238680D6AD}"};

  virtual HRESULT GetGeneralizationTolerance(SpatialReference* spatial_reference, double* tolerance) = 0;
  virtual HRESULT ConvertPrecision(const Variant& precision, Units units, SpatialReference* spatial_reference,
                                   double* tolerance) = 0;
};

struct IRZSolverForwardStar : virtual IUnknown {
  static constexpr Iid<IRZSolverForwardStar> kIid{"{FBA968BD-33CB-428F-A61C-DDB10003BE16}"};

  /// The network as a solve of the context would see it. `barrier_flag` goes to the loading of the barriers; `messages`
  /// and `cancel` may be null.
  virtual HRESULT PrepareForwardStar(IRZContext* context, bool barrier_flag, Messages* messages, TrackCancel* cancel,
                                     Ref<ForwardStar>* forward_star) = 0;
};

struct IRZTimeAwareSolverSettings : virtual IUnknown {
  static constexpr Iid<IRZTimeAwareSolverSettings> kIid{"{E9CBB341-3C3C-41A1-A660-784708288434}"};

  /// A time value; see IRZSolverDefinitionImpl::ComposeTimeOfDay.
  virtual HRESULT get_TimeOfDay(double* time) = 0;
  virtual HRESULT put_TimeOfDay(double time) = 0;
  virtual HRESULT get_TimeOfDayUsage(TimeOfDayUsage* usage) = 0;
  virtual HRESULT put_TimeOfDayUsage(TimeOfDayUsage usage) = 0;
  virtual HRESULT get_TimeOfDayIsUTC(bool* utc) = 0;
  virtual HRESULT put_TimeOfDayIsUTC(bool utc) = 0;
  virtual HRESULT get_InputDateTimeFieldsAreUTC(bool* utc) = 0;
  virtual HRESULT put_InputDateTimeFieldsAreUTC(bool utc) = 0;
};

struct IRZDateTimeSynchronizeSolverDefinition : virtual IUnknown {
  static constexpr Iid<IRZDateTimeSynchronizeSolverDefinition> kIid{"{67202AC5-C437-480E-B932-C2F446B6A449}"};

  /// The setter also rewrites the time of day, and whether it is used, to suit.
  virtual HRESULT get_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage* usage) = 0;
  virtual HRESULT put_DateTimeSynchronizeUsage(DateTimeSynchronizeUsage usage) = 0;
};

/// Answered by the solvers whose routes can be described turn by turn.
struct IRZSolverDirectionsDefinition : virtual IUnknown {
  static constexpr Iid<IRZSolverDirectionsDefinition> kIid{"{D746C15B-84A4-483F-B9EB-6BAD60EE6736}"};

  virtual HRESULT get_DirectionsEnabled(bool* enabled) = 0;
  virtual HRESULT put_DirectionsEnabled(bool enabled) = 0;
  /// This getter, and that of the output type, answer S_FALSE while nothing has been chosen.
  virtual HRESULT get_DirectionsLengthUnits(Units* units) = 0;
  virtual HRESULT put_DirectionsLengthUnits(Units units) = 0;
  virtual HRESULT get_DirectionsTimeAttributeName(std::wstring* name) = 0;
  virtual HRESULT put_DirectionsTimeAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_DirectionsLengthAttributeName(std::wstring* name) = 0;
  virtual HRESULT put_DirectionsLengthAttributeName(std::wstring_view name) = 0;
  virtual HRESULT get_DirectionsLanguage(std::wstring* language) = 0;
  virtual HRESULT put_DirectionsLanguage(std::wstring_view language) = 0;
  virtual HRESULT get_DirectionsStyle(std::wstring* style) = 0;
  virtual HRESULT put_DirectionsStyle(std::wstring_view style) = 0;
  virtual HRESULT get_DirectionsOutputType(DirectionsOutputType* type) = 0;
  virtual HRESULT put_DirectionsOutputType(DirectionsOutputType type) = 0;
  virtual HRESULT get_DirectionsOutputSpatialReference(Ref<SpatialReference>* spatial_reference) = 0;
  virtual HRESULT putref_DirectionsOutputSpatialReference(SpatialReference* spatial_reference) = 0;
};

}  // namespace kovu
