// The locator's settings, its agents and its binding to a network.

#include "travexor/locating/locator.h"

#include <algorithm>
#include <cmath>

#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"
#include "platform/framework/text.h"
#include "travexor/base/settings_keys.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/locating/feature_agent.h"
#include "travexor/locating/navigator.h"

namespace kovu {
namespace {

/// Every way on counts as straight, so the locator's navigator passes no fork.
constexpr double kAnyDeviation = 360;

// A missing setting gives `fallback`, but one that is present and unreadable gives 0. So "250"
// reads as 250, while "abc", "-5" and "inf" all end as 0.
double ToleranceSetting(std::wstring_view name, double fallback) {
  const std::optional<std::wstring> text = FindRegString(kSettingsKey, name);
  const double meters = text ? ParseDouble(*text).value_or(0) : fallback;
  return std::isfinite(meters) && meters > 0 ? meters : 0;
}

bool GetsDefaultAgent(const NetworkSchema& schema, const NetworkSource& source) {
  return source.element_type() != ElementType::kTurn && !source.name.empty() && source.locatable &&
         !IsExcludedSource(schema, source);
}

}  // namespace

bool IsExcludedSource(const NetworkSchema& schema, const NetworkSource& source) {
  return source.element_type() == ElementType::kEdge &&
         std::ranges::any_of(schema.attributes, [&](const NetworkAttribute& attribute) {
           // std::get_if returns null both for another kind of evaluator and for a null pointer,
           // so neither excludes the source. One matching attribute is enough.
           const auto* evaluator = std::get_if<UnsupportedEvaluator>(attribute.EvaluatorFor(source));
           return evaluator && evaluator->kind == UnsupportedEvaluator::Kind::kPublicTransit;
         });
}

std::vector<std::wstring> CollectLocatorSourceNames(const NetworkSchema& schema) {
  std::vector<std::wstring> names;
  for (const NetworkSource& source : schema.sources) {
    if (IsExcludedSource(schema, source)) names.push_back(source.name);
  }
  return names;
}

// Drops the binding and the agents too, so a caller that wants to keep the network must hold it
// first and bind it again, as InitializeDefaults does.
void RZLocator::Reset() {
  network_.reset();
  output_reference_.reset();
  agents_.clear();
  navigator_.reset();
  tolerances_.reset();
  snap_tolerance_ = 0;
  max_snap_tolerance_ = kDefaultMaxSnapMeters;
  units_ = Units::kMeters;
  exclude_restricted_ = true;
  snap_tolerance_map_ = max_snap_tolerance_map_ = -1;
}

void RZLocator::UpdateMapTolerances() {
  // Without a network there are no map units to convert to, and the two map tolerances stay at -1
  // until putref_NetworkDataset comes back here.
  if (!tolerances_) return;
  max_snap_tolerance_map_ = tolerances_->Maximum(max_snap_tolerance_, units_);
  // Needs the new maximum, so it has to follow the line above.
  snap_tolerance_map_ = tolerances_->Initial(snap_tolerance_, units_, max_snap_tolerance_map_);
}

HRESULT RZLocator::put_SnapTolerance(double tolerance) {
  if (tolerance < 0) return E_INVALIDARG;
  snap_tolerance_ = tolerance;
  return Guard([&] { UpdateMapTolerances(); });
}

HRESULT RZLocator::put_SnapToleranceUnits(Units units) {
  // The stored tolerances are not converted: a 50 set as metres now means 50 of the new unit, and
  // only the map tolerances are worked out again.
  units_ = units;
  return Guard([&] { UpdateMapTolerances(); });
}

HRESULT RZLocator::put_MaxSnapTolerance(double tolerance) {
  max_snap_tolerance_ = tolerance;
  return Guard([&] { UpdateMapTolerances(); });
}

HRESULT RZLocator::get_LocatorAgent(int32_t index, Ref<IRZLocatorAgent>* agent) {
  // The cast turns a negative index into a huge one, so a single comparison rejects both ends.
  return static_cast<size_t>(index) < agents_.size() ? Give(agent, agents_[index]) : E_INVALIDARG;
}

HRESULT RZLocator::AddLocatorAgent(IRZLocatorAgent* agent) {
  // The agent goes to the end of the list and is not bound here; the next putref_NetworkDataset
  // binds it.
  return agent ? Guard([&] { agents_.push_back(agent); }) : E_INVALIDARG;
}

HRESULT RZLocator::RemoveLocatorAgent(int32_t index) {
  if (static_cast<size_t>(index) >= agents_.size()) return E_INVALIDARG;
  // Later agents move down by one, so indexes that a caller holds for them no longer fit.
  agents_.erase(agents_.begin() + index);
  return S_OK;
}

void RZLocator::SetAgentAdditionalFields(const std::unordered_map<int32_t, std::wstring>& fields) {
  for (const Ref<IRZLocatorAgent>& agent : agents_) {
    const auto searcher = As<IRZLocatorFeatureAgentDefinitionImpl>(agent);
    if (!searcher) continue;
    const auto wanted = fields.find(Get(searcher, &IRZLocatorFeatureAgentDefinitionImpl::get_SourceID));
    // An agent whose source is not in `fields` gets an empty text, which takes away what an
    // earlier call had set.
    Check(searcher->put_AdditionalFields(wanted == fields.end() ? L"" : wanted->second));
  }
}

HRESULT RZLocator::InitializeDefaults(NetworkDescription* element) {
  if (!element) return E_POINTER;
  return Guard([&] {
    const Ref<NetworkDataset> network = network_;
    Reset();
    for (const NetworkSource& source : element->sources) {
      if (GetsDefaultAgent(*element, source))
        agents_.push_back(Make<RZLocatorFeatureAgent>(source.name, source.IsSearchedByDefault()));
    }
    // Read after Reset, which would overwrite both values.
    max_snap_tolerance_ = ToleranceSetting(L"DefaultMaxSearchTolerance", kDefaultMaxSnapMeters);
    snap_tolerance_ = ToleranceSetting(L"DefaultSearchTolerance", 0);
    // Comes last, so that the new agents are bound and the map tolerances follow from the settings
    // just read.
    if (network) putref_NetworkDataset(network, nullptr);
  });
}

bool RZLocator::HasAgentFor(const NetworkSource& source) const {
  return std::ranges::any_of(agents_, [&](const IRZLocatorAgent* agent) {
    const auto definition = As<IRZLocatorFeatureAgentDefinition>(agent);
    return definition && EqualsNoCase(Get(definition, &IRZLocatorFeatureAgentDefinition::get_Name), source.name);
  });
}

// Needs a bound network. New agents join at the end, so they are asked after those already there.
bool RZLocator::AddMissingAgents() {
  const size_t before = agents_.size();
  for (const NetworkSource& source : network_->schema().sources) {
    if (!GetsDefaultAgent(network_->schema(), source) || HasAgentFor(source)) continue;
    const auto agent = Make<RZLocatorFeatureAgent>(source.name, source.type != NetworkSourceType::kSystemJunction);
    // The pass in putref_NetworkDataset that binds the agents is over by now, so a new agent has
    // to be bound here.
    Check(agent->putref_NetworkDataset(network_, nullptr));
    agents_.push_back(agent);
  }
  return agents_.size() > before;
}

// Binds the locator and its agents to `network`, or unbinds them when it is null. With a network,
// S_FALSE tells the caller that the list of agents has changed, through a removal or an addition.
HRESULT RZLocator::putref_NetworkDataset(NetworkDataset* network, Messages* messages) {
  return Guard([&] {
    network_ = network;
    tolerances_.reset();
    // UpdateMapTolerances changes nothing when there is no network, so the old values must be
    // wiped here.
    snap_tolerance_map_ = max_snap_tolerance_map_ = -1;
    if (network) tolerances_.emplace(network->GetSpatialReference(), network->Extent());
    UpdateMapTolerances();

    // The predicate does the binding itself: each agent is handed the network once, and those that
    // fail are dropped.
    const bool removed = std::erase_if(agents_, [&](IRZLocatorAgent* agent) {
                           return Failed(agent->putref_NetworkDataset(network, messages));
                         }) > 0;
    // A failed agent does not fail this call, so the error it may have left behind is cleared.
    if (removed) SetErrorInfo(std::nullopt);
    if (!network) return S_OK;
    // AddMissingAgents has to stand first: after `removed ||` it would be skipped whenever an
    // agent was dropped, and the source of that agent could not get a new default one.
    return AddMissingAgents() || removed ? S_FALSE : S_OK;
  });
}

HRESULT RZLocator::PrepareNavigator(IRZContext* context, Messages* messages, TrackCancel* cancel) {
  return Guard([&] {
    // Every early return below thus leaves no navigator, not the one of an earlier context. A null
    // context is the way to clear it.
    navigator_.reset();
    if (!context) return S_OK;
    const auto solver = As<IRZSolverForwardStar>(Get(context, &IRZContext::get_Solver));
    if (!solver) return S_FALSE;

    const Ref<ForwardStar> star =
        Get(solver, &IRZSolverForwardStar::PrepareForwardStar, context, true, messages, cancel);
    const std::wstring impedance =
        Get(Require<IRZSolverDefinition>(solver), &IRZSolverDefinition::get_ImpedanceAttributeName);
    // The impedance is looked up in the network of the context, which need not be the one bound to
    // this locator.
    const Ref<NetworkDataset> network = Get(context, &IRZContext::get_NetworkDataset);
    const NetworkAttribute* attribute = network ? network->schema().FindAttribute(impedance) : nullptr;
    if (!attribute) return E_UNEXPECTED;

    const auto navigator = Make<RZNavigator>();
    Check(navigator->Initialize(star, attribute->id, kAnyDeviation));
    // Set only once Initialize has succeeded, so Navigator() gives either null or one that is
    // ready for use.
    navigator_ = navigator;
    return S_OK;
  });
}

}  // namespace kovu
