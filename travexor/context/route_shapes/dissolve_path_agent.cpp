/*
 * Makes route lines in two ways that share no state. The Create calls build all the straight lines
 * at once into lines_, which QueryItem reads by index. BeginDissolve sets up dissolver_ on a
 * traversal result, and NextDissolvedPath then draws one network line from it at each call. The
 * work that can throw runs inside Guard, so that callers get an HRESULT.
 */
#include "travexor/context/route_shapes/dissolve_path_agent.h"

#include "travexor/context/errors.h"
#include "travexor/context/messages.h"
#include "travexor/context/named_set.h"
#include "travexor/context/route_shapes/straight_lines.h"
#include "travexor/schema/class_names.h"

namespace kovu {
namespace {

Ref<Table> FeatureClassOf(IRZContext& context, std::wstring_view name) {
  const auto table = FindMember<Table>(Get(context, &IRZContext::get_Classes), name);
  if (!table || !table->IsFeatureClass()) throw HrException(E_INVALIDARG);
  return table;
}

}  // namespace

// A result that is not an RZTraversalResult makes no lines and raises no error here. The stop
// class must be a source of the result, as only then did the traversal use its stops.
HRESULT RZDissolvePathAgent::CreateSequenceLines(IRZContext* context, std::wstring_view stop_class,
                                                 std::wstring_view sequence_field, bool* empty_stop_geometry) {
  if (!context) return E_INVALIDARG;
  if (!empty_stop_geometry) return E_POINTER;
  // Lines that are there are not replaced. An earlier call that made none leaves lines_ empty and
  // does not block this one.
  if (!lines_.empty()) return E_UNEXPECTED;
  return Guard([&] {
    const auto result = As<RZTraversalResult>(Get(context, &IRZContext::get_Result));
    if (!result) return;
    if (!result->FindSource(stop_class)) throw HrException(E_UNEXPECTED);
    StraightLines made = LinesThroughStops(*FeatureClassOf(*context, kRoutesClass),
                                           *FeatureClassOf(*context, stop_class), sequence_field);
    // Assigned only once all the lines are made, so a throw before this leaves lines_ empty and
    // the call can be repeated.
    lines_ = std::move(made.lines);
    // The flag is only ever raised, so the caller must set it to false beforehand.
    if (made.point_missing) *empty_stop_geometry = true;
  });
}

HRESULT RZDissolvePathAgent::CreatePairLines(IRZContext* context, const PairLinesRequest& request, bool* origin_missing,
                                             bool* destination_missing) {
  if (!context) return E_INVALIDARG;
  if (!origin_missing || !destination_missing) return E_POINTER;
  if (!lines_.empty()) return E_UNEXPECTED;
  return Guard([&] {
    // A table given in the request takes precedence over the class name, and is not looked up in
    // the context.
    const Ref<Table> routes = request.routes ? Ref(request.routes) : FeatureClassOf(*context, request.routes_class);
    StraightLines made =
        LinesBetweenEnds(*routes, {*FeatureClassOf(*context, request.origin_class), request.origin_id_field},
                         {*FeatureClassOf(*context, request.destination_class), request.destination_id_field});
    lines_ = std::move(made.lines);
    if (made.point_missing) *origin_missing = true;
    if (made.destination_missing) *destination_missing = true;
  });
}

HRESULT RZDissolvePathAgent::QueryItem(int32_t index, Variant* key, Ref<Geometry>* line) {
  if (!key || !line) return E_POINTER;
  // Cleared before the index is checked, so a bad index leaves a null line but an untouched key.
  line->reset();
  if (index < 0 || index >= std::ssize(lines_)) return E_INVALIDARG;
  *key = {};
  return Give(line, lines_[index]);
}

HRESULT RZDissolvePathAgent::BeginDissolve(IRZContext* context, std::wstring_view key_field, bool with_measures,
                                           bool forward, TrackCancel* cancel) {
  if (!context) return E_INVALIDARG;
  return Guard([&] {
    const Ref<IRZResult> result = Get(context, &IRZContext::get_Result);
    if (!result || !Get(context, &IRZContext::get_NetworkDataset)) throw HrException(E_INVALIDARG);
    // Another kind of result leaves dissolver_ as it was; if it was empty, NextDissolvedPath
    // answers E_UNEXPECTED. A repeated call replaces the dissolver and so starts again at the
    // first route.
    if (const auto traversal = As<RZTraversalResult>(result)) {
      dissolver_.emplace(*context, *traversal, PathDissolver::Options{key_field, with_measures, forward}, cancel);
    }
  });
}

// S_FALSE has two meanings, which the line tells apart: null after the last route, but present and
// empty for a route that lacks an edge shape. A caller that stops at the first S_FALSE would lose
// the routes after an incomplete one.
HRESULT RZDissolvePathAgent::NextDissolvedPath(TrackCancel* cancel, Variant* key, Ref<Geometry>* line) {
  if (!dissolver_) return E_UNEXPECTED;
  if (!key || !line) return E_POINTER;
  const HRESULT answer = Guard([&] {
    const std::optional<PathDissolver::Path> path = dissolver_->Next(cancel);
    *key = path ? path->key : Variant();
    *line = path ? path->line : nullptr;
    return path && path->is_complete ? S_OK : S_FALSE;
  });
  // Only running out of memory is turned into an error with its own message; other answers pass
  // unchanged.
  if (answer != E_OUTOFMEMORY) return answer;
  return SetError(context_error::kNoMemoryForShape, Message::NoMemoryForRouteShape, IRZDissolvePathAgent::kIid);
}

}  // namespace kovu
