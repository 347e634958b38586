#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/error.h"
#include "platform/com/ref.h"

namespace kovu {

class Messages;
class NetworkDataset;
class PropertySet;
class SpatialReference;
class TravelMode;

/// What went wrong in snapping to roads, as scripts tell the cases apart.
enum class SnapToRoadsErrorKind : int32_t {
  kOther = 0,
  kTooManyRows = 1,     ///< The input holds more rows than the caller allows.
  kServiceFault = 2,    ///< The code 0x8004513C, which this module never raises itself.
  kRefusedSetting = 3,  ///< A value given to a setting was refused.
};

/// The failure of every operation of the snap-to-roads objects. Making one takes any pending error info off the thread.
class SnapToRoadsError : public std::runtime_error {
 public:
  SnapToRoadsError(SnapToRoadsErrorKind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {
    GetErrorInfo();
  }
  SnapToRoadsError(HRESULT code, const std::string& message) : SnapToRoadsError(KindOf(code), message) {}

  SnapToRoadsErrorKind kind() const { return kind_; }

  static SnapToRoadsErrorKind KindOf(HRESULT code) {
    if (code == MakeHResult(0x80045123)) return SnapToRoadsErrorKind::kTooManyRows;
    if (code == MakeHResult(0x8004513C)) return SnapToRoadsErrorKind::kServiceFault;
    return SnapToRoadsErrorKind::kOther;
  }

 private:
  SnapToRoadsErrorKind kind_;
};

/// The input and output codes of snapping to roads.
inline constexpr int32_t kSnapInputPoints = 300;
inline constexpr int32_t kSnapOutputPoints = 350;
inline constexpr int32_t kSnapOutputLines = 351;

/// The answer of one solve: whether it succeeded, its messages, and the snapped points and matched lines, which it
/// writes as feature classes. It lives on its own after the solve.
struct IGPRZSnapToRoadsResult : virtual IUnknown {
  static constexpr Iid<IGPRZSnapToRoadsResult> kIid{"{34865C32-F37F-4C42-975A-7BD1B8BD614B}"};

  virtual bool GetSolveSucceeded() const = 0;
  virtual bool GetHasUnsnappedPoints() const = 0;
  /// The environment's "outputCoordinateSystem", else the network's.
  virtual Ref<SpatialReference> GetOutputSpatialReference() const = 0;
  /// 0 all, 1 warnings, 2 errors, 3 informative messages.
  virtual Ref<Messages> GetMessages(int32_t severity) const = 0;
  /// kSnapOutputPoints or kSnapOutputLines, to a new feature class that replaces whatever is at the path.
  virtual void Export(int32_t output, std::wstring_view catalog_path) const = 0;
};

/// Snaps a sequence of GPS points to the roads of a network with a hidden Markov model. Every operation reports failure
/// by throwing SnapToRoadsError.
struct IGPRZSnapToRoads : virtual IUnknown {
  static constexpr Iid<IGPRZSnapToRoads> kIid{"{67317D7F-29B7-4311-92D8-144C96650444}"};

  /// Takes the network's default travel mode and all its edge sources. The environment may be null.
  virtual void Initialize(NetworkDataset* network, PropertySet* environment) = 0;
  virtual Ref<TravelMode> GetTravelMode() const = 0;
  /// A travel mode of the network by name, or a travel mode in JSON.
  virtual void SetTravelModeText(std::wstring_view text) = 0;
  virtual void SetTravelMode(TravelMode* travel_mode) = 0;
  /// The road properties definition in JSON: per property, per source, its "fromTo" and "toFrom" fields and optional
  /// "fieldUnits" and "outputUnits".
  virtual void SetRoadProperties(std::wstring_view json) = 0;
  virtual std::wstring GetRoadProperties() const = 0;
  virtual const std::vector<std::wstring>& GetPointRoadPropertyNames() const = 0;
  virtual void SetPointRoadPropertyNames(std::vector<std::wstring> names) = 0;
  virtual const std::vector<std::wstring>& GetLineRoadPropertyNames() const = 0;
  virtual void SetLineRoadPropertyNames(std::vector<std::wstring> names) = 0;
  virtual bool GetReturnLocationFields() const = 0;
  virtual void SetReturnLocationFields(bool value) = 0;
  virtual bool GetReturnLines() const = 0;
  virtual void SetReturnLines(bool value) = 0;
  /// "searchToleranceInMeters" and "returnPerformanceMetrics"; other members are passed over.
  virtual const std::wstring& GetSettingsJson() const = 0;
  virtual void SetSettingsJson(std::wstring_view json) = 0;
  virtual Ref<NetworkDataset> GetNetworkDatasetValue() const = 0;
  /// Meters across the loaded points' extent.
  virtual double GetPointsExtentDiagonal() = 0;
  /// Appends the rows of a table or feature class (kSnapInputPoints); `limit` is the most rows it may have.
  virtual void LoadPoints(int32_t input, IUnknown* table, int32_t limit) = 0;
  /// A failure while matching is told by the result; only failures around it are thrown.
  virtual Ref<IGPRZSnapToRoadsResult> SnapToRoadsSolve() = 0;
};

}  // namespace kovu
