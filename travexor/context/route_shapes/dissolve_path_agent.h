/*
 * Declares an object with two separate stores: straight lines, made by either Create call and read
 * with get_Count and QueryItem, and a dissolver, started by BeginDissolve and advanced by
 * NextDissolvedPath. Its agent methods answer without touching either store.
 */
#pragma once

#include <optional>
#include <vector>

#include "travexor/context/route_shapes/path_dissolver.h"
#include "travexor/interfaces/agent.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/dissolve_path.h"

namespace kovu {

/// Makes the lines of routes for the solvers, which create it when they need it: no context keeps it as an agent.
class RZDissolvePathAgent final : public Implements<Unknown, IRZDissolvePathAgent, IRZAgentDefinition, IRZAgent> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZDissolvePathAgent, L"RZDissolvePathAgent", ErrorSource::kNone};

  HRESULT CreateSequenceLines(IRZContext* context, std::wstring_view stop_class, std::wstring_view sequence_field,
                              bool* empty_stop_geometry) override;
  HRESULT CreatePairLines(IRZContext* context, const PairLinesRequest& request, bool* origin_missing,
                          bool* destination_missing) override;
  // Counts the straight lines only; dissolved paths are handed out one by one and never counted.
  HRESULT get_Count(int32_t* count) override { return Give(count, lines_.size()); }
  HRESULT QueryItem(int32_t index, Variant* key, Ref<Geometry>* line) override;
  HRESULT BeginDissolve(IRZContext* context, std::wstring_view key_field, bool with_measures, bool forward,
                        TrackCancel* cancel) override;
  HRESULT NextDissolvedPath(TrackCancel* cancel, Variant* key, Ref<Geometry>* line) override;

  HRESULT get_AgentName(std::wstring* name) override { return Give(name, L"DissolvePath"); }
  // No element is applicable, but both pointers must still be given.
  HRESULT IsApplicable(NetworkDescription* element, IRZContextHelper* helper, bool* applicable) override {
    return element && helper ? Give(applicable, false) : E_POINTER;
  }
  HRESULT Attach(NetworkDescription* element, IRZContextHelper* helper) override {
    return element && helper ? S_OK : E_POINTER;
  }
  // Neither notification drops the lines or the dissolver, so what was made earlier stays as it
  // was when the context changes.
  HRESULT NotifySolveCompleted() override { return S_OK; }
  HRESULT NotifyContextChanged() override { return S_OK; }

 private:
  // One for each route row, in row order, with an empty line where a route has too few points.
  // While it holds anything, both Create calls refuse.
  std::vector<Ref<Geometry>> lines_;
  // Keeps the reading position between calls to NextDissolvedPath; empty until BeginDissolve
  // succeeds with a traversal result.
  std::optional<PathDissolver> dissolver_;
};

}  // namespace kovu
