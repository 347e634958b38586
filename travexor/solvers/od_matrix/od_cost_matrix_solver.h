/*
 * Declares the cost-matrix solver, whose property methods read and write one settings struct that
 * is handed to the solve. Preparing inputs fills two stores: the inputs themselves, which the next
 * solve uses up, and the element type and time zone of each origin, which stay until the next
 * preparation or reset. A caller can therefore prepare, ask about origins, solve, and still ask
 * about the same origins afterwards.
 */
#pragma once

#include <optional>
#include <unordered_map>

#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/solver_kinds.h"
#include "travexor/solvers/framework/solver.h"
#include "travexor/solvers/od_matrix/od_inputs.h"
#include "travexor/solvers/od_matrix/od_settings.h"

namespace kovu {

/// Finds the least costs from origins to destinations, and gives them either as the rows of ODLines or as an
/// RZODCostMatrixResult, which becomes the context's result.
class RZODCostMatrixSolver final : public Implements<RZSolver, IRZODCostMatrixSolver, IRZODCostMatrixSolverImpl> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZODCostMatrixSolver, L"RZODCostMatrixSolver"};

  // A solver without an owner refuses an end time when it prepares inputs; one with an owner may
  // solve for arrival times.
  explicit RZODCostMatrixSolver(RZSolver* owner = nullptr);

  // Refers to the live settings, so later changes show through it.
  const ODCostMatrixSettings& settings() const { return settings_; }

  void ResetProperties() override;

  HRESULT get_ResultKindKeyword(std::wstring* keyword) override { return Give(keyword, L"rzodresult"); }
  HRESULT EstimateOutputCount(IRZContext* context, int32_t* count) override;
  /// A matrix knows no end time.
  HRESULT put_TimeOfDayUsage(TimeOfDayUsage usage) override;

  HRESULT get_DefaultTargetDestinationCount(Variant* count) override {
    return Give(count, settings_.default_target_count);
  }
  HRESULT put_DefaultTargetDestinationCount(const Variant& count) override;
  HRESULT get_DefaultCutoff(Variant* cutoff) override { return Give(cutoff, settings_.default_cutoff); }
  HRESULT put_DefaultCutoff(const Variant& cutoff) override;
  HRESULT get_OutputLines(OutputLineType* lines) override { return Give(lines, settings_.output_lines); }
  HRESULT put_OutputLines(OutputLineType lines) override;
  HRESULT get_MatrixResultType(ODCostMatrixType* type) override { return Give(type, settings_.matrix_type); }
  HRESULT put_MatrixResultType(ODCostMatrixType type) override;
  HRESULT get_PopulateODLines(bool* populate) override { return Give(populate, settings_.populate_lines); }
  HRESULT put_PopulateODLines(bool populate) override { return Keep(settings_.populate_lines, populate); }

  HRESULT PrepareODInputs(IRZContext* context, Messages* messages, TrackCancel* cancel, bool* partial) override;
  // Answers from the last preparation, whether PrepareODInputs or a solve made it. An ID that was
  // not among its valid origins gives E_INVALIDARG.
  HRESULT GetOriginElementType(int32_t origin, ElementType* type) override {
    return GiveOfOrigin(origin, &OriginPlace::element_type, type);
  }
  HRESULT GetOriginTimeZone(int32_t origin, int32_t* zone) override {
    return GiveOfOrigin(origin, &OriginPlace::time_zone, zone);
  }
  HRESULT RunRouteIndexCheck() override;
  HRESULT put_AllowRouteIndex(bool allow) override { return Keep(settings_.allows_route_index, allow); }
  HRESULT put_SplitCount(int32_t count) override { return Keep(settings_.split_count, count); }
  HRESULT get_SplitCount(int32_t* count) override { return Give(count, settings_.split_count); }

 private:
  // Kept apart from the prepared inputs because a solve moves those away.
  struct OriginPlace {
    ElementType element_type;
    int32_t time_zone;
  };

  void InternalSolve(SolveSession& session) override;
  Settings DocumentSettings() override;
  StreamLayout StreamSettings(StreamVersions versions) override;
  Settings Limits();
  // Throws when the inputs do not allow a solve. On success it has also refilled `origin_places_`.
  od::Inputs Prepare(SolveSession& session);

  // The member pointer chooses which part of the place is given. T is deduced from it and from
  // `value`, so the two types must agree exactly.
  template <class T>
  HRESULT GiveOfOrigin(int32_t origin, T OriginPlace::*member, T* value) const {
    const auto found = origin_places_.find(origin);
    return found == origin_places_.end() ? Fail(E_INVALIDARG, Message::InvalidArgument)
                                         : Give(value, found->second.*member);
  }

  // A running solve works with a reference to these and not with a copy, so they must stay
  // unchanged until it ends.
  ODCostMatrixSettings settings_;
  /// Waiting for the next solve.
  std::optional<od::Inputs> prepared_;
  /// By object ID, of the inputs that were prepared last.
  std::unordered_map<int32_t, OriginPlace> origin_places_;
};

}  // namespace kovu
