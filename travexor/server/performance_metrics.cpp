/*
 * Keeps the timings and counts of the request in progress and turns them into one JSON text for
 * the client's messages and the service's log. Reset clears the previous request's figures, the
 * setters and stage marks then fill the record, and Write comes last: it takes out a remote
 * server's figures, builds the text, adds it as a message and has the metrics messages logged or
 * removed. The mutex guards the shared fields and is not recursive, so the private helpers rely on
 * the lock their caller holds, while Write and LogMessages call the locking members without
 * holding it themselves.
 */
#include "travexor/server/performance_metrics.h"

#include <chrono>
#include <ctime>
#include <span>

#include <fmt/format.h>

#include "platform/com/utf8.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/json.h"
#include "travexor/interfaces/server.h"

namespace kovu {
namespace {

constexpr int64_t kTicksPerSecond = 10'000'000;

struct StageName {
  RequestStage stage;
  std::wstring_view name;
};
/// In the order in which the figures are written; the request's own time comes first, and the update of the
/// context is written with the location loads.
constexpr StageName kLeadingStages[] = {
    {RequestStage::kRequest, L"ElapsedTimeInSeconds"},
    {RequestStage::kJsonDeserialization, L"JsonDeserializationTimeInSeconds"},
    {RequestStage::kCheckPrivilege, L"CheckPrivilegeInSeconds"},
    {RequestStage::kSwizzle, L"SwizzleTimeInSeconds"},
};
// The stage names are split into three tables because ToJson writes other members between them:
// the swizzled layer and the remote figures before this one, the location loads after it.
constexpr StageName kLayerStages[] = {
    {RequestStage::kGetLayer, L"GetLayerTimeInSeconds"},
    {RequestStage::kCopyContext, L"CopyContextTimeInSeconds"},
    {RequestStage::kRefreshWorkspace, L"RefreshWorkspaceTimeInSeconds"},
    {RequestStage::kAttachContext, L"AttachContextTimeInSeconds"},
};
constexpr StageName kTrailingStages[] = {
    {RequestStage::kSolve, L"SolveTimeInSeconds"},
    {RequestStage::kDirections, L"DirectionsTimeInSeconds"},
    {RequestStage::kSaveLayerPackage, L"SaveLayerPackageTimeInSeconds"},
    {RequestStage::kOutput, L"OutputTimeInSeconds"},
    {RequestStage::kJsonSerialization, L"JsonSerializationTimeInSeconds"},
};

// The cast comes before the division, so fractions survive: 25,000,000 ticks give 2.5.
double Seconds(int64_t ticks) { return static_cast<double>(ticks) / kTicksPerSecond; }
/// Written with a fixed number of decimals, as the log's readers expect.
Json Fixed(double value, int decimals) { return Json::Parse(FromUtf8(fmt::format("{:.{}f}", value, decimals))); }

// Whole seconds only, since the integer division drops the rest; the text carries the abbreviation
// of the process's local time zone.
std::wstring LocalTimeText(int64_t ticks) {
  const std::time_t seconds = ticks / kTicksPerSecond;
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S %Z", &local);
  return FromUtf8(text);
}

}  // namespace

// The wall clock is read, not a steady one, because ToJson also prints the request's start and end
// as calendar times.
int64_t PerformanceMetrics::Now() {
  using namespace std::chrono;
  return duration_cast<duration<int64_t, std::ratio<1, kTicksPerSecond>>>(system_clock::now().time_since_epoch())
      .count();
}

// Must run before the first Start of a request, or stages that this request skips would still show
// the previous one's times. The machine and process stay, as they describe the process and not the
// request.
void PerformanceMetrics::Reset(std::wstring_view component) {
  std::lock_guard lock(mutex_);
  component_ = component;
  num_objects_ = 0;
  geodesic_distance_ = 0;
  bounding_box_.reset();
  impedances_.clear();
  starts_.fill(std::nullopt);
  ends_.fill(std::nullopt);
  swizzled_to_.clear();
  location_loads_.clear();
  locations_loaded_ = false;
  returns_ = false;
  logs_ = false;
}

void PerformanceMetrics::Start(RequestStage stage) {
  std::lock_guard lock(mutex_);
  // The enum's value is the index, so kRequestStageCount has to grow with RequestStage. Starting a
  // stage again overwrites its earlier start.
  starts_[static_cast<size_t>(stage)] = Now();
}

void PerformanceMetrics::End(RequestStage stage) {
  std::lock_guard lock(mutex_);
  ends_[static_cast<size_t>(stage)] = Now();
}

void PerformanceMetrics::SetReturns(bool returns) {
  std::lock_guard lock(mutex_);
  returns_ = returns;
}

void PerformanceMetrics::SetLogs(bool logs) {
  std::lock_guard lock(mutex_);
  logs_ = logs;
}

bool PerformanceMetrics::Returns() const {
  std::lock_guard lock(mutex_);
  return returns_;
}

bool PerformanceMetrics::Logs() const {
  std::lock_guard lock(mutex_);
  return logs_;
}

void PerformanceMetrics::SetMachine(std::wstring machine, int32_t process) {
  std::lock_guard lock(mutex_);
  machine_ = std::move(machine);
  process_ = process;
}

void PerformanceMetrics::SetNumObjects(int64_t count) {
  std::lock_guard lock(mutex_);
  num_objects_ = count;
}

void PerformanceMetrics::SetInputExtent(std::array<double, 4> box, double geodesic_meters) {
  std::lock_guard lock(mutex_);
  bounding_box_ = box;
  geodesic_distance_ = geodesic_meters;
}

std::vector<double> PerformanceMetrics::Impedances() const {
  std::lock_guard lock(mutex_);
  return impedances_;
}

void PerformanceMetrics::SetImpedances(std::vector<double> impedances) {
  std::lock_guard lock(mutex_);
  impedances_ = std::move(impedances);
}

void PerformanceMetrics::SetSwizzledTo(std::wstring layer_name) {
  std::lock_guard lock(mutex_);
  // Naming the layer also ends the swizzle stage, so a caller pairs this with Start(kSwizzle) and
  // needs no End.
  ends_[static_cast<size_t>(RequestStage::kSwizzle)] = Now();
  swizzled_to_ = std::move(layer_name);
}

void PerformanceMetrics::AddLocationLoad(std::wstring_view class_name, int64_t start, int64_t end, int32_t count) {
  std::lock_guard lock(mutex_);
  for (const LocationLoad& load : location_loads_) {
    // AddLocationLoads builds member names from the class name, so one entry per class keeps those
    // names distinct.
    if (load.class_name == class_name) return;
  }
  location_loads_.push_back({std::wstring(class_name), start, end, count});
}

void PerformanceMetrics::SetLocationsLoaded(bool loaded) {
  std::lock_guard lock(mutex_);
  locations_loaded_ = loaded;
}

std::wstring PerformanceMetrics::ToJson(const Json* remote) const {
  // Held to the end, so that all the figures in the text belong to one state of the record; the
  // helpers called below must not lock again.
  std::lock_guard lock(mutex_);
  Json json = Json::Object();
  json.Set(L"Component", L"RZServer");
  json.Set(L"Machine", machine_);
  json.Set(L"Process", process_);
  AddSolveExtent(json);
  const auto& request_start = starts_[static_cast<size_t>(RequestStage::kRequest)];
  const auto& request_end = ends_[static_cast<size_t>(RequestStage::kRequest)];
  // Start and end are written independently: a request still running has a StartTime, but no
  // EndTime and no ElapsedTimeInSeconds.
  if (request_start) json.Set(L"StartTime", LocalTimeText(*request_start));
  if (request_end) json.Set(L"EndTime", LocalTimeText(*request_end));
  const auto write = [&](std::span<const StageName> stages) {
    for (const StageName& stage : stages) {
      // A stage without both times is left out rather than written as zero. Six decimals round the
      // 100 ns ticks to microseconds: 1,234,567 ticks are written as 0.123457.
      if (const auto seconds = StageSeconds(stage.stage)) json.Set(stage.name, Fixed(*seconds, 6));
    }
  };
  write(kLeadingStages);
  if (!swizzled_to_.empty()) json.Set(L"SwizzledTo", swizzled_to_);
  if (remote) json.Set(L"RemotePerformanceMetrics", *remote);
  write(kLayerStages);
  // Without a recorded load, neither the update time nor LoadLocations is written.
  if (const auto update = StageSeconds(RequestStage::kUpdateContext); update && !location_loads_.empty()) {
    AddLocationLoads(json, *update);
  }
  write(kTrailingStages);
  return json.ToString();
}

std::optional<double> PerformanceMetrics::StageSeconds(RequestStage stage) const {
  const auto& start = starts_[static_cast<size_t>(stage)];
  const auto& end = ends_[static_cast<size_t>(stage)];
  if (!start || !end) return std::nullopt;
  return Seconds(*end - *start);
}

void PerformanceMetrics::AddSolveExtent(Json& json) const {
  json.Set(L"NumObjects", static_cast<int32_t>(num_objects_));
  Json impedances = Json::Array();
  for (double impedance : impedances_) impedances.Add(impedance);
  json.Set(L"Impedances", std::move(impedances));
  Json box = Json::Array();
  // With no extent set, BoundingBox is still written, as an empty array.
  if (bounding_box_) {
    for (double value : *bounding_box_) box.Add(Fixed(value, 3));
  }
  json.Set(L"BoundingBox", std::move(box));
  json.Set(L"GeodesicDistance", Fixed(geodesic_distance_, 3));
}

// The time to update the context leaves out the loading of the inputs once they are loaded, which has figures of its
// own.
void PerformanceMetrics::AddLocationLoads(Json& json, double update_seconds) const {
  Json loads = Json::Object();
  double loading = 0;
  for (const LocationLoad& load : location_loads_) {
    const double seconds = Seconds(load.end - load.start);
    loads.Set(load.class_name + L"LoadTimeInSeconds", Fixed(seconds, 6));
    loads.Set(load.class_name + L"Count", load.count);
    // An update of 5 s with loads of 1.5 s and 0.5 s is written as 3.000000 once the locations are
    // marked as loaded, and as 5.000000 before that.
    if (locations_loaded_) loading += seconds;
  }
  json.Set(L"UpdateContextTimeInSeconds", Fixed(update_seconds - loading, 6));
  json.Set(L"LoadLocations", std::move(loads));
}

void PerformanceMetrics::Write(Messages* messages, IRZServerHost* host) {
  if (!Returns() && !Logs()) return;
  // Has to come before this server's own message is added: the extraction looks for the same
  // message code from the end, and would otherwise take these figures for the remote ones.
  const std::optional<Json> remote = messages ? ExtractRemotePerformanceMetrics(*messages) : std::nullopt;
  const std::wstring text = ToJson(remote ? &*remote : nullptr);
  if (!messages) return;
  messages->Add(Severity::kInformative, kServerMetricsMessageCode, text);
  LogMessages(*messages, host);
}

// Walks the messages from last to first, so the log receives the latest figures first; inserting
// at the front of the kept list restores the original order for the client.
void PerformanceMetrics::LogMessages(Messages& messages, IRZServerHost* host) const {
  if (!Logs()) return;
  const bool returns = Returns();
  std::vector<GPMessage> kept;
  const std::vector<GPMessage> all = messages.All();
  for (auto message = all.rbegin(); message != all.rend(); ++message) {
    int32_t log_code = 0;
    if (message->code == kSolverStatisticsMessageCode) log_code = 13034;
    if (message->code == kComponentMetricsMessageCode) log_code = 13035;
    if (message->code == kServerMetricsMessageCode) log_code = kServerMetricsLogCode;
    // Without a host nothing is logged, yet the metrics messages are still removed below when the
    // client did not ask for them.
    if (log_code != 0 && host) host->Log(ServerLogLevel::kInfo, L"RZServer.Solve", log_code, message->text, -1);
    // Ordinary messages have no log code and are kept in every case. With a warning, solver
    // statistics and an error, and returns off, the warning and the error remain in that order.
    if (log_code == 0 || returns) kept.insert(kept.begin(), *message);
  }
  // The list is rebuilt only when something was removed.
  if (kept.size() == all.size()) return;
  messages.Clear();
  for (GPMessage& message : kept) messages.Add(std::move(message));
}

std::optional<Json> ExtractRemotePerformanceMetrics(Messages& messages) {
  std::vector<GPMessage> all = messages.All();
  std::optional<Json> found;
  bool dropped = false;
  // The index is tested before it is decremented, so the loop visits size - 1 down to 0 and does
  // not run on an empty list. It stops at the first readable figures, leaving earlier messages of
  // the kind in place.
  for (size_t index = all.size(); index-- > 0 && !found;) {
    const GPMessage& message = all[index];
    if (message.severity != Severity::kInformative ||
        (message.code != kServerMetricsMessageCode && message.code != kServerMetricsLogCode)) {
      continue;
    }
    if (std::optional<Json> parsed = Json::TryParse(message.text); parsed && parsed->IsObject())
      found = std::move(parsed);
    // Erased whether or not it parsed. Only elements already visited move, so the indexes still to
    // come stay valid, but the message reference must not be used after this.
    all.erase(all.begin() + static_cast<std::ptrdiff_t>(index));
    dropped = true;
  }
  if (dropped) {
    messages.Clear();
    for (GPMessage& message : all) messages.Add(std::move(message));
  }
  return found;
}

PerformanceMetrics& GetPerformanceMetrics() {
  // Built on the first call, which the language makes thread-safe, and shared by all callers after
  // that.
  static PerformanceMetrics metrics;
  return metrics;
}

}  // namespace kovu
