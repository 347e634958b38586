#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "travexor/traffic/providers/converter_state.h"
#include "travexor/traffic/providers/speed_file.h"

namespace kovu {

/// Reads a TrafficML real-time flow file ("TRAFFICML_REALTIME") into speed files: for each TMC location the current
/// speed and the predicted speeds, one per 15-minute slice from the request time, in miles per hour; -1 is none and 0
/// a closed road. The two layouts of the format differ in where they keep the location, the predictions and their
/// times; this class holds what they share.
class TrafficMlFlowConverter {
 public:
  virtual ~TrafficMlFlowConverter() = default;

  /// Converts one file. `window_days` is how far ahead predictions are kept; `reference_time` (UTC) starts the first
  /// slice, and a file created more than a slice before it is refused as stale. What was written before a failure
  /// stays in the writer.
  void Convert(SpeedFileWriter& output, double window_days, OleDate reference_time, const std::filesystem::path& file);

 protected:
  enum class Units { kImperial, kMetric };
  struct Prediction {
    OleDate time;
    double speed;
  };

  TrafficMlFlowConverter();

  /// The root's rules that both layouts share: the creation time, which must be recent, and the units.
  void ReadCommonHeader(const SaxAttributes& attributes);
  /// Begins the speed file with its slices from the reference time.
  void BeginSlices();
  void ReadCurrentFlow(const SaxAttributes& attributes, bool ignore_bad_jam_factor);
  void ReadRoadWaySetType(const SaxAttributes& attributes);
  void AddPrediction(OleDate time, double speed);
  void ReadDirection(const SaxAttributes& attributes, std::wstring_view location_attribute);
  /// Fills the predicted slices of the current item from its predictions, sorted by time.
  virtual void FillPredictedSlices() = 0;
  /// Whether a country and a table are known for the keys of the current item.
  virtual bool HasCountryAndTable() const { return true; }
  void WriteItem();

  double ToMilesPerHour(double speed) const;
  double SliceMiddle(size_t slice) const;

  ConverterState root_;
  ConverterState* realtime_ = nullptr;

  // Of the running conversion.
  SpeedFileWriter* output_ = nullptr;
  OleDate reference_time_;
  uint32_t slice_count_ = 0;
  bool header_seen_ = false;
  bool prediction_seen_ = false;
  OleDate creation_time_;
  Units file_units_ = Units::kImperial;
  Units units_ = Units::kImperial;
  bool in_tmc_set_ = false;
  wchar_t country_ = 0;
  std::wstring table_;

  // Of the current flow item.
  std::optional<int64_t> location_;
  wchar_t direction_ = 0;
  double current_speed_ = -1;
  bool closed_ = false;
  std::vector<Prediction> predictions_;
  std::vector<float> speeds_;

 private:
  /// Fills the speeds of the current item, now and predicted; false where it has none at all.
  bool FillSpeeds();
};

/// The older layout: the location in the flow item's "ID", predictions at "PO" minutes after the file's creation,
/// up to its predictive horizon.
class NavteqRealtimePredictiveConverter final : public TrafficMlFlowConverter {
 public:
  NavteqRealtimePredictiveConverter();

 private:
  void FillPredictedSlices() override;
  bool HasCountryAndTable() const override { return root_codes_valid_ || set_codes_valid_; }
  /// Whether the element gives a one-character country and a table of at most two characters.
  bool ReadCountryAndTable(const SaxAttributes& attributes);

  bool root_codes_valid_ = false;
  bool set_codes_valid_ = false;
  wchar_t root_country_ = 0;
  std::wstring root_table_;
  std::optional<OleDate> horizon_;
};

/// TrafficML 3.2: the location in a "TMC" element, predictions at "UT" minutes after the road way's "PBT".
class Navteq32RealtimePredictiveConverter final : public TrafficMlFlowConverter {
 public:
  Navteq32RealtimePredictiveConverter();

 private:
  void FillPredictedSlices() override;

  OleDate prediction_base_;
};

}  // namespace kovu
