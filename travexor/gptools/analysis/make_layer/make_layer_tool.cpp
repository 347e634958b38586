/*
 * Takes a layer tool through validation and execution. UpdateParameters builds a new solver, finds
 * the network and hands the settings over, then describes the output from the result; what the
 * solver refuses is stored, and UpdateMessages shows it if no other error stands. Execute needs
 * the solver and context that the last validation left and drops both at its end, so a further run
 * needs another validation. The network is a dataset or, for tools that accept one, the routing
 * service of a portal.
 */
#include "travexor/gptools/analysis/make_layer/make_layer_tool.h"

#include "platform/com/class_registry.h"
#include "platform/geoprocessing/data_values.h"
#include "platform/geoprocessing/decode.h"
#include "travexor/context/class_helper.h"
#include "travexor/context/class_table.h"
#include "travexor/gptools/analysis/make_layer/new_layer.h"
#include "travexor/gptools/framework/parameter_checks.h"
#include "travexor/gptools/framework/parameter_readers.h"
#include "travexor/gptools/helpers/layer_names.h"
#include "travexor/gptools/helpers/routing_services.h"
#include "travexor/gptools/helpers/service_network_description.h"
#include "travexor/gptools/helpers/tool_steps.h"
#include "travexor/interfaces/class_ids/gp_helpers.h"
#include "travexor/interfaces/gp_layer.h"

namespace kovu {
namespace {

namespace msg = gp::msg;

// The found position is dereferenced at once, so each tool has to declare a derived parameter.
gp::Parameter& OutputOf(gp::Parameters& parameters) {
  return *std::ranges::find(parameters, gp::kDerived, &gp::Parameter::usage);
}

/// A list without choices would pass the standard validation whatever it holds, and where that validation refuses an
/// entry it does not say which one.
void CheckNamesAreOffered(gp::Parameter* list) {
  // An error other than "not in domain" is kept, because checking again would replace it. A null
  // list is a setting that the tool does not have.
  if (list && (!list->HasError() || list->message.code == msg::kNotInDomain))
    RefreshListDomainAndValidate(*list, list->domain.keywords, true);
}

}  // namespace

Ref<NetworkDescription> MakeLayerTool::FindNetwork(const gp::Parameter& parameter, gp::Environment& environment) {
  if (parameter.IsEmpty()) return nullptr;
  if (Is<gp::ScalarValue>(parameter.value)) {
    // Plain text can only name a portal. It is asked nothing until the user is signed in to it;
    // Execute reports the reason through CheckServiceAddress.
    if (!TakesRoutingServices() || !IsUrlValue(parameter) || !IsSignedInToPortal(parameter.Text())) return nullptr;
    std::wstring portal = parameter.Text();
    // ServiceNetworkSource compares the address with that of its last lookup, so without this a
    // final slash would cause the portal to be asked again.
    if (portal.ends_with(L'/')) portal.pop_back();
    return service_.Describe(portal, GetSolverKind(solver_.get()));
  }
  Ref<NetworkDescription> network;
  // The guard's result is dropped on purpose: a dataset that fails to open leaves the network
  // null.
  Guard([&] { network = GetNetworkDatasetElement(*parameter.value, environment); });
  return network;
}

void MakeLayerTool::UpdateParameters(gp::Parameters& parameters, gp::Environment& environment) {
  // Starting from a new solver keeps settings of an earlier validation from surviving in this one.
  // The context and the refusals belong to the old solver and go with it.
  solver_ = Create<IRZSolver>(solver_class_);
  context_.reset();
  refusals_.clear();

  // Blanks around a name are no part of it, as in a list of layers, which drops them.
  gp::Parameter& name = parameters[kLayerName];
  if (const std::wstring given = name.Text(); Trim(given).empty())
    name.SetText(MakeUniqueLayerName(DefaultLayerName(*solver_), environment));
  else if (Trim(given).size() != given.size())
    name.SetText(std::wstring(Trim(given)));
  OutputOf(parameters).Clear();

  // Comes before the lookup, since it may fill the empty parameter that FindNetwork then reads.
  ProposeNetwork(parameters[kNetwork], GetSolverKind(solver_.get()));
  network_ = FindNetwork(parameters[kNetwork], environment);
  // The altered flag is taken only when a network was found, so a change to a value that cannot be
  // opened yet does not count as followed.
  FollowNetwork(parameters, network_, network_ && parameters[kNetwork].TakeAltered());
  if (network_) ConfigureSolver(parameters);
  UpdateOwnParameters(parameters, network_);
}

// The order matters: the common settings go in before the tool's own, which may override them, and
// the context is updated with both before DescribeOutput reads its tables.
void MakeLayerTool::ConfigureSolver(gp::Parameters& parameters) {
  const HRESULT code = Guard([&] {
    context_ = Get(solver_, &IRZSolver::CreateContext, network_, parameters[kLayerName].Text());
    Check(ApplySolverParameters(CommonSettings(parameters), *solver_, network_, context_));
    ConfigureLayer(parameters);
    Check(solver_->UpdateContext(context_, network_, nullptr));
    DescribeOutput(parameters);
  });
  if (Succeeded(code)) return;

  // The messages are copied because they were set during UpdateParameters and have to last until
  // UpdateMessages.
  for (const gp::Parameter& parameter : parameters) {
    if (parameter.HasError()) refusals_[parameter.name] = parameter.message;
  }
  // A failure that no parameter was blamed for, such as one in UpdateContext, is shown on the
  // network with its reason.
  if (refusals_.empty()) refusals_[parameters[kNetwork].name] = WithReason(gp::Error(msg::kOutputLayerRejected), code);
}

void MakeLayerTool::DescribeOutput(gp::Parameters& parameters) const {
  const auto layer = Require<gp::CompositeLayerValue>(OutputOf(parameters).value);
  const auto analysis = Require<IGPRZLayer>(layer);
  // Set before the sublayers are described, because their paths start with it: a layer "Sites"
  // with a table shown as "Stops" gives "Sites\Stops".
  layer->SetName(parameters[kLayerName].Text());
  // Registers the class with the analysis as well as describing it, so it must run once for each
  // kind, for feature classes and plain tables alike.
  const auto describe = [&](ClassKind kind) {
    const Ref<Table> table = GetContextClassTable(context_, GetClassKindName(kind));
    const std::wstring name = GetClassDisplayName(GetClassKindName(kind));
    Check(analysis->AddClassDefinition(ClassDefinitionOf(*table), table));
    return gp::DescribeTable(*table, layer->Name() + L"\\" + name, name);
  };

  const SolverKind solver = GetSolverKind(solver_.get());
  for (const ClassKind kind : GetFeatureSublayerClassKinds(solver)) layer->Add(describe(kind));
  std::vector<Ref<gp::DataValue>> tables;
  std::ranges::transform(GetTableSublayerClassKinds(solver), std::back_inserter(tables), describe);
  Check(Require<IGPStandaloneTableCollection>(layer)->putref_TableViews(tables));
  Check(analysis->putref_NetworkDataset(network_));
  Check(Create<IGPRZSolverPropertiesImpl>(CLSID_GPRZUtilities)->WriteSolverSettings(solver_, analysis));
}

// The checks go from the common to the tool's own, and the solver's refusals come last.
void MakeLayerTool::UpdateMessages(gp::Parameters& parameters, gp::Environment& environment) {
  CheckCommonParameters(parameters, network_);
  // A service answers for its own network.
  if (network_ && !network_->IsService() && CheckNetworkHasSources(network_, parameters[kNetwork]) &&
      CheckNetworkHasCostAttribute(network_, parameters[kNetwork])) {
    const SolverParameters common = CommonSettings(parameters);
    CheckNamesAreOffered(common.accumulate);
    CheckNamesAreOffered(common.restrictions);
  }
  // Replaces the message whatever it was, so a name that has become valid loses its old error.
  parameters[kLayerName].message = CheckOutputLayerName(parameters[kLayerName].Text(), environment);
  for (gp::Parameter& parameter : parameters) {
    const bool is_time_of_day = parameter.name == L"time_of_day" || parameter.name == L"start_date_time";
    if (is_time_of_day && IsTimeOfDayOutOfRange(parameter))
      parameter.SetError(msg::kDateOutOfRange, kTimesOfDayInRange);
  }
  CheckOwnParameters(parameters);

  // A refusal mostly follows from a value that has been found wrong in plainer words.
  if (parameters.HasError()) return;
  for (const auto& [name, message] : refusals_) parameters.Find(name)->message = message;
}

void MakeLayerTool::Execute(gp::Parameters& parameters, gp::Execution& run) {
  gp::Parameter& source = parameters[kNetwork];
  const bool on_service = TakesRoutingServices() && Is<gp::ScalarValue>(source.value);
  if (on_service) {
    // Only an error stops the run; the warnings about where the layer will solve do not.
    if (GPMessage problem = CheckServiceAddress(source, service_); problem.severity == Severity::kError) {
      throw gp::ToolError(std::move(problem));
    }
  }
  const Ref<NetworkDataset> dataset = on_service ? nullptr : OpenNetworkForNewLayer(source, run.environment);
  const Ref<NetworkDescription> network = on_service ? service_.network : dataset->Describe();
  // A refused setting blocks the run even if the caller passed over the messages, since the solver
  // then holds only part of the settings.
  if (!solver_ || !context_ || !refusals_.empty()) throw HrException(E_INVALIDARG, L"The tool has not been validated.");

  // The solver has its travel mode from validation, and then the tool's own settings, which override the mode's.
  const Ref<AnalysisMapLayer> layer =
      AddNewLayer({*solver_, *context_, *network, dataset.get(), parameters[kLayerName].Text()}, run);
  if (on_service) WarnOfServiceSettings(parameters, run.messages);
  OutputOf(parameters).value = gp::MakeLayerValue(*layer);
  solver_.reset();
  context_.reset();
}

void MakeLayerTool::WarnOfServiceSettings(gp::Parameters& parameters, Messages& messages) {
  const auto* service = dynamic_cast<const ServiceNetworkDescription*>(service_.network.get());
  if (!service) return;
  const SolverParameters settings = CommonSettings(parameters);
  if (settings.accumulate && !settings.accumulate->IsEmpty() && !service->HasToolParameter(L"Accumulate_Attributes")) {
    messages.Add(gp::Warning(msg::kServiceIgnoresAccumulation));
  }
  // Without the setting a fleet service stops at an invalid order and the others pass over invalid locations: only a
  // value that asks for the other is lost.
  const bool fleet = IsFleetKind(GetSolverKind(solver_.get()));
  // Comparing with `fleet` picks out the lost request: true for a fleet service, which would stop,
  // and false for another, which would skip. The opposite value matches what the service does
  // anyway and gets no warning.
  const gp::Parameter* ignore = settings.ignore_invalid_locations;
  if (ignore && !ignore->IsEmpty() && ignore->Bool() == fleet &&
      !service->HasToolParameter(fleet ? L"Ignore_Invalid_Order_Locations" : L"Ignore_Invalid_Locations")) {
    messages.Add(gp::Warning(msg::kServiceIgnoresInvalidLocationSetting));
  }
}

}  // namespace kovu
