#pragma once

#include <optional>
#include <string_view>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "platform/network/network_dataset.h"
#include "travexor/interfaces/context.h"
#include "travexor/solvers/framework/definition/solver_tuning.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/barrier_loader.h"
#include "travexor/solvers/framework/solve/location_status.h"
#include "travexor/solvers/framework/solve/solve_metrics.h"
#include "travexor/solvers/framework/solve/travel_attributes.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu {

/// Whether a search follows the direction of travel, from where it starts, or runs against it, from where it ends.
enum class SearchDirection { kAlongTravel, kAgainstTravel };

/// One solve of one context: the network, the attributes, the barriers and the messages that its steps share. Nothing
/// of it outlives the solve. Debug builds check that each pass over locations is followed by RequireValidLocations
/// before a session that does not throw ends. A solver kind typically goes on like this:
///
///     PrepareContextForSolve(session.context());
///     CheckAccumulateAttributes(session);
///     ClassLocations stops = session.ValidateLocationsBeforeSolve(*table, {.added_cost = field});
///     session.RequireValidLocations();
///     ForwardStar& star = session.LoadBarriersForSearch(SearchDirection::kAlongTravel);
///     session.ValidateLocationsBeforeEngineSolve(stops);
///     session.RequireValidLocations();
///     if (session.UseRuntime()) { Solve_base engine(session); ... }
class SolveSession {
 public:
  /// Binds the solver to the context's network and gives that the solver's parameter values, with the live traffic of
  /// the moment unless `live` keeps it; the setting "IgnoreRoadClosures" leaves out the closures of the live feeds.
  /// Throws when the context is another solver's or the network cannot be searched. The messages and the cancel tracker
  /// may be null.
  SolveSession(RZSolver& solver, IRZContext& context, Messages* messages, TrackCancel* cancel,
               NetworkDataset::LiveTraffic live = NetworkDataset::LiveTraffic::kTake);
  SolveSession(const SolveSession&) = delete;
  ~SolveSession();

  RZSolver& solver() const { return solver_; }
  SolverDefinition& definition() const { return solver_.definition(); }
  IRZContext& context() const { return context_; }
  NetworkDataset& network() const { return *network_; }
  Messages& messages() const { return *messages_; }
  /// May be null.
  TrackCancel* cancel() const { return cancel_; }
  SolverTuning& tuning() { return tuning_; }
  SolveMetrics& metrics() { return metrics_; }

  /// Whether the search engine serves this solve, rather than the classic search.
  bool UseRuntime() const { return ReadUseRuntimeFlag(network_, definition().overrides); }
  bool HasZ() const { return network_->schema().elevation_model == ElevationModel::kZCoordinates; }

  /// Checked on first use. Throws solver_error::kInvalidContext when the definition does not fit the network.
  const TravelAttributes& attributes();
  const NetworkAttribute& impedance() { return *attributes().impedance; }

  /// Loaded on first use.
  const LoadedBarriers& barriers();
  ForwardStar& forward_star() { return *barriers().forward_star; }
  /// The forward star, set to a direction of search and, if that is used, to the hierarchy.
  ForwardStar& LoadBarriersForSearch(SearchDirection direction);
  /// For when barrier rows have changed.
  void ForgetBarriers() { barriers_.reset(); }

  /// Throws E_INVALIDARG when the context has no such class.
  Ref<Table> GetInputClass(std::wstring_view name) const;

  /// A field that the solve cannot do without. When it is missing the answer is -1, with a warning, and
  /// RequireValidContext fails.
  int FindNeededField(const Table& table, std::wstring_view class_name, std::wstring_view field);
  /// The same for the impedance's field of a family such as "Attr_".
  int FindAttributeField(const Table& table, std::wstring_view class_name, std::wstring_view prefix);
  /// Warns, and makes RequireValidContext fail.
  void Invalidate(HRESULT code, std::wstring_view warning);
  void RequireValidContext();

  /// The two passes over an input class: what its rows say, and whether their places can be travelled. Where invalid
  /// locations are ignored, their records are dropped. The rows of `unchecked` are taken as they are (see
  /// LocationStatusChecker::ValidateClassLocations).
  ClassLocations ValidateLocationsBeforeSolve(Table& table, const ValueFields& fields = {},
                                              const std::set<int32_t>& unchecked = {});
  void ValidateLocationsBeforeEngineSolve(ClassLocations& locations);
  /// For a solver whose own cost matrix would drop a place that cannot be travelled: the records that restrictions,
  /// barriers or the impedance shut in become invalid, with their status and warning, but every record keeps the curb
  /// approach that its row gives it. The rows of `unchecked` are not looked at.
  void ValidateTraversableLocations(ClassLocations& locations, const std::set<int32_t>& unchecked = {});
  /// For locations that a solver kind finds invalid itself.
  void NoteInvalidLocations() { has_invalid_locations_ = true; }
  /// After an invalid location the solution is partial, or, unless they are ignored, this throws.
  void RequireValidLocations();
  /// Whether any is on the network; warns if not.
  bool CheckLocatedLocations(const ClassLocations& locations);
  /// Takes the two classes of a search for pairs from their first pass through the second, and says whether each has a
  /// location left.
  bool ValidatePairsBeforeSearch(ClassLocations& first, ClassLocations& second);

  /// A time value as a date and time.
  double ResolveTimeOfDay(double value);
  /// The solver's time of day in UTC; where it is given as a local time, that of the location. 0 when it is not used.
  double UtcTimeOfDay(std::wstring_view class_name, const LocationRecord& location);
  /// Whether the solver's time of day, taken as a local time, is the same moment at all the locations.
  bool LocationsShareTimeZone(const ClassLocations& locations);

  void Warn(HRESULT code, std::wstring_view text) { messages_->AddWarning(text, code); }
  void Inform(std::wstring_view text) { messages_->AddMessage(text); }
  /// Warns of the avoid restrictions that the context's result has noted.
  void ReportTraversedSoftRestrictions();
  /// Takes the measures off a shape, with a warning, when they do not fit the domain.
  void DropOutOfRangeMValues(Geometry& shape, const Interval& domain, std::wstring_view feature_name,
                             std::wstring_view class_name);
  /// Throws E_ABORT with the solvers' text for it.
  void ThrowIfCancelled() const;

  bool IsPartial() const { return partial_; }
  void MarkPartial() { partial_ = true; }

 private:
  void ApplyNetworkSettings();
  void ApplyParameterValues(NetworkDataset::LiveTraffic live);
  void TakeNote(ClassLocations& locations);

  RZSolver& solver_;
  IRZContext& context_;
  Ref<Messages> messages_;
  TrackCancel* cancel_;
  Ref<NetworkDataset> network_;
  SolveSession* outer_session_;
  double today_ = Today();
  SolverTuning tuning_;
  SolveMetrics metrics_;
  std::optional<TravelAttributes> attributes_;
  std::optional<LoadedBarriers> barriers_;
  bool attributes_checked_ = false;
  bool is_valid_ = true;
  bool has_invalid_locations_ = false;
  /// A pass over locations has been made since the last RequireValidLocations.
  bool has_unrequired_pass_ = false;
  bool partial_ = false;
};

/// Takes the thread's error info and keeps its text as a warning.
void AppendErrorRecordsToMessages(Messages& messages);

}  // namespace kovu
