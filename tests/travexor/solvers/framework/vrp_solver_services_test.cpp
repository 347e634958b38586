#include <gmock/gmock.h>

#include "platform/network/network_description.h"
#include "tests/support/basics/failures.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/solve/solve_report.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"
#include "travexor/solvers/framework/vrp/time_cost_check.h"
#include "travexor/solvers/framework/vrp/transit_impedance.h"

namespace kovu::test {
namespace {

using ::testing::ElementsAre;

Ref<NetworkDescription> NetworkWith(std::vector<std::pair<AttributeUsage, Units>> attributes) {
  auto network = Make<NetworkDescription>();
  for (const auto& [usage, units] : attributes) {
    network->attributes.push_back(
        {.name = L"A" + std::to_wstring(network->attributes.size()), .usage = usage, .units = units});
  }
  return network;
}

TEST(TimeCostAttribute, OnlyACostInUnitsOfTimePasses) {
  using enum AttributeUsage;
  struct Case {
    std::vector<std::pair<AttributeUsage, Units>> attributes;
    bool passes;
  };
  const Case cases[] = {
      {{{kCost, Units::kMeters}, {kCost, Units::kMinutes}}, true},
      {{{kCost, Units::kSeconds}}, true},
      {{{kCost, Units::kDays}}, true},
      {{{kCost, Units::kMeters}}, false},
      {{{kDescriptor, Units::kSeconds}, {kRestriction, Units::kHours}}, false},
      {{}, false},
  };
  for (const Case& test : cases) {
    const Outcome outcome = OutcomeOf([&] { return CheckTimeCostAttribute(NetworkWith(test.attributes).get()); });
    if (test.passes) {
      EXPECT_EQ(outcome.code, S_OK);
    } else {
      EXPECT_EQ(outcome.code, MakeHResult(0x800450E8));
      EXPECT_EQ(outcome.description,
                "This solver requires a network dataset containing a cost attribute with time units.");
    }
  }
  EXPECT_EQ(CheckTimeCostAttribute(nullptr), S_OK);
}

TEST(TransitImpedance, OnlyAnImpedanceThatPublicTransitGivesIsRefused) {
  using Kind = UnsupportedEvaluator::Kind;
  const auto attribute = [](Evaluator evaluator) {
    return NetworkAttribute{.name = L"Minutes",
                            .units = Units::kMinutes,
                            .evaluators = {{.source = L"Streets", .evaluator = std::move(evaluator)}}};
  };
  const auto messages = Make<Messages>();
  for (const Evaluator& evaluator :
       {Evaluator(FieldEvaluator{L"!Minutes!"}), Evaluator(UnsupportedEvaluator{Kind::kScript})}) {
    EXPECT_NO_THROW(RefuseTransitImpedance(attribute(evaluator), *messages));
  }
  EXPECT_TRUE(messages->empty());

  constexpr std::wstring_view kText =
      L"Vehicle Routing Problem analysis is not supported when using the Public Transit evaluator.";
  const Outcome outcome =
      OutcomeOf([&] { RefuseTransitImpedance(attribute(UnsupportedEvaluator{Kind::kPublicTransit}), *messages); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_EQ(outcome.description, ToUtf8(kText));
  EXPECT_THAT(messages->All(), ElementsAre(GPMessage{Severity::kError, E_FAIL, std::wstring(kText)}));
}

constexpr VrpSolverReports kReports(L"SolversLib\\RZLastMileDeliverySolver");

TEST(VrpSolverReports, ErrorTextsSayWhereTheyWereRaised) {
  const uint32_t line = std::source_location::current().line() + 1;
  Outcome outcome = OutcomeOf([&] { return kReports.InternalError(E_INVALIDARG, L"Bad row"); });
  EXPECT_EQ(outcome.code, E_INVALIDARG);
  EXPECT_EQ(outcome.description, "Bad row (SolversLib\\RZLastMileDeliverySolver, line " + std::to_string(line) + ")");

  outcome = OutcomeOf([&] { kReports.Fail(E_FAIL); });
  EXPECT_EQ(outcome.code, E_FAIL);
  EXPECT_THAT(outcome.description, ::testing::StartsWith("Error encountered (SolversLib\\RZLastMileDeliverySolver"));

  outcome = OutcomeOf([&] { return kReports.EngineError(VRP::Status::kInvalidArgument, {}, {}); });
  EXPECT_EQ(outcome.code, solver_error::kEngineFailure);
  EXPECT_THAT(outcome.description, ::testing::EndsWith(", error status 9)"));
  EXPECT_THAT(outcome.description, ::testing::StartsWith("VRP engine error encountered (SolversLib\\"));
}

TEST(VrpSolverReports, EngineStatusesBecomeTheSolversCodes) {
  using enum VRP::Status;
  struct Case {
    VRP::Status status;
    Interruption interruption;
    HRESULT code;
    std::string text;
  };
  const Case cases[] = {
      {kOk, Interruption::kEngineError, S_OK, ""},
      {kOutOfMemory, Interruption::kEngineError, E_OUTOFMEMORY, "Out of memory."},
      {kInterrupted, Interruption::kCancelled, E_ABORT, "Solve operation cancelled by user."},
      {kInterrupted, Interruption::kEngineError, solver_error::kEngineFailure, "error status 12)"},
      {kUnsupportedProblem, Interruption::kCancelled, solver_error::kEngineFailure, "error status 14)"},
  };
  for (const Case& test : cases) {
    const Outcome returned = OutcomeOf([&] { return kReports.FromStatus(test.status, test.interruption); });
    const Outcome thrown = OutcomeOf([&] { kReports.Check(test.status, test.interruption); });
    for (const Outcome& outcome : {returned, thrown}) {
      EXPECT_EQ(outcome.code, test.code);
      if (test.code != S_OK) {
        EXPECT_THAT(outcome.description, ::testing::EndsWith(test.text));
      }
    }
  }
}

TEST(VrpSolverReports, WarningsGoToTheSolvesMessagesAndTheSolveGoesOn) {
  auto messages = Make<Messages>();
  EXPECT_OK(WarnOfDuplicateName(messages.get(), L"Orders", 7, 3));
  EXPECT_OK(WarnOfPreassignmentOutsideInboundOutbound(messages.get(), L"Routes", L"Truck 1", L"Orders"));
  EXPECT_OK(WarnOfSpanOverOneYear(messages.get(), L"Orders", L"Name = \"A\"", L"TimeWindowEnd", L"EarliestStartTime",
                                  L"Routes", L"Name = \"R\""));
  EXPECT_OK(WarnOfInput(messages.get(), ResourceString{8648, L"%1 (%2) has a zero or negative value."},
                        {L"Routes", L"Name = \"R\""}));
  EXPECT_THAT(
      messages->All(),
      ElementsAre(
          GPMessage{Severity::kWarning, solver_error::kInvalidInputRows,
                    L"Orders (ObjectID = 7) has the same Name value as (ObjectID = 3)."},
          GPMessage{Severity::kWarning, solver_error::kInvalidInputRows,
                    L"Routes (Name = \"Truck 1\") has a pre-assignment where some Orders violate their "
                    L"InboundArriveTime or OutboundDepartTime values."},
          GPMessage{Severity::kWarning, solver_error::kInvalidInputRows,
                    L"Orders (Name = \"A\") has a TimeWindowEnd value that is more than one year after the "
                    L"EarliestStartTime value of Routes (Name = \"R\").  The VRP solver does not support solving "
                    L"across a time span that exceeds one year."},
          GPMessage{Severity::kWarning, solver_error::kInvalidInputRows,
                    L"Routes (Name = \"R\") has a zero or "
                    L"negative value."}));

  EXPECT_OK(WarnOfDuplicateName(nullptr, L"Orders", 7, 3));
  EXPECT_TRUE(Failed(WarnOfInput(messages.get(), ResourceString{1, L"%1 and %3"}, {L"a", L"b"})));
  EXPECT_EQ(messages->size(), 4u);
}

TEST(VrpSolverReports, LookUpsTakeTheFirstMatchingMessageOfAnInternalSolve) {
  auto messages = Make<Messages>();
  messages->Add(Severity::kWarning, 0, L"a warning");
  messages->Add(Severity::kInformative, 17, L"coded");
  messages->Add(Severity::kInformative, kPerformanceMetricsCode, L"{\"first\": 1}");
  messages->Add(Severity::kInformative, 0, L"plain");
  messages->Add(Severity::kInformative, kPerformanceMetricsCode, L"{\"second\": 2}");

  std::wstring text = L"left over";
  EXPECT_OK(FindPerformanceMetrics(true, messages.get(), &text));
  EXPECT_EQ(text, L"{\"first\": 1}");
  EXPECT_OK(FindPerformanceMetrics(false, messages.get(), &text));
  EXPECT_EQ(text, L"");
  EXPECT_OK(FindFirstPlainMessage(messages.get(), &text));
  EXPECT_EQ(text, L"plain");
  text = L"left over";
  EXPECT_OK(FindFirstPlainMessage(Make<Messages>().get(), &text));
  EXPECT_EQ(text, L"");

  EXPECT_EQ(FindPerformanceMetrics(true, nullptr, &text), E_POINTER);
  EXPECT_EQ(FindFirstPlainMessage(messages.get(), nullptr), E_INVALIDARG);
}

}  // namespace
}  // namespace kovu::test
