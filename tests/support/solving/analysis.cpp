/*
 * Drives a solver through its public interfaces for tests: a constructor creates and binds a
 * context, the Add methods fill its input classes, and Solve runs it. The cancel helpers solve
 * repeatedly while refusing to continue at a chosen moment, and compare text snapshots of the
 * tables and the result taken before and after. Messages are replaced at each solve, so the
 * methods that count messages or read metrics speak of the latest one.
 */
#include "tests/support/solving/analysis.h"

#include <atomic>
#include <memory>
#include <stdexcept>

#include "platform/com/utf8.h"
#include "platform/framework/arrays.h"
#include "platform/geometry/geometry.h"
#include "travexor/interfaces/location.h"
#include "travexor/interfaces/locator.h"
#include "travexor/interfaces/result.h"
#include "travexor/solvers/framework/solve/context_preparation.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::test {

// Elements are compared pairwise in order, and lists of different lengths do not match.
testing::Matcher<const std::vector<double>&> AreNear(std::vector<double> expected, double tolerance) {
  return testing::Pointwise(testing::DoubleNear(tolerance), std::move(expected));
}

Analysis::Analysis(NetworkDataset* network, Ref<IRZSolver> solver, SolvePath path)
    : network_(network), solver_(std::move(solver)) {
  context_ = Get(solver_, &IRZSolver::CreateContext, network->Describe(), L"Analysis");
  Check(Require<IRZContextEdit>(context_)->Bind(network, messages_));
  // A network without a default travel mode leaves the solver's own settings in place. The mode is
  // applied through the context, so the context has to exist by now.
  if (!network->schema().default_travel_mode.empty()) UseTravelMode(network->schema().default_travel_mode);
  UsePath(path);
}

Analysis::Analysis(NetworkDataset* network, Ref<IRZSolver> solver, Workspace& workspace)
    : network_(network), solver_(std::move(solver)) {
  // Unlike the other constructor, this one has the context created in the caller's workspace, and
  // it chooses the engine path without asking.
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
  // An unknown name raises an error that quotes it, so a misspelt mode cannot leave the previous
  // one silently in force.
  if (!mode) throw HrException(E_INVALIDARG, Format(L"The network has no travel mode \"{}\".", name));
  Check(settings<IRZSolverTravelModeDefinition>()->ApplyTravelMode(context_, Make<TravelMode>(*mode)));
}

void Analysis::Accumulate(std::vector<std::wstring> attributes) {
  Check(settings()->put_AccumulateAttributeNames(Make<StringArray>(std::move(attributes))));
}

void Analysis::Override(std::wstring_view name, Variant value) {
  Ref<PropertySet> overrides = Get(settings<IRZSolverOverrides>(), &IRZSolverOverrides::get_SolverOverrides);
  // A new set is made only when the solver has none. Otherwise the value joins the overrides
  // already there, and a second call with another name keeps the first.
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
  // The row is inserted first and read back, since the location is set on the stored row. A class
  // whose rows are no location objects keeps the plain row and skips the locator.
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
  // For a place inside a street this stays an empty junction, which tests as false and selects the
  // street's source and object ID below.
  const Junction junction = place.node >= 0 ? town.JunctionOf(place.node) : Junction();
  // A letter inside a street, where no other meets it, is no junction of the network.
  if (place.node >= 0 && !junction) throw std::invalid_argument("The network has no junction at that letter.");
  const int32_t one_side = place.along ? 1 : 2;
  const int32_t id = AddUnlocated(class_name, town.PointOf(place), values);
  // Writes the location fields directly, so no locator search can choose another street. The curb
  // approach is 0 when both directions or neither are allowed, 1 when only `along` is, and 2 when
  // only `against` is.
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
  // A fresh object keeps messages of an earlier solve out of CountMessages and the metrics.
  messages_ = Make<Messages>();
  return solver_->Solve(context_, messages_, cancel, &partial_);
}

// Solves again and again, allowing one more poll each time, until a solve is no longer aborted. If
// a solve polls three times and heeds each refusal, the budgets 0, 1 and 2 abort it, and 3 lets it
// finish and is returned. The context is then left with the complete answer, which callers rely
// on.
int Analysis::CancelAtEachPoll(const std::function<void()>& check) {
  struct Countdown final : TrackCancel {
    explicit Countdown(int polls) : TrackCancel(Make<StepProgressor>()), left(polls) {}
    // With a budget of 2 the first two polls get true and later ones false. The counter is atomic,
    // so polls from several threads still use up the budget one by one.
    bool Continue() override { return left-- > 0; }
    std::atomic<int> left;
  };
  for (int polls = 0;; ++polls) {
    const HRESULT outcome = Solve(Make<Countdown>(polls));
    if (outcome != E_ABORT) {
      Check(outcome);
      return polls;
    }
    // Runs before the next solve starts, while the tables still hold what the cancelled one left
    // behind.
    check();
  }
}

// Ties the cancel to progress instead of a poll count: the progress callback sets a flag once
// `given` accepts a state, and the next poll sees it. The flag stays set, and `given` is not asked
// again. Returning it with the outcome tells a solve that finished despite the cancel from one
// where the moment never came.
Analysis::GivenCancel Analysis::SolveCancelledWhen(std::function<bool(const StepProgressor::State&)> given) {
  struct Latch final : TrackCancel {
    Latch(Ref<StepProgressor> progressor, std::shared_ptr<std::atomic<bool>> latched)
        : TrackCancel(std::move(progressor)), given(std::move(latched)) {}
    bool Continue() override { return !*given; }
    std::shared_ptr<std::atomic<bool>> given;
  };
  // The flag is shared because the progress callback and the tracker both hold it, and it is read
  // here after the solve.
  const auto latched = std::make_shared<std::atomic<bool>>(false);
  const auto show = [latched, given = std::move(given)](const StepProgressor::State& state) mutable {
    if (!*latched && given(state)) *latched = true;
  };
  const HRESULT outcome = Solve(Make<Latch>(Make<StepProgressor>(std::move(show)), latched));
  return {outcome, *latched};
}

// The order of steps matters. The state without an answer is recorded before anything is solved,
// then the first sweep ends with a full answer. After `give_less` changes the input, a cancelled
// solve may also leave the classes cleared, which is recognized by that first recorded state.
Analysis::TwoAnswers Analysis::ExpectEachCancelOfTwoAnswers(const std::vector<std::wstring>& class_names,
                                                            const std::function<void()>& give_less, int at_least) {
  TwoAnswers answers{.none = StatesOf(class_names)};
  EXPECT_GT(ExpectEachCancelBeforeOrWhole(class_names).before, at_least);
  answers.answer = StatesOf(class_names);
  EXPECT_NE(answers.answer, answers.none);
  give_less();
  EXPECT_GT(ExpectEachCancelBeforeOrWhole(class_names, &answers.none).cleared, at_least);
  return answers;
}

// Expects the cancel to have been given and yet the solve to succeed with the full answer, so a
// moment that never arrives fails the test as well.
void Analysis::ExpectACancelTooLateToHeed(const std::vector<std::wstring>& class_names, const ClassStates& answer,
                                          std::function<bool(const StepProgressor::State&)> given) {
  const GivenCancel late = SolveCancelledWhen(std::move(given));
  EXPECT_TRUE(late.given);
  EXPECT_EQ(late.outcome, S_OK);
  EXPECT_EQ(StatesOf(class_names), answer);
}

std::vector<std::wstring> Analysis::RowTexts(std::wstring_view class_name) const {
  std::vector<std::wstring> texts;
  for (const Ref<Row>& row : Rows(class_name)) {
    std::wstring text = std::to_wstring(row->Id());
    const Fields& fields = row->GetFields();
    for (int k = 0; k < fields.Count(); ++k) {
      text += L" " + fields[k].name + L"=";
      // A shape is reduced to its part and vertex counts: one line of five vertices reads "1/5". A
      // missing or empty shape leaves nothing after the equals sign.
      if (k != fields.ShapeIndex()) {
        text += row->Text(k);
      } else if (const Ref<Geometry> shape = row->Shape(); shape && !shape->IsEmpty()) {
        text += std::to_wstring(shape->PartCount()) + L"/" + std::to_wstring(shape->VertexCount());
      }
    }
    texts.push_back(std::move(text));
  }
  return texts;
}

Analysis::ClassStates Analysis::StatesOf(const std::vector<std::wstring>& class_names) const {
  ClassStates classes;
  for (const std::wstring& name : class_names) classes.push_back(RowTexts(name));
  // The result always comes last, after one entry for each class. The comparison of cancelled
  // states finds it there with back() and by its index.
  classes.push_back(ResultTexts());
  return classes;
}

std::vector<std::wstring> Analysis::ResultTexts() const {
  const Ref<IRZResult> result = Get(context_, &IRZContext::get_Result);
  // No result gives an empty list. Otherwise the first text is the validity, which the comparison
  // of cancelled states may replace, and the traversal sources follow with their row counts, or -1
  // without a table.
  if (!result) return {};
  std::vector<std::wstring> texts{Get(result, &IRZResult::get_HasValidResult) ? L"valid" : L"not valid"};
  if (const Ref<IRZTraversalResult> traversal = As<IRZTraversalResult>(result)) {
    for (int32_t k = 0; k < Get(traversal, &IRZTraversalResult::get_SourceCount); ++k) {
      const Ref<IRZTraversalResultSource> source = Get(traversal, &IRZTraversalResult::get_Source, k);
      const Ref<Table> rows = Get(source, &IRZTraversalResultSource::get_Dataset);
      texts.push_back(Get(source, &IRZTraversalResultSource::get_Name) + L" " +
                      std::to_wstring(rows ? rows->RowCount() : -1));
    }
  }
  return texts;
}

Analysis::CancelledStates Analysis::ExpectEachCancelBeforeOrWhole(const std::vector<std::wstring>& class_names,
                                                                  const ClassStates* cleared) {
  const ClassStates before = StatesOf(class_names);
  // Any failed solve marks the context's result as no longer valid, the earlier answer's too.
  ClassStates stale = before;
  if (!stale.back().empty()) stale.back().front() = L"not valid";
  std::vector<ClassStates> cancelled;
  // The states are only collected here, because the whole answer to compare them with is not known
  // until the sweep has finished.
  CancelAtEachPoll([&] { cancelled.push_back(StatesOf(class_names)); });
  const ClassStates whole = StatesOf(class_names);
  CancelledStates seen;
  for (size_t poll = 0; poll < cancelled.size(); ++poll) {
    const ClassStates& left = cancelled[poll];
    // The whole answer is tested first, so a state that equals both it and the earlier one counts
    // as whole. If solving changes nothing, `before` therefore stays 0.
    if (left == whole) {
      ++seen.whole;
    } else if (left == before || left == stale) {
      ++seen.before;
    } else if (cleared && left == *cleared) {
      ++seen.cleared;
    } else {
      // A mixture of old and new tables ends up here. Each table is judged by itself, so the
      // failure shows which ones were already replaced and which were not.
      std::string told;
      for (size_t k = 0; k < left.size(); ++k) {
        told += "\n  " + (k < class_names.size() ? ToUtf8(class_names[k]) : std::string("the context's result"));
        if (left[k] == before[k] || left[k] == stale[k]) {
          told += " as before";
        } else if (left[k] == whole[k]) {
          told += " whole";
        } else if (cleared && left[k] == (*cleared)[k]) {
          told += " cleared";
        } else {
          told += " neither: " + testing::PrintToString(left[k]) + "\n    before " + testing::PrintToString(before[k]) +
                  "\n    whole " + testing::PrintToString(whole[k]);
        }
      }
      ADD_FAILURE() << "cancel at poll " << poll << ":" << told;
    }
  }
  return seen;
}

int Analysis::CountMessages(std::wstring_view text) const {
  // Counts messages that contain the text; a message that repeats it counts once.
  const auto holds_text = [&](const GPMessage& message) { return message.text.find(text) != message.text.npos; };
  return static_cast<int>(std::ranges::count_if(messages_->All(), holds_text));
}

std::optional<std::wstring> Analysis::MetricText(std::wstring_view key) const {
  // The quotes keep a key from matching inside a longer one.
  const std::wstring quoted = L"\"" + std::wstring(key) + L"\"";
  for (const GPMessage& message : messages_->All()) {
    size_t at = message.text.find(quoted);
    if (at == std::wstring::npos) continue;
    // Skips the colon and blanks after the key and returns all the rest of the message. From
    // `"Stops": 12, "Routes": 3` the key Stops yields text that begins with 12.
    at = message.text.find_first_not_of(L": ", at + quoted.size());
    return message.text.substr(at);
  }
  return std::nullopt;
}

int64_t Analysis::Metric(std::wstring_view key) const {
  const std::optional<std::wstring> text = MetricText(key);
  // The conversion stops at the first character that is not part of the number, so text after the
  // value does no harm. A key that no message holds gives -1.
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
