#include "tests/support/solving/analysis.h"

#include <stdexcept>

#include "platform/framework/arrays.h"
#include "travexor/interfaces/location.h"
#include "travexor/interfaces/locator.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::test {

testing::Matcher<const std::vector<double>&> AreNear(std::vector<double> expected, double tolerance) {
  return testing::Pointwise(testing::DoubleNear(tolerance), std::move(expected));
}

Analysis::Analysis(NetworkDataset* network, Ref<IRZSolver> solver, SolvePath path)
    : network_(network), solver_(std::move(solver)) {
  context_ = Get(solver_, &IRZSolver::CreateContext, network->Describe(), L"Analysis");
  Check(Require<IRZContextEdit>(context_)->Bind(network, messages_));
  if (!network->schema().default_travel_mode.empty()) UseTravelMode(network->schema().default_travel_mode);
  UsePath(path);
}

Analysis::Analysis(NetworkDataset* network, Ref<IRZSolver> solver, Workspace& workspace)
    : network_(network), solver_(std::move(solver)) {
  context_ = Get(Require<RZSolver>(solver_), &RZSolver::CreateContextInWorkspace, network->Describe(), L"Analysis",
                 &workspace, nullptr);
  Check(Require<IRZContextEdit>(context_)->Bind(network, messages_));
  if (!network->schema().default_travel_mode.empty()) UseTravelMode(network->schema().default_travel_mode);
  UsePath(SolvePath::kEngine);
}

Ref<Table> Analysis::table(std::wstring_view class_name) const {
  return Require<Table>(GetContextClassTable(context_, class_name));
}

void Analysis::UseTravelMode(std::wstring_view name) {
  const TravelModeSettings* mode = network_->schema().FindTravelMode(name);
  if (!mode) throw HrException(E_INVALIDARG, Format(L"The network has no travel mode \"{}\".", name));
  Check(settings<IRZSolverTravelModeDefinition>()->ApplyTravelMode(context_, Make<TravelMode>(*mode)));
}

void Analysis::Accumulate(std::vector<std::wstring> attributes) {
  Check(settings()->put_AccumulateAttributeNames(Make<StringArray>(std::move(attributes))));
}

void Analysis::Override(std::wstring_view name, Variant value) {
  Ref<PropertySet> overrides = Get(settings<IRZSolverOverrides>(), &IRZSolverOverrides::get_SolverOverrides);
  if (!overrides) overrides = Make<PropertySet>();
  overrides->SetProperty(name, std::move(value));
  Check(settings<IRZSolverOverrides>()->put_SolverOverrides(overrides));
}

int32_t Analysis::AddUnlocated(std::wstring_view class_name, const Geometry* shape, Values values) {
  const Ref<Table> rows = table(class_name);
  const Ref<Row> row = rows->CreateRowBuffer();
  row->SetShape(shape);
  for (const auto& [field, value] : values) row->Set(field, value);
  return static_cast<int32_t>(rows->Insert(*row));
}

int32_t Analysis::Add(std::wstring_view class_name, const Geometry* shape, Values values) {
  const int32_t id = AddUnlocated(class_name, shape, values);
  const Ref<Row> row = table(class_name)->GetRow(id);
  if (const auto point = As<IRZLocationObject>(row)) {
    const Ref<IRZLocator> locator = Get(context_, &IRZContext::get_Locator);
    locator->PrepareNavigator(nullptr, nullptr, nullptr);
    Check(point->put_Location(Get(locator, &IRZLocator::Locate, row->Shape()).location));
    row->Store();
  }
  return id;
}

int32_t Analysis::AddPlace(std::wstring_view class_name, const TestNetwork& town, const MapPlace& place,
                           Values values) {
  const Junction junction = place.node >= 0 ? town.JunctionOf(place.node) : Junction();
  // A letter inside a street, where no other meets it, is no junction of the network.
  if (place.node >= 0 && !junction) throw std::invalid_argument("The network has no junction at that letter.");
  const int32_t one_side = place.along ? 1 : 2;
  const int32_t id = AddUnlocated(class_name, town.PointOf(place), values);
  Edit(class_name, id,
       {{L"SourceID", junction ? junction.SourceId() : TestNetwork::kStreetsSource},
        {L"SourceOID", junction ? junction.ObjectId() : town.map().streets[place.street].oid},
        {L"PosAlong", place.position},
        {L"SideOfEdge", 1},
        {L"Status", 0},
        {L"CurbApproach", place.along == place.against ? 0 : one_side}});
  return id;
}

void Analysis::KeepLocations() { Require<RZSolver>(solver_)->definition().network_build_hash = kInputsArePrepared; }

void Analysis::Edit(std::wstring_view class_name, int32_t id, Values values) {
  const Ref<Row> row = table(class_name)->GetRow(id);
  for (const auto& [field, value] : values) row->Set(field, value);
  row->Store();
}

HRESULT Analysis::Solve(TrackCancel* cancel) {
  messages_ = Make<Messages>();
  return solver_->Solve(context_, messages_, cancel, &partial_);
}

int Analysis::CancelAtEachPoll(const std::function<void()>& check) {
  struct Countdown final : TrackCancel {
    explicit Countdown(int polls) : TrackCancel(Make<StepProgressor>()), left(polls) {}
    bool Continue() override { return left-- > 0; }
    std::atomic<int> left;
  };
  for (int polls = 0;; ++polls) {
    const HRESULT outcome = Solve(Make<Countdown>(polls));
    if (outcome != E_ABORT) {
      Check(outcome);
      return polls;
    }
    check();
  }
}

int Analysis::CountMessages(std::wstring_view text) const {
  const auto holds_text = [&](const GPMessage& message) { return message.text.find(text) != message.text.npos; };
  return static_cast<int>(std::ranges::count_if(messages_->All(), holds_text));
}

std::optional<std::wstring> Analysis::MetricText(std::wstring_view key) const {
  const std::wstring quoted = L"\"" + std::wstring(key) + L"\"";
  for (const GPMessage& message : messages_->All()) {
    size_t at = message.text.find(quoted);
    if (at == std::wstring::npos) continue;
    at = message.text.find_first_not_of(L": ", at + quoted.size());
    return message.text.substr(at);
  }
  return std::nullopt;
}

int64_t Analysis::Metric(std::wstring_view key) const {
  const std::optional<std::wstring> text = MetricText(key);
  return text ? std::stoll(*text) : -1;
}

double Analysis::MetricSeconds(std::wstring_view key) const {
  const std::optional<std::wstring> text = MetricText(key);
  return text ? std::stod(*text) : -1;
}

std::vector<Ref<Row>> Analysis::Rows(std::wstring_view class_name) const {
  std::vector<Ref<Row>> rows;
  for (Row& row : table(class_name)->Search()) rows.push_back(&row);
  return rows;
}

}  // namespace kovu::test
