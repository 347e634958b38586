#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The figures of the request that the process is answering, which the server logs and may return. There is one record
// per process; each worker process answers one request at a time.
namespace kovu {

class Json;
class Messages;
struct IRZServerHost;

/// The stages of a request that the record times, each from its start to its end.
enum class RequestStage {
  kRequest,
  kJsonDeserialization,
  kCheckPrivilege,
  kSwizzle,
  kGetLayer,
  kCopyContext,
  kRefreshWorkspace,
  kAttachContext,
  kUpdateContext,
  kSolve,
  kDirections,
  kSaveLayerPackage,
  kOutput,
  kJsonSerialization,
};
inline constexpr size_t kRequestStageCount = 14;

/// The code of the message that carries the server's figures, and those of the solvers' own.
inline constexpr int32_t kServerMetricsMessageCode = 30349;
/// The code under which the service logs the server's figures; a forwarded request may come back with them so.
inline constexpr int32_t kServerMetricsLogCode = 13033;
inline constexpr int32_t kSolverStatisticsMessageCode = 30210;
inline constexpr int32_t kComponentMetricsMessageCode = 30348;

class PerformanceMetrics {
 public:
  /// Starts a request: forgets every figure and both switches.
  void Reset(std::wstring_view component);
  /// Ticks of 100 ns since 1970; a stage whose end was not taken is not written.
  void Start(RequestStage stage);
  void End(RequestStage stage);

  /// The client asked for the figures; the service logs them.
  void SetReturns(bool returns);
  void SetLogs(bool logs);
  bool Returns() const;
  bool Logs() const;

  void SetMachine(std::wstring machine, int32_t process);
  void SetNumObjects(int64_t count);
  /// XMin, YMin, XMax, YMax in WGS 1984, and the diagonal in metres.
  void SetInputExtent(std::array<double, 4> box, double geodesic_meters);
  /// The total impedance of each route of the latest solve.
  std::vector<double> Impedances() const;
  void SetImpedances(std::vector<double> impedances);
  void SetSwizzledTo(std::wstring layer_name);
  /// The first load of a class stays.
  void AddLocationLoad(std::wstring_view class_name, int64_t start, int64_t end, int32_t count);
  /// Set once the request's inputs are loaded, so that their loading is not counted twice.
  void SetLocationsLoaded(bool loaded);

  /// The figures as the JSON text of the server's message; with those of the server that solved the request for this
  /// one, when there is one.
  std::wstring ToJson(const Json* remote = nullptr) const;
  /// Adds the figures to the messages, when either switch is on, and then logs the figures' messages. The figures of a
  /// server that solved the request for this one leave the messages for a member of these.
  void Write(Messages* messages, IRZServerHost* host);
  /// Logs the figures' messages when the service logs them, and removes them unless the client asked for them.
  void LogMessages(Messages& messages, IRZServerHost* host) const;

  static int64_t Now();

 private:
  struct LocationLoad {
    std::wstring class_name;
    int64_t start = 0;
    int64_t end = 0;
    int32_t count = 0;
  };

  // These read the figures, under the lock that the caller holds.
  /// From the stage's start to its end; none until it has both.
  std::optional<double> StageSeconds(RequestStage stage) const;
  /// The count of solved objects, the routes' impedances and the inputs' extent.
  void AddSolveExtent(Json& json) const;
  /// Each class's time to load and count, and the time to update the context besides those loads.
  void AddLocationLoads(Json& json, double update_seconds) const;

  mutable std::mutex mutex_;
  std::wstring component_;
  std::wstring machine_;
  int32_t process_ = 0;
  int64_t num_objects_ = 0;
  std::optional<std::array<double, 4>> bounding_box_;
  double geodesic_distance_ = 0;
  std::vector<double> impedances_;
  bool returns_ = false;
  bool logs_ = false;
  std::array<std::optional<int64_t>, kRequestStageCount> starts_{};
  std::array<std::optional<int64_t>, kRequestStageCount> ends_{};
  std::wstring swizzled_to_;
  bool locations_loaded_ = false;
  std::vector<LocationLoad> location_loads_;
};

PerformanceMetrics& GetPerformanceMetrics();

/// Takes the figures of the server that answered a forwarded request out of its messages: the last message that holds
/// them and can be read. Messages of that kind that cannot be read are dropped on the way.
std::optional<Json> ExtractRemotePerformanceMetrics(Messages& messages);

}  // namespace kovu
