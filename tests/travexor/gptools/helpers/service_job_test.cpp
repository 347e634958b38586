#include "travexor/gptools/helpers/service_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <string>
#include <thread>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/settings.h"
#include "platform/framework/track_cancel.h"
#include "platform/geoprocessing/tool_messages.h"
#include "platform/http/http_client.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "platform/store/row.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "tests/support/web/local_server.h"
#include "travexor/gptools/helpers/service_connection.h"

namespace kovu {
namespace {

using namespace std::chrono_literals;
using test::LocalServer;
using test::SelfSignedCertificate;

constexpr wchar_t kSettingsKey[] = L"Software\\KOVU\\Travexor\\RoutingServices";
constexpr char kToken[] = "test-token";

SelfSignedCertificate& Certificate() {
  static SelfSignedCertificate certificate;
  return certificate;
}

/// The test routing service with one behaviour of its table, and the user's settings that sign in to its portal.
class RoutingService {
 public:
  explicit RoutingService(const std::string& behaviour, bool trusted = true)
      : server_("routing_service.py",
                {"--behaviour", behaviour, "--certificate", Certificate().certificate(), "--key", Certificate().key()}),
        portal_(kSettingsKey, L"PortalUrl", Json(Portal())),
        token_(kSettingsKey, L"Token", Json(FromUtf8(kToken))),
        trust_(kSettingsKey, L"TrustedCertificates",
               Json(trusted ? PathText(Certificate().certificate()) : std::wstring())) {}

  std::wstring Portal() const { return FromUtf8(server_.Address(true)) + L"/portal"; }
  RoutingServiceSource Source() const {
    return {FromUtf8(server_.Address(true)) + L"/server/rest/services/Routing/NetworkAnalysis/GPServer", Portal()};
  }

 private:
  LocalServer server_;
  ScopedSetting portal_, token_, trust_;
};

HRESULT CodeOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const HrException& error) {
    return error.Code();
  }
  return S_OK;
}

TEST(ServiceAddress, SplitsAtTheFirstServicesAndGPServer) {
  for (const wchar_t* url : {L"https://h/server/rest/services/Routing/Net/GPServer/FindRoutes",
                             L"https://h/server/services/Routing/Net/GPServer/FindRoutes"}) {
    std::optional<ServiceAddress> address = ServiceAddress::Split(url);
    ASSERT_TRUE(address) << url;
    EXPECT_EQ(address->services_root, L"https://h/server/services/");
    EXPECT_EQ(address->gp_server_url, L"https://h/server/services/Routing/Net/GPServer");
    EXPECT_EQ(address->service_name, L"Routing/Net");
  }
  for (const wchar_t* url : {L"https://h/GPServer/services/x", L"https://h/services/GPServer", L"https://h/services/x",
                             L"https://h/x/GPServer", L"https://h/server/services/Net/gpserver"}) {
    EXPECT_FALSE(ServiceAddress::Split(url)) << url;
  }
  EXPECT_EQ(BuildServiceUrl(L"a/rest/services/b/rest/services/c"), L"a/services/b/rest/services/c");
}

TEST(ServiceConnection, ReadsTheVersionTheAcceptedFieldsAndTheFlags) {
  RoutingService service("normal");
  RoutingServiceConnection connection = ConnectToRoutingService(SolverKind::kRoute, service.Source());
  EXPECT_DOUBLE_EQ(connection.rest_version, 10.9);
  // The connection holds the only reference to its server, which goes with it.
  EXPECT_FALSE(connection.server->IsShared());
  EXPECT_TRUE(connection.flags.accumulate_attributes);
  EXPECT_FALSE(connection.flags.polygon_detail);
  using Names = std::unordered_set<std::wstring>;
  EXPECT_EQ(*connection.accepted_fields.Find(L"Stops"), (Names{L"ObjectID", L"Name", L"RouteName", L"Sequence",
                                                               L"SourceID", L"SourceOID", L"PosAlong", L"SideOfEdge"}));
  EXPECT_EQ(*connection.accepted_fields.Find(L"Line_Barriers"),
            (Names{L"Name", L"BarrierType", L"ScaledTimeFactor", L"ScaledDistanceFactor", L"ScaledCostFactor"}));
  EXPECT_EQ(*connection.accepted_fields.Find(L"Polygon_Barriers"), Names{L"Name"});
  EXPECT_EQ(connection.accepted_fields.Find(L"Facilities"), nullptr);

  // A version given as text is read with its point, whatever the user's locale.
  RoutingService older("old_version");
  EXPECT_DOUBLE_EQ(ConnectToRoutingService(SolverKind::kRoute, older.Source()).rest_version, 10.8);
}

TEST(ServiceConnection, RefusalsSayWhatWentWrong) {
  {
    RoutingService service("normal");
    // A service without an input of the kind.
    const Json without_demand = Json::Parse(
        LR"({"Facilities": {"name": "Facilities"}, "Point_Barriers": {},
                                                 "Line_Barriers": {}, "Polygon_Barriers": {}})");
    EXPECT_EQ(CodeOf([&] { ReadAcceptedServiceFields(SolverKind::kLocationAllocation, without_demand); }), E_FAIL);
    EXPECT_EQ(CodeOf([&] { ConnectToRoutingService(SolverKind::kVRP, service.Source()); }), E_INVALIDARG);
    EXPECT_EQ(CodeOf([&] { ConnectToRoutingService(SolverKind::kLastMileDelivery, service.Source()); }), E_UNEXPECTED);
    RoutingServiceSource elsewhere = service.Source();
    elsewhere.portal_url = L"https://portal.invalid/portal";
    EXPECT_EQ(CodeOf([&] { ConnectToRoutingService(SolverKind::kRoute, elsewhere); }), E_ACCESSDENIED);
    RoutingServiceSource unsplit = service.Source();
    unsplit.service_url = L"https://h/server/GPServer/services/x";
    EXPECT_EQ(CodeOf([&] { ConnectToRoutingService(SolverKind::kRoute, unsplit); }), E_INVALIDARG);
    RoutingServiceSource no_url{L"server/services/x/GPServer", service.Portal()};
    EXPECT_EQ(CodeOf([&] { ConnectToRoutingService(SolverKind::kRoute, no_url); }), E_UNEXPECTED);
  }
  {
    RoutingService service("wrong_token");
    EXPECT_EQ(CodeOf([&] { ConnectToRoutingService(SolverKind::kRoute, service.Source()); }), E_ACCESSDENIED);
  }
  {
    RoutingService service("normal", /*trusted=*/false);
    try {
      ConnectToRoutingService(SolverKind::kRoute, service.Source());
      ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const http::HttpError& error) {
      EXPECT_EQ(error.failure(), http::Failure::kUntrustedCertificate);
      EXPECT_EQ(error.GetErrorDescription().find(L"test-token"), std::wstring::npos);
    }
  }
}

/// A table of rows whose ObjectIDs have gaps, to send as a record set.
Ref<Table> GappedRows() {
  Ref<Workspace> workspace = CreateMemoryWorkspace(L"Rows");
  Ref<Table> table = workspace->CreateTable({.name = L"Rows",
                                             .fields = {Field{.name = L"Name", .type = FieldType::kString},
                                                        Field{.name = L"Minutes", .type = FieldType::kDouble}}});
  Ref<Row> row = table->CreateRowBuffer();
  for (auto [id, name] : {std::pair(5, L"A"), std::pair(9, L"B"), std::pair(40, L"C")}) {
    row->SetId(id);
    row->Set(0, Variant(std::wstring(name)));
    row->Set(1, Variant(id * 1.5));
    table->InsertKeepingId(*row);
  }
  return table;
}

struct JobOutcome {
  HRESULT result = S_OK;
  gp::JobStatus final_status = gp::JobStatus::kNew;
  std::vector<GPMessage> messages;
  std::vector<std::chrono::milliseconds> sleeps;
  std::vector<gp::JobOutput> outputs;

  bool Has(int32_t code, Severity severity) const {
    return std::ranges::any_of(messages, [&](const GPMessage& m) { return m.code == code && m.severity == severity; });
  }
  int Count(int32_t code) const {
    return static_cast<int>(std::ranges::count_if(messages, [&](const GPMessage& m) { return m.code == code; }));
  }
  bool HasText(std::wstring_view start, Severity severity) const {
    return std::ranges::any_of(messages,
                               [&](const GPMessage& m) { return m.text.starts_with(start) && m.severity == severity; });
  }
  std::chrono::milliseconds Slept() const {
    return std::accumulate(sleeps.begin(), sleeps.end(), std::chrono::milliseconds{0});
  }
  /// The pauses of 5 s of a fleet's job, whole or, where a cancel could end them, in slices of 50 ms; one pause may
  /// follow another, and the rounds of 250 ms come between the others. Slices that make no whole number of pauses give
  /// -1: a pause was cut short or went on too long.
  int Pauses() const {
    int pauses = 0;
    std::chrono::milliseconds sliced{0};
    for (const std::chrono::milliseconds sleep : sleeps) {
      if (sleep == 50ms) {
        sliced += sleep;
        if (sliced == 5000ms) ++pauses, sliced = {};
        continue;
      }
      if (sliced != 0ms) return -1;
      pauses += sleep == 5000ms;
    }
    return sliced == 0ms ? pauses : -1;
  }
};

enum class CancelAtOnce : bool { kNo, kYes };

JobOutcome RunJob(const std::string& behaviour, CancelAtOnce cancel = CancelAtOnce::kNo,
                  Ref<StepProgressor> progressor = nullptr, SolverKind kind = SolverKind::kVRP) {
  RoutingService service(behaviour);
  JobOutcome outcome;
  http::ScopedSleep no_waiting([&](std::chrono::milliseconds duration) { outcome.sleeps.push_back(duration); });
  auto messages = Make<Messages>();
  auto tracker = Make<TrackCancel>(progressor);
  ServiceConnectionContext context(kind, service.Source(), nullptr, messages.get(), tracker.get());
  context.task_name = L"Echo";
  ReadVRPServiceConnection(context);
  if (cancel == CancelAtOnce::kYes) tracker->Cancel();
  outcome.result = RunServiceJob(context, {{L"Rows", gp::RecordSetToJson(*GappedRows())}}, messages.get());
  outcome.final_status = context.final_status;
  outcome.messages = messages->All();
  outcome.outputs = context.job_results;
  return outcome;
}

TEST(ServiceJob, ASucceededJobGivesItsOutputsWithTheServicesObjectIds) {
  JobOutcome outcome = RunJob("normal");
  ASSERT_EQ(outcome.result, S_OK);
  EXPECT_EQ(outcome.final_status, gp::JobStatus::kSucceeded);
  EXPECT_TRUE(outcome.Has(gp::msg::kServiceJobSubmitted, Severity::kInformative));
  // Statuses 1, 3 and 4, asked every fifth round of 250 ms.
  EXPECT_EQ(outcome.Slept(), 15 * 250ms);
  ASSERT_EQ(outcome.outputs.size(), 1u);
  Ref<Table> rows = outcome.outputs[0].table;
  ASSERT_TRUE(rows);
  std::vector<std::pair<int64_t, std::wstring>> found;
  for (Row& row : rows->Search()) found.emplace_back(row.Id(), row.Text(row.FindField(L"Name")));
  EXPECT_EQ(found, (std::vector<std::pair<int64_t, std::wstring>>{{7, L"A"}, {17, L"B"}, {27, L"C"}}));
}

// Each scripted behaviour of the service, and what the runner makes of it.
struct Scripted {
  const char* behaviour;
  HRESULT result;
  gp::JobStatus final_status;
  int status_warnings;  ///< 30289
  int result_warnings;  ///< 30290
  int pauses;           ///< Of 5 seconds, after failed queries.
};

/// Names a case in a test's description; the bytes of the whole struct end in padding that was never written.
void PrintTo(const Scripted& scripted, std::ostream* out) { *out << scripted.behaviour; }

class ServiceBehaviour : public testing::TestWithParam<Scripted> {};

TEST_P(ServiceBehaviour, EndsAsTheRunnerPromises) {
  const Scripted& scripted = GetParam();
  JobOutcome outcome = RunJob(scripted.behaviour);
  EXPECT_EQ(outcome.result, scripted.result);
  EXPECT_EQ(outcome.final_status, scripted.final_status);
  EXPECT_EQ(outcome.Count(gp::msg::kServiceJobStatusUnread), scripted.status_warnings);
  EXPECT_EQ(outcome.Count(gp::msg::kServiceJobResultsUnread), scripted.result_warnings);
  EXPECT_EQ(outcome.Pauses(), scripted.pauses);
}

INSTANTIATE_TEST_SUITE_P(OfTheService, ServiceBehaviour,
                         testing::Values(Scripted{"four_failed_polls", S_OK, gp::JobStatus::kSucceeded, 4, 0, 4},
                                         Scripted{"five_failed_polls", E_FAIL, gp::JobStatus::kNew, 5, 0, 4},
                                         Scripted{"failed", E_FAIL, gp::JobStatus::kFailed, 0, 0, 0},
                                         Scripted{"timed_out", E_FAIL, gp::JobStatus::kTimedOut, 0, 0, 0},
                                         Scripted{"cancelling", S_OK, gp::JobStatus::kSucceeded, 0, 0, 0},
                                         Scripted{"cancelled", E_ABORT, gp::JobStatus::kCancelled, 0, 0, 0},
                                         Scripted{"failed_results", S_OK, gp::JobStatus::kSucceeded, 0, 2, 2},
                                         Scripted{"no_results", E_UNEXPECTED, gp::JobStatus::kSucceeded, 0, 5, 5},
                                         Scripted{"huge_warning_code", E_UNEXPECTED, gp::JobStatus::kNew, 0, 0, 0},
                                         // Its low 32 bits spell 5, a failed job; it is one of the statuses that
                                         // end a job and give its results.
                                         Scripted{"huge_status", S_OK, static_cast<gp::JobStatus>(INT32_MAX), 0, 0, 0}),
                         [](const testing::TestParamInfo<Scripted>& info) {
                           return std::string(info.param.behaviour);
                         });

TEST(ServiceJob, EachEndOfAJobIsReadAsTheLayersTaskOrTheFleetsJobTakesIt) {
  const struct {
    const char* behaviour;
    CancelAtOnce cancel;
    gp::JobStatus final_status;
    HRESULT layer;  ///< A route layer's task.
    HRESULT fleet;  ///< A vehicle-routing job.
  } cases[] = {
      {"normal", CancelAtOnce::kNo, gp::JobStatus::kSucceeded, S_OK, S_OK},
      {"failed", CancelAtOnce::kNo, gp::JobStatus::kFailed, E_FAIL, E_FAIL},
      {"timed_out", CancelAtOnce::kNo, gp::JobStatus::kTimedOut, E_FAIL, E_FAIL},
      {"cancelling", CancelAtOnce::kNo, gp::JobStatus::kSucceeded, S_OK, S_OK},
      // The service cancelled the job of itself.
      {"cancelled", CancelAtOnce::kNo, gp::JobStatus::kCancelled, S_OK, E_ABORT},
      {"deleted", CancelAtOnce::kNo, gp::JobStatus::kDeleted, S_OK, S_OK},
      // The user cancelled before the job ran, and the fleet's service took the cancel once the job ran; or finished
      // the job first.
      {"cancel_reaches_service", CancelAtOnce::kYes, gp::JobStatus::kCancelled, E_ABORT, E_ABORT},
      {"cancel_ignored", CancelAtOnce::kYes, gp::JobStatus::kSucceeded, E_ABORT, S_OK},
      // The user cancelled, and the fleet's service failed the job as it went on.
      {"cancel_ignored_then_failed", CancelAtOnce::kYes, gp::JobStatus::kFailed, E_ABORT, E_FAIL},
  };
  for (const auto& c : cases) {
    for (const auto& [kind, expected] :
         {std::pair(SolverKind::kRoute, c.layer), std::pair(SolverKind::kVRP, c.fleet)}) {
      const bool layer = kind == SolverKind::kRoute;
      SCOPED_TRACE(std::string(c.behaviour) + (layer ? " on a route layer" : " of a fleet"));
      const JobOutcome outcome = RunJob(c.behaviour, c.cancel, nullptr, kind);
      EXPECT_EQ(outcome.result, expected);
      std::vector<std::wstring> cancels;
      for (const GPMessage& message : outcome.messages)
        if (message.text.starts_with(L"Asked to cancel")) cancels.push_back(message.text);
      if (layer && c.cancel == CancelAtOnce::kYes) {
        // A layer's task is cancelled on the service at once, before it waits or any status is read, and nothing
        // more is asked of it but its messages.
        EXPECT_EQ(cancels, std::vector<std::wstring>{L"Asked to cancel at status 1."});
        EXPECT_EQ(outcome.Slept(), 0ms);
        EXPECT_EQ(outcome.final_status, gp::JobStatus::kNew);
      } else {
        // A fleet's job hears of the cancel only while it executes.
        EXPECT_EQ(cancels.empty(), c.cancel == CancelAtOnce::kNo);
        EXPECT_TRUE(
            std::ranges::all_of(cancels, [](const std::wstring& text) { return text.ends_with(L"status 3."); }));
        EXPECT_EQ(outcome.final_status, c.final_status);
      }
      // The results are read exactly when the job counts as done.
      EXPECT_EQ(outcome.outputs.size(), Succeeded(expected) ? 1u : 0u);
      // Of the jobs that fail, only "failed" gives a reason of its own.
      EXPECT_EQ(outcome.Has(gp::msg::kServiceJobEndedUnsolved, Severity::kError),
                expected == E_FAIL && std::string_view(c.behaviour) != "failed");
    }
  }
}

TEST(ServiceJob, ALayersTaskIsAskedAfterEachPollIntervalAndAFleetsJobInTheQuarterSecondAfterIt) {
  using std::chrono::milliseconds;
  const struct {
    SolverKind kind;
    /// The gaps between status queries in the first 15 s, up to a minute and after that.
    milliseconds first, middle, late;
    /// When the user cancels, by the time that the job has waited.
    std::optional<milliseconds> cancel_at;
    /// Queries in a row where the interval changes: a layer's task still waits 1 s once 15 s have passed, and 2 s once
    /// a minute has.
    std::vector<std::vector<milliseconds>> turns;
  } cases[] = {
      {SolverKind::kRoute, 1000ms, 2000ms, 5000ms, std::nullopt, {{15s, 16s, 18s}, {60s, 62s, 67s}}},
      {SolverKind::kVRP, 1250ms, 2250ms, 5250ms, std::nullopt, {{15s, 17250ms}, {60s, 65250ms}}},
      // The cancel comes in the middle of the wait for the third query, and is sent then.
      {SolverKind::kRoute, 1000ms, 2000ms, 5000ms, 2500ms},
  };
  for (const auto& c : cases) {
    const bool layer = c.kind == SolverKind::kRoute;
    SCOPED_TRACE(std::string(layer ? "a route layer" : "a fleet") + (c.cancel_at ? ", cancelled" : ""));
    // The job executes for 45 queries and tells each its progress, so that the progressor shows when it was asked.
    RoutingService service("long_job");
    auto messages = Make<Messages>();
    milliseconds waited{0};
    std::vector<milliseconds> asked;
    auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) {
      if (state.message == L"Solving") asked.push_back(waited);
    });
    auto tracker = Make<TrackCancel>(progressor);
    const http::ScopedSleep clock([&](milliseconds duration) {
      waited += duration;
      if (c.cancel_at && waited >= *c.cancel_at) tracker->Cancel();
    });
    ServiceConnectionContext context(c.kind, service.Source(), nullptr, messages.get(), tracker.get());
    context.task_name = L"Echo";
    ReadVRPServiceConnection(context);
    const HRESULT result = RunServiceJob(context, {{L"Rows", gp::RecordSetToJson(*GappedRows())}}, messages.get());
    if (c.cancel_at) {
      EXPECT_EQ(result, E_ABORT);
      EXPECT_EQ(asked, (std::vector<milliseconds>{c.first, c.first * 2}));
      EXPECT_EQ(waited, *c.cancel_at) << "the wait went on past the cancel";
      EXPECT_EQ(std::ranges::count_if(messages->All(),
                                      [](const GPMessage& m) { return m.text == L"Asked to cancel at status 3."; }),
                1);
      continue;
    }
    EXPECT_EQ(result, S_OK);
    ASSERT_EQ(asked.size(), 45u);
    EXPECT_EQ(asked[0], c.first);
    // Gaps that straddle 15 s or a minute may take either interval.
    int late_gaps = 0;
    for (size_t i = 1; i < asked.size(); ++i) {
      const milliseconds before = asked[i - 1], gap = asked[i] - before;
      if (asked[i] <= 15s) {
        EXPECT_EQ(gap, c.first) << "after " << before.count() << " ms";
      }
      if (before >= 16s && asked[i] <= 60s) {
        EXPECT_EQ(gap, c.middle) << "after " << before.count() << " ms";
      }
      if (before >= 61s) {
        EXPECT_EQ(gap, c.late) << "after " << before.count() << " ms";
        ++late_gaps;
      }
    }
    EXPECT_GE(late_gaps, 2);
    for (const std::vector<milliseconds>& turn : c.turns)
      EXPECT_FALSE(std::ranges::search(asked, turn).empty()) << "no queries in a row at " << turn[0].count() << " ms";
  }
}

// A layer's task waits 5 s more after a failed status query, a pause that does not count towards its poll intervals,
// and the fifth failed query ends the run. The fake's job takes three queries that answer.
TEST(ServiceJob, ALayersTaskPausesAfterAFailedQueryAndGivesUpAtTheFifth) {
  using std::chrono::milliseconds;
  for (const auto& [behaviour, result, failures, slept] :
       {std::tuple{"four_failed_polls", S_OK, 4, 4 * (1000ms + 5000ms) + 3 * 1000ms},
        {"five_failed_polls", E_FAIL, 5, 5 * 1000ms + 4 * 5000ms}}) {
    SCOPED_TRACE(behaviour);
    const JobOutcome outcome = RunJob(behaviour, CancelAtOnce::kNo, nullptr, SolverKind::kRoute);
    EXPECT_EQ(outcome.result, result);
    EXPECT_EQ(outcome.Count(gp::msg::kServiceJobStatusUnread), failures);
    EXPECT_EQ(outcome.Slept(), milliseconds(slept));
  }
}

// A fleet's job pauses 5 s after a failed status query too. A cancel in the pause ends the pause, and the job goes on
// as at a cancel in any round: the next round sends the cancel, and the service's answer ends the run.
TEST(ServiceJob, AFleetsPauseAfterAFailedQueryEndsAtTheCancel) {
  using std::chrono::milliseconds;
  // The first query, after five rounds, fails, and the pause after it has begun when the user cancels.
  constexpr milliseconds kCancelAt = 2000ms;
  RoutingService service("failed_poll_while_executing");
  auto messages = Make<Messages>();
  auto tracker = Make<TrackCancel>();
  milliseconds waited{0};
  std::vector<std::pair<milliseconds, milliseconds>> sleeps;  // When each began, and how long it was.
  const http::ScopedSleep clock([&](milliseconds duration) {
    sleeps.emplace_back(waited, duration);
    waited += duration;
    if (waited >= kCancelAt) tracker->Cancel();
  });
  ServiceConnectionContext context(SolverKind::kVRP, service.Source(), nullptr, messages.get(), tracker.get());
  context.task_name = L"Echo";
  ReadVRPServiceConnection(context);
  EXPECT_EQ(RunServiceJob(context, {{L"Rows", gp::RecordSetToJson(*GappedRows())}}, messages.get()), E_ABORT);
  EXPECT_EQ(context.final_status, gp::JobStatus::kCancelled);
  const auto next = std::ranges::find_if(sleeps, [&](const auto& sleep) { return sleep.first >= kCancelAt; });
  ASSERT_NE(next, sleeps.end());
  EXPECT_EQ(*next, std::pair(kCancelAt, 250ms)) << "the pause went on past the cancel";
  EXPECT_EQ(std::ranges::count_if(messages->All(),
                                  [](const GPMessage& m) { return m.text == L"Asked to cancel at status 3."; }),
            1);
}

// The job is done, but its results do not come, and the user cancels in the pause before the second fetch: the
// pause ends there, and the run with it, as cancelled and with nothing read, whoever owns the job.
TEST(ServiceJob, APauseBetweenResultFetchesEndsAtTheCancel) {
  using std::chrono::milliseconds;
  for (const SolverKind kind : {SolverKind::kVRP, SolverKind::kRoute}) {
    SCOPED_TRACE(static_cast<int>(kind));
    RoutingService service("no_results");
    auto messages = Make<Messages>();
    auto tracker = Make<TrackCancel>();
    std::vector<milliseconds> sleeps;
    const auto unread = [](const GPMessage& m) { return m.code == gp::msg::kServiceJobResultsUnread; };
    // Only the pauses that a cancel can end are sliced; the first slice after a failed fetch sees the cancel.
    const http::ScopedSleep clock([&](milliseconds duration) {
      sleeps.push_back(duration);
      if (duration == 50ms && std::ranges::any_of(messages->All(), unread)) tracker->Cancel();
    });
    ServiceConnectionContext context(kind, service.Source(), nullptr, messages.get(), tracker.get());
    context.task_name = L"Echo";
    ReadVRPServiceConnection(context);
    EXPECT_EQ(RunServiceJob(context, {{L"Rows", gp::RecordSetToJson(*GappedRows())}}, messages.get()), E_ABORT);
    EXPECT_EQ(context.final_status, gp::JobStatus::kSucceeded);
    EXPECT_FALSE(context.has_job_results);
    EXPECT_EQ(std::ranges::count_if(messages->All(), unread), 1);
    ASSERT_FALSE(sleeps.empty());
    EXPECT_EQ(sleeps.back(), 50ms) << "the pause went on past the cancel";
  }
}

TEST(ServiceJob, ARefusedJobIsReportedAndNotPolled) {
  JobOutcome outcome = RunJob("refused");
  EXPECT_EQ(outcome.result, gp::E_JOB_REFUSED);
  EXPECT_TRUE(outcome.Has(gp::msg::kServiceJobRefused, Severity::kError));
  EXPECT_TRUE(outcome.sleeps.empty());
}

TEST(ServiceJob, AFailedJobKeepsTheServicesReasonAboveTheErrorThatItFailed) {
  JobOutcome outcome = RunJob("failed");
  std::vector<std::pair<int32_t, std::wstring>> errors;
  for (const GPMessage& message : outcome.messages)
    if (message.severity == Severity::kError) errors.emplace_back(message.code, message.text);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], std::pair(0, std::wstring(L"ERROR 30209: The service could not solve.")));
  EXPECT_EQ(errors[1].first, gp::msg::kServiceSolveFailed);
}

TEST(ServiceJob, AnswersOfAnOddShapeLoseNothingElse) {
  // A progress that is no text, a message type that is no number and a description that is no text.
  JobOutcome outcome = RunJob("odd_answers", CancelAtOnce::kNo, Make<StepProgressor>());
  EXPECT_EQ(outcome.result, E_FAIL);
  EXPECT_EQ(outcome.final_status, gp::JobStatus::kFailed);
  EXPECT_EQ(outcome.Count(gp::msg::kServiceJobStatusUnread), 0);
  EXPECT_TRUE(outcome.HasText(L"A type that is no number.", Severity::kInformative));
  EXPECT_TRUE(outcome.HasText(L"{\"code\":1}", Severity::kWarning));
  EXPECT_TRUE(outcome.HasText(L"ERROR 30209: The service could not solve.", Severity::kError));
  EXPECT_TRUE(outcome.Has(gp::msg::kServiceSolveFailed, Severity::kError));
  EXPECT_FALSE(outcome.Has(gp::msg::kServiceJobEndedUnsolved, Severity::kError)) << "the service said why";
}

TEST(ServiceJob, AJobThatEndsUnsolvedWithoutAReasonSaysHowItEnded) {
  EXPECT_TRUE(
      RunJob("timed_out").HasText(L"The routing service ended the job j1 when its time ran out", Severity::kError));
  EXPECT_FALSE(RunJob("failed").Has(gp::msg::kServiceJobEndedUnsolved, Severity::kError))
      << "the service's own error says why";
  EXPECT_FALSE(RunJob("cancelled").Has(gp::msg::kServiceJobEndedUnsolved, Severity::kError));
}

TEST(ServiceJob, OnlyTheWarningsThatStopASolveBecomeErrors) {
  JobOutcome outcome = RunJob("promoted_warning");
  EXPECT_EQ(outcome.result, S_OK);
  EXPECT_TRUE(outcome.HasText(L"ERROR 30089: Some stops are not located.", Severity::kError));
  EXPECT_TRUE(outcome.HasText(L"WARNING 30088: Nothing", Severity::kWarning));
}

TEST(ServiceJob, ACancelIsSentOnceTheJobRuns) {
  JobOutcome outcome = RunJob("cancel_reaches_service", CancelAtOnce::kYes);
  // The service's own timeline ends with 4; only the cancel that it received ends the job with 8.
  EXPECT_EQ(outcome.result, E_ABORT);
  EXPECT_EQ(outcome.final_status, gp::JobStatus::kCancelled);
  EXPECT_TRUE(outcome.Has(gp::msg::kServiceJobSubmitted, Severity::kInformative));
}

TEST(ServiceJob, ACancelEndsTheRunAGraceLaterWhenTheServiceStopsAnsweringOrTheJobNeverRuns) {
  http::ScopedSleep no_waiting([](std::chrono::milliseconds) {});
  const ScopedServiceCancelGrace short_grace(1s);
  // "silent_jobs" answers nothing about the job, neither the first status query nor the cancel; "queued" answers, but
  // its job never leaves the queue.
  for (const char* behaviour : {"silent_jobs", "queued"}) {
    for (const SolverKind kind : {SolverKind::kRoute, SolverKind::kVRP}) {
      const bool silent = behaviour == std::string_view("silent_jobs");
      SCOPED_TRACE(std::string(behaviour) + (kind == SolverKind::kRoute ? " on a route layer" : " of a fleet"));
      RoutingService service(behaviour);
      auto messages = Make<Messages>();
      auto tracker = Make<TrackCancel>();
      ServiceConnectionContext context(kind, service.Source(), nullptr, messages.get(), tracker.get());
      context.task_name = L"Echo";
      ReadVRPServiceConnection(context);
      std::jthread user([&] {
        std::this_thread::sleep_for(500ms);
        tracker->Cancel();
      });
      // Each query could otherwise wait out its read timeout of two minutes, be asked again four times and fail the
      // run; a job that never runs would be asked about for ever.
      EXPECT_EQ(RunServiceJob(context, {{L"Rows", gp::RecordSetToJson(*GappedRows())}}, messages.get()), E_ABORT);
      EXPECT_FALSE(context.has_job_results);
      if (silent) {
        // The query gave way to the cancel once the grace was over; left to its read timeout it would fail otherwise.
        const std::wstring aborted = L"(" + std::to_wstring(E_ABORT) + L": ";
        const std::vector<GPMessage> all = messages->All();
        EXPECT_EQ(std::ranges::count_if(all,
                                        [&](const GPMessage& message) {
                                          return message.code == gp::msg::kServiceJobStatusUnread &&
                                                 message.text.find(aborted) != std::wstring::npos;
                                        }),
                  1);
      } else {
        // The job was cancelled before the run ended, at once for a layer and once the grace was over for a fleet,
        // so that the service does not go on to run it; the service's own messages of the job tell.
        std::vector<std::wstring> cancels;
        for (const gp::JobMessage& message : context.server->Messages(context.task_name, L"j1"))
          if (message.text.starts_with(L"Asked to cancel")) cancels.push_back(message.text);
        EXPECT_EQ(cancels, std::vector<std::wstring>{L"Asked to cancel at status 2."});
      }
    }
  }
}

TEST(ServiceJob, ProgressTextsMoveTheProgressor) {
  std::vector<StepProgressor::State> shown;
  auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) { shown.push_back(state); });
  JobOutcome outcome = RunJob("progress", CancelAtOnce::kNo, progressor);
  EXPECT_EQ(outcome.result, S_OK);
  auto at_forty = std::ranges::find_if(shown, [](const auto& s) { return s.position == 40 && s.visible; });
  ASSERT_NE(at_forty, shown.end());
  EXPECT_EQ(at_forty->maximum, 100);
  auto writing = std::ranges::find_if(shown, [](const auto& s) { return s.message == L"Writing"; });
  ASSERT_NE(writing, shown.end());
  EXPECT_EQ(writing->position, 100);
  EXPECT_FALSE(writing->visible);
}

TEST(ServiceJob, APercentThatIsNoWholeNumberMovesTheProgressorAndIsNoFailedQuery) {
  std::vector<StepProgressor::State> shown;
  auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) { shown.push_back(state); });
  JobOutcome outcome = RunJob("fractional_progress", CancelAtOnce::kNo, progressor);
  EXPECT_EQ(outcome.result, S_OK);
  EXPECT_EQ(outcome.Count(gp::msg::kServiceJobStatusUnread), 0);
  EXPECT_TRUE(std::ranges::any_of(shown, [](const auto& s) { return s.position == 40 && s.visible; }));
  EXPECT_TRUE(std::ranges::any_of(shown, [](const auto& s) { return s.position == 100; }));
}

TEST(ServiceJob, TheServicesTextsShowTheTokenAsStars) {
  std::vector<StepProgressor::State> shown;
  auto progressor = Make<StepProgressor>([&](const StepProgressor::State& state) { shown.push_back(state); });
  JobOutcome outcome = RunJob("echoed_token", CancelAtOnce::kNo, progressor);
  EXPECT_EQ(outcome.result, S_OK);
  EXPECT_TRUE(outcome.HasText(L"WARNING 30088: The token *** expires soon.", Severity::kWarning));
  EXPECT_TRUE(std::ranges::any_of(shown, [](const auto& s) { return s.message == L"Solving for ***"; }));
  for (const GPMessage& message : outcome.messages) EXPECT_EQ(message.text.find(L"test-token"), std::wstring::npos);
  for (const StepProgressor::State& state : shown) EXPECT_EQ(state.message.find(L"test-token"), std::wstring::npos);
}

TEST(ServiceJobMessages, PromotesOnlyListedCodesAndRefusesHugeOnes) {
  gp::JobMessage promoted{1, L"WARNING 30089: x"};
  ConvertServiceJobMessage(promoted);
  EXPECT_EQ(promoted.type, 2);
  EXPECT_EQ(promoted.text, L"ERROR 30089: x");
  gp::JobMessage kept{1, L"WARNING 30088: x"};
  ConvertServiceJobMessage(kept);
  EXPECT_EQ(kept.type, 1);
  gp::JobMessage huge{1, L"WARNING 99999999999: x"};
  EXPECT_EQ(CodeOf([&] { ConvertServiceJobMessage(huge); }), E_UNEXPECTED);
  // A service's code of a hundred thousand digits is as much too large; its reading must not overflow the stack.
  gp::JobMessage endless{1, L"WARNING " + std::wstring(100000, L'1') + L": x"};
  EXPECT_EQ(CodeOf([&] { ConvertServiceJobMessage(endless); }), E_UNEXPECTED);
  for (const wchar_t* text : {L"WARNING 30089 x", L"WARNING :30089", L" WARNING 30089: x", L"WARNING 30089"}) {
    gp::JobMessage other{1, text};
    ConvertServiceJobMessage(other);
    EXPECT_EQ(other.type, 1) << ToUtf8(text);
    EXPECT_EQ(other.text, text);
  }
  // The code is read as a number, whatever zeros lead it, and the text is kept to the letter around it.
  const std::wstring zeros(100000, L'0');
  for (const auto& [text, promoted_text] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"WARNING 030089: x", L"ERROR 030089: x"},
           {L"WARNING 30089:", L"ERROR 30089:"},
           {L"WARNING " + zeros + L"30089: x", L"ERROR " + zeros + L"30089: x"},
           {L"WARNING 2147483647: x", L""},
           {L"WARNING : x", L""},
           {L"WARNING :", L""},
           {L"warning 30089: x", L""},
           {L"Note: WARNING 30089: x", L""},
           {L"Note\nWARNING 30089: x", L""},
           {L"WARNING -30089: x", L""},
       }) {
    gp::JobMessage message{1, text};
    ConvertServiceJobMessage(message);
    EXPECT_EQ(message.type, promoted_text.empty() ? 1 : 2) << ToUtf8(text.substr(0, 40));
    EXPECT_EQ(message.text, promoted_text.empty() ? text : promoted_text) << ToUtf8(text.substr(0, 40));
  }
  gp::JobMessage just_beyond{1, L"WARNING 2147483648: x"};
  EXPECT_EQ(CodeOf([&] { ConvertServiceJobMessage(just_beyond); }), E_UNEXPECTED);
  gp::JobMessage first{1, L"WARNING 30089:WARNING 30090: x"};
  ConvertServiceJobMessage(first);
  EXPECT_EQ(first.text, L"ERROR 30089:WARNING 30090: x");
  for (int32_t code : {30023, 30092, 30193, 30212, 30217, 30218, 30247}) EXPECT_TRUE(IsPromotedServiceWarning(code));
  EXPECT_FALSE(IsPromotedServiceWarning(30024));
}

TEST(ServiceJobProgress, AStepWithoutPercentStillOpensAPhase) {
  std::vector<StepProgressor::State> shown;
  StepProgressor progressor([&](const StepProgressor::State& state) { shown.push_back(state); });
  ServiceProgressState state;
  ReportServiceJobProgress(L"{\"type\":\"STEP\"}", progressor, state);
  EXPECT_FALSE(state.between_phases);
  EXPECT_TRUE(shown.empty());
  ReportServiceJobProgress(L"{\"type\":\"other\",\"message\":\"m\"}", progressor, state);
  EXPECT_TRUE(state.between_phases);
  EXPECT_EQ(progressor.Current().position, 100);
  EXPECT_EQ(progressor.Current().message, L"m");
  ReportServiceJobProgress(L"{\"type\":\"step\",\"percent\":40,\"message\":\"\"}", progressor, state);
  EXPECT_EQ(progressor.Current().position, 40);
  EXPECT_EQ(progressor.Current().message, L"m") << "an empty message keeps the one shown";
}

}  // namespace
}  // namespace kovu
