/*
 * Streams a TrafficML flow file into a speed file, writing two records for each TMC item that has
 * a speed. Handlers attached to the element tree run while the base converter reads the file: the
 * root element checks the file's age and starts the time slices, each road way set fixes units and
 * codes, and the children of an item collect its speeds until leaving the item calls WriteItem.
 * The two Navteq converters differ in where they find codes, locations and prediction times, and
 * in how they spread predictions over the slices. A speed of -1 means none throughout.
 */
#include "travexor/traffic/providers/trafficml_flow_converter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cwctype>
#include <limits>
#include <optional>
#include <string>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/text.h"
#include "travexor/traffic/providers/messages.h"

namespace kovu {
namespace {

// A slice lasts a quarter of an hour, so the limit of 48 slices covers twelve hours.
constexpr double kSlicesPerDay = 96;
constexpr double kSliceDays = 1.0 / kSlicesPerDay;
constexpr uint32_t kMostSlices = 48;
constexpr double kKilometersPerMile = 1.60933;
constexpr double kClosedJamFactor = 10.0;

[[noreturn]] void Malformed(std::wstring_view element, std::wstring_view attribute) {
  throw HrException(E_FAIL, L"The TrafficML element " + std::wstring(element) + L" lacks a valid \"" +
                                std::wstring(attribute) + L"\".");
}

// Only a missing attribute is refused here; an empty one is returned, and its fate is up to the
// caller's parsing.
std::wstring Required(const SaxAttributes& attributes, std::wstring_view element, std::wstring_view name) {
  std::optional<std::wstring> value = attributes.Find(name);
  if (!value) Malformed(element, name);
  return *value;
}

/// A speed, which the speed files keep as a float.
double RequiredSpeed(const SaxAttributes& attributes, std::wstring_view element, std::wstring_view name) {
  const std::optional<double> value = ParseDecimal(Required(attributes, element, name));
  // Written as a negated comparison so that NaN, which fails every comparison, is refused along
  // with values too large for a float.
  if (!value || !(std::abs(*value) <= std::numeric_limits<float>::max())) Malformed(element, name);
  return *value;
}

int64_t RequiredWhole(const SaxAttributes& attributes, std::wstring_view element, std::wstring_view name) {
  const std::optional<int64_t> value = ParseWholeNumber(Required(attributes, element, name));
  if (!value) Malformed(element, name);
  return *value;
}

OleDate RequiredUtc(const SaxAttributes& attributes, std::wstring_view element, std::wstring_view name) {
  const std::optional<XmlDateTime> time = ParseXmlDateTime(Required(attributes, element, name));
  if (!time || !time->Utc()) Malformed(element, name);
  return *time->Utc();
}

uint32_t SliceCountOf(double window_days) {
  // Counted by 96 a day: 1/96 is no exact double, and a window of whole quarter hours measured by it came out longer
  // than its slices.
  const double slices = window_days * kSlicesPerDay;
  // Clamped before the cast, because converting a negative or oversized double to an unsigned
  // integer is undefined.
  const auto whole = static_cast<uint32_t>(std::clamp(slices, 0.0, double{kMostSlices}));
  // A part of a slice counts as a whole one: 20 minutes are 1.33 slices and give 2, an hour gives
  // 4. A window of zero gives 1, and a full day gives 48.
  const uint32_t count = whole + (slices > whole ? 1 : 0);
  // The current slice is always there: without it an item would have nowhere to put its current speed.
  return std::clamp<uint32_t>(count, 1, kMostSlices);
}

/// The text, with zeros before it up to the width.
std::wstring ZeroPadded(std::wstring text, size_t width) {
  // The min keeps the subtraction from wrapping when the text is already wide enough: at width 2,
  // "7" becomes "07" and "123" stays.
  text.insert(0, width - std::min(width, text.size()), L'0');
  return text;
}

/// The directions of the two speed records of an item, by its direction: a positive item is written for the
/// negative and the plain direction, a negative one for the positive and the plain; none for any other direction.
std::optional<std::array<wchar_t, 2>> KeyDirectionsOf(wchar_t direction) {
  switch (direction) {
    case L'+':
    case L'P':
      return std::array{L'N', L'-'};
    case L'-':
    case L'N':
      return std::array{L'P', L'+'};
    default:
      return std::nullopt;
  }
}

/// The TMC key of a speed record: country, table of two digits, direction and the location's five last digits.
std::wstring SpeedRecordKey(wchar_t country, const std::wstring& table, wchar_t direction, int64_t location) {
  // Country C, table 09, direction N and location 104567 give C09N04567: the remainder 4567 is
  // padded back to five digits.
  return std::wstring{country} + table + direction + ZeroPadded(std::to_wstring(location % 100000), 5);
}

/// The end of the predictions, as many minutes after the file's creation as the root element's predictive horizon
/// gives; none where it gives no horizon.
std::optional<OleDate> PredictiveHorizon(const SaxAttributes& attributes, OleDate creation_time) {
  // No horizon and an unreadable one differ: the first is allowed, the second fails the file.
  const std::optional<std::wstring> horizon = attributes.Find(L"PREDICTIVE_HORIZON");
  if (!horizon) return std::nullopt;
  const std::optional<int64_t> minutes = ParseWholeNumber(*horizon);
  if (!minutes) Malformed(L"TRAFFICML_REALTIME", L"PREDICTIVE_HORIZON");
  return OleDate{creation_time.days + *minutes / kMinutesPerDay};
}

}  // namespace

// The derived constructors hang their handlers on this element, so it has to exist before they
// run.
TrafficMlFlowConverter::TrafficMlFlowConverter() { realtime_ = &root_.AddChild(L"TRAFFICML_REALTIME"); }

void TrafficMlFlowConverter::Convert(SpeedFileWriter& output, double window_days, OleDate reference_time,
                                     const std::filesystem::path& file) {
  // A converter can take one file after another, so everything an earlier file may have left
  // behind is reset before reading starts.
  slice_count_ = SliceCountOf(window_days);
  header_seen_ = prediction_seen_ = closed_ = false;
  current_speed_ = -1;
  location_.reset();
  predictions_.clear();
  speeds_.clear();
  output_ = &output;
  reference_time_ = reference_time;
  // Clears the pointer on return and on an exception alike, so the converter does not keep the
  // address of a writer that its caller may destroy.
  struct Forget {
    TrafficMlFlowConverter& converter;
    ~Forget() { converter.output_ = nullptr; }
  } forget{*this};

  ContentConverter::Convert(root_, file);
  // The header needs correcting only if slices were begun as predicted and no PF element turned
  // up. With a single slice, BeginSlices has already marked the file as current.
  if (!header_seen_ || prediction_seen_ || output.header().kind != SpeedFileKind::kPredicted) return;

  // A file without predictions holds only the current slice, whatever the window asked for.
  SpeedFileHeader header = output.header();
  header.kind = SpeedFileKind::kCurrent;
  // The header keeps its number of slices; those after the first are blanked.
  for (size_t slice = 0; slice < header.slices.size(); ++slice) {
    header.slices[slice] = slice == 0 ? SpeedSlice{reference_time, {reference_time.days + kSliceDays}} : SpeedSlice{};
  }
  output.RewriteHeader(header);
}

void TrafficMlFlowConverter::ReadCommonHeader(const SaxAttributes& attributes) {
  creation_time_ = RequiredUtc(attributes, L"TRAFFICML_REALTIME", L"CREATED_TIMESTAMP");
  const double age = reference_time_.days - creation_time_.days;
  // Data more than 15 minutes older than the reference time is refused. A file created after the
  // reference time has a negative age and passes.
  if (age > kSliceDays) {
    const int64_t minutes = std::llround(age * 86400) / 60;  // whole seconds first, so that 16 minutes are not 15.99
    throw HrException(kTrafficDataStale, Message::TrafficDataStale(std::to_wstring(minutes)));
  }
  const std::wstring units = Required(attributes, L"TRAFFICML_REALTIME", L"UNITS");
  if (EqualsNoCase(units, L"metric")) {
    file_units_ = Units::kMetric;
  } else if (EqualsNoCase(units, L"imperial")) {
    file_units_ = Units::kImperial;
  } else {
    Malformed(L"TRAFFICML_REALTIME", L"UNITS");
  }
  // Starts with the file's units. A road way set may override them for itself, and leaving the set
  // restores file_units_.
  units_ = file_units_;
}

void TrafficMlFlowConverter::BeginSlices() {
  // The header comes first, then its slices, and no speed record is written before both: WriteItem
  // waits for header_seen_.
  output_->BeginSpeedFile(reference_time_, slice_count_ == 1 ? SpeedFileKind::kCurrent : SpeedFileKind::kPredicted);
  OleDate start = reference_time_;
  for (uint32_t slice = 0; slice < slice_count_; ++slice) {
    const OleDate end{start.days + kSliceDays};
    output_->AddTimeSlice({start, end});
    // Each slice starts at the very value its predecessor ended with, so rounding leaves no gap or
    // overlap between them.
    start = end;
  }
  header_seen_ = true;
}

void TrafficMlFlowConverter::ReadRoadWaySetType(const SaxAttributes& attributes) {
  const std::optional<std::wstring> type = attributes.Find(L"TY");
  // A set without a type counts as not TMC. Its flow and predictions are skipped, and WriteItem
  // writes nothing for it.
  in_tmc_set_ = type && EqualsNoCase(*type, L"TMC");
  if (!in_tmc_set_) return;
  // Any other unit name is passed over and leaves the file's units in force.
  if (const std::optional<std::wstring> units = attributes.Find(L"UNITS")) {
    if (EqualsNoCase(*units, L"metric")) units_ = Units::kMetric;
    if (EqualsNoCase(*units, L"imperial")) units_ = Units::kImperial;
  }
}

double TrafficMlFlowConverter::ToMilesPerHour(double speed) const {
  // Must come before the division: -1 taken as kilometres would become about -0.62 and no longer
  // match the tests for -1.
  if (speed < 0) return -1;  // none, in any unit
  // 100 km/h become about 62.14 mph.
  return units_ == Units::kMetric ? speed / kKilometersPerMile : speed;
}

// The middle of slice 2 lies 2.5 quarter hours, or 37.5 minutes, after the reference time.
double TrafficMlFlowConverter::SliceMiddle(size_t slice) const {
  return reference_time_.days + (static_cast<double>(slice) + 0.5) / 96;
}

void TrafficMlFlowConverter::ReadCurrentFlow(const SaxAttributes& attributes, bool ignore_bad_jam_factor) {
  if (!in_tmc_set_) return;
  const std::optional<double> jam = ParseDecimal(Required(attributes, L"CF", L"JF"));
  if (!jam) {
    // Leaves the item without a current speed but lets its predictions count. A JF that is missing
    // altogether fails the file whatever the flag says.
    if (ignore_bad_jam_factor) return;
    Malformed(L"CF", L"JF");
  }
  closed_ = *jam == kClosedJamFactor;
  // A closed road returns before SP is read, so it needs no speed attribute.
  if (closed_) return;
  double speed = RequiredSpeed(attributes, L"CF", L"SP");
  // An SP of -1 means no measured speed, and FF stands in for it. If that is -1 too, the item has
  // no current speed.
  if (speed == -1) speed = RequiredSpeed(attributes, L"CF", L"FF");
  current_speed_ = ToMilesPerHour(speed);
}

// Converted at once, because units_ falls back to the file's units when the road way set ends.
void TrafficMlFlowConverter::AddPrediction(OleDate time, double speed) {
  predictions_.push_back({time, ToMilesPerHour(speed)});
}

// Takes any single character; one that KeyDirectionsOf does not know makes WriteItem skip the
// item.
void TrafficMlFlowConverter::ReadDirection(const SaxAttributes& attributes, std::wstring_view element) {
  const std::wstring direction = Required(attributes, element, L"QD");
  if (direction.size() != 1) Malformed(element, L"QD");
  direction_ = direction[0];
}

void TrafficMlFlowConverter::WriteItem() {
  // Runs on every way out, including the early returns and exceptions, so that an item cannot
  // inherit speeds, closure or location from the one before it.
  struct Reset {
    TrafficMlFlowConverter& converter;
    ~Reset() {
      converter.current_speed_ = -1;
      converter.predictions_.clear();
      converter.speeds_.clear();
      converter.closed_ = false;
      converter.location_.reset();
      converter.direction_ = 0;
    }
  } reset{*this};
  // A TrafficML 3.2 item gives its location in a TMC element; one without, such as an item in the later layout's
  // <FI ID="…">, names no location that a key could be made of.
  if (!in_tmc_set_ || !header_seen_ || !location_) return;
  // Items without any speed or with an unknown direction are dropped before the codes are asked
  // for, so they do not fail a file that lacks country and table.
  if (!FillSpeeds()) return;
  const std::optional<std::array<wchar_t, 2>> directions = KeyDirectionsOf(direction_);
  if (!directions) return;
  if (!HasCountryAndTable()) throw HrException(E_FAIL, L"A TrafficML road way set names no country and table.");
  const std::wstring table = ZeroPadded(table_, 2);
  // Both records carry the same speeds and differ only in the direction within the key.
  for (const wchar_t direction : *directions) {
    output_->WriteSpeedRecord(SpeedRecordKey(country_, table, direction, *location_), speeds_);
  }
}

bool TrafficMlFlowConverter::FillSpeeds() {
  // Both ways of filling slices rely on time order. The sort is stable, so predictions for the
  // same time stay in file order, which decides between them.
  std::ranges::stable_sort(predictions_, {}, [](const Prediction& prediction) { return prediction.time.days; });
  // On a closed road a prediction without a speed means closed too; a slice that no prediction reaches stays empty.
  if (closed_) {
    for (Prediction& prediction : predictions_) {
      if (prediction.speed == -1) prediction.speed = 0;
    }
  }
  speeds_.assign(slice_count_, -1);
  // There is at least one slice, by SliceCountOf, so index 0 exists. A closed road counts as speed
  // 0, which differs from -1, no speed.
  speeds_[0] = closed_ ? 0.0f : static_cast<float>(current_speed_);
  FillPredictedSlices();
  return !std::ranges::all_of(speeds_, [](float speed) { return speed == -1; });
}

NavteqRealtimePredictiveConverter::NavteqRealtimePredictiveConverter() {
  realtime_->OnEnter([this](const SaxAttributes& attributes) {
    ReadCommonHeader(attributes);
    root_codes_valid_ = ReadCountryAndTable(attributes);
    // Kept aside because a road way set with codes of its own overwrites country_ and table_;
    // leaving the set puts these back.
    root_country_ = country_;
    root_table_ = table_;
    horizon_.reset();
    horizon_ = PredictiveHorizon(attributes, creation_time_);
    BeginSlices();
    return true;
  });
  ConverterState& road_way_set = realtime_->AddChild(L"RWS");
  road_way_set.OnEnter([this](const SaxAttributes& attributes) {
    ReadRoadWaySetType(attributes);
    set_codes_valid_ = in_tmc_set_ && ReadCountryAndTable(attributes);
    return true;
  });
  road_way_set.OnLeave([this] {
    // Undoes what the set changed, so that the next set starts from the root's units and codes.
    units_ = file_units_;
    if (root_codes_valid_) country_ = root_country_, table_ = root_table_;
    set_codes_valid_ = false;
    in_tmc_set_ = false;
  });
  ConverterState& item = road_way_set.AddChild(L"RW").AddChild(L"FIS").AddChild(L"FI");
  item.OnEnter([this](const SaxAttributes& attributes) {
    if (!in_tmc_set_) return true;
    const std::optional<int64_t> id = ParseWholeNumber(Required(attributes, L"FI", L"ID"));
    if (!id) Malformed(L"FI", L"ID");
    // In this layout the item's own ID is its location; there is no separate TMC element.
    location_ = *id;
    ReadDirection(attributes, L"FI");
    return true;
  });
  // Runs after the item's children, when its current flow and predictions have been collected.
  item.OnLeave([this] { WriteItem(); });
  item.AddChild(L"CF").OnEnter([this](const SaxAttributes& attributes) {
    ReadCurrentFlow(attributes, false);
    return true;
  });
  ConverterState& predicted = item.AddChild(L"PF");
  // The assignment is also the handler's result, true. An empty PF counts, as does one in a set
  // that is not TMC: either keeps Convert from rewriting the header.
  predicted.OnEnter([this](const SaxAttributes&) { return prediction_seen_ = true; });
  predicted.AddChild(L"P").OnEnter([this](const SaxAttributes& attributes) {
    if (!in_tmc_set_) return true;
    const double speed = RequiredSpeed(attributes, L"P", L"SU");
    const int64_t offset = RequiredWhole(attributes, L"P", L"PO");
    // PO counts minutes from the file's creation, not from the reference time at which the slices
    // start.
    AddPrediction({creation_time_.days + offset / kMinutesPerDay}, speed);
    return true;
  });
}

// Both codes are checked before either is stored, so a false result leaves the earlier country and
// table untouched.
bool NavteqRealtimePredictiveConverter::ReadCountryAndTable(const SaxAttributes& attributes) {
  const std::optional<std::wstring> country = attributes.Find(L"EBU_COUNTRY_CODE");
  const std::optional<std::wstring> table = attributes.Find(L"TABLE_ID");
  if (!country || country->size() != 1 || !table || table->size() > 2) return false;
  country_ = (*country)[0];
  table_ = *table;
  return true;
}

// Each slice takes the latest prediction made for its middle or earlier. With creation at the
// reference time and predictions at 0 and 30 minutes, slice 1 (middle 22.5) takes the first and
// slice 2 (middle 37.5) the second. A horizon of 30 minutes would leave slice 2 empty, and without
// a horizon only slice 0 can have a speed.
void NavteqRealtimePredictiveConverter::FillPredictedSlices() {
  for (size_t slice = 1; slice < speeds_.size(); ++slice) {
    const double middle = SliceMiddle(slice);
    if (!horizon_ || middle > horizon_->days) continue;
    for (const Prediction& prediction : predictions_) {
      // Later predictions cannot fit either, as they are sorted. Of several for the same time, the
      // last in the file wins.
      if (prediction.time.days > middle) break;
      speeds_[slice] = static_cast<float>(prediction.speed);
    }
  }
}

Navteq32RealtimePredictiveConverter::Navteq32RealtimePredictiveConverter() {
  realtime_->OnEnter([this](const SaxAttributes& attributes) {
    ReadCommonHeader(attributes);
    BeginSlices();
    return true;
  });
  ConverterState& road_way_set = realtime_->AddChild(L"RWS");
  road_way_set.OnEnter([this](const SaxAttributes& attributes) {
    ReadRoadWaySetType(attributes);
    if (!in_tmc_set_) return true;
    // Each TMC set must bring its own codes: unlike the other converter, this one does not fall
    // back on the root element, and a missing code fails the file.
    const std::wstring country = Required(attributes, L"RWS", L"EBU_COUNTRY_CODE");
    const std::wstring table = Required(attributes, L"RWS", L"TABLE_ID");
    if (country.size() != 1) Malformed(L"RWS", L"EBU_COUNTRY_CODE");
    if (table.size() > 2) Malformed(L"RWS", L"TABLE_ID");
    country_ = country[0];
    table_ = table;
    return true;
  });
  road_way_set.OnLeave([this] {
    units_ = file_units_;
    in_tmc_set_ = false;
  });
  ConverterState& road_way = road_way_set.AddChild(L"RW");
  road_way.OnEnter([this](const SaxAttributes& attributes) {
    // The base for the UT minutes of this road way's predictions. It is demanded for sets of any
    // type.
    prediction_base_ = RequiredUtc(attributes, L"RW", L"PBT");
    return true;
  });
  ConverterState& item = road_way.AddChild(L"FIS").AddChild(L"FI");
  item.OnLeave([this] { WriteItem(); });
  item.AddChild(L"TMC").OnEnter([this](const SaxAttributes& attributes) {
    location_ = RequiredWhole(attributes, L"TMC", L"PC");
    ReadDirection(attributes, L"TMC");
    return true;
  });
  item.AddChild(L"CF").OnEnter([this](const SaxAttributes& attributes) {
    ReadCurrentFlow(attributes, true);
    return true;
  });
  ConverterState& predicted = item.AddChild(L"PF");
  predicted.OnEnter([this](const SaxAttributes&) { return prediction_seen_ = true; });
  predicted.AddChild(L"P").OnEnter([this](const SaxAttributes& attributes) {
    if (!in_tmc_set_) return true;
    const double speed = RequiredSpeed(attributes, L"P", L"SP");
    const int64_t minutes = RequiredWhole(attributes, L"P", L"UT");
    AddPrediction({prediction_base_.days + minutes / kMinutesPerDay}, speed);
    return true;
  });
}

// Each slice takes the first prediction that lies after its middle. With predictions at 15 and 30
// minutes, slice 0 (middle 7.5) would take the first and slice 1 (middle 22.5) the second; slice 2
// (middle 37.5) finds none and stays at -1, as do all after it.
void Navteq32RealtimePredictiveConverter::FillPredictedSlices() {
  auto next = predictions_.begin();
  // A prediction fills slice 0 only where there is no current speed. A closed road has 0 there and
  // keeps it.
  for (size_t slice = speeds_[0] != -1 ? 1 : 0; slice < speeds_.size(); ++slice) {
    const double middle = SliceMiddle(slice);
    // The search resumes at the last match, since the middles only grow. The match is not stepped
    // over, so one prediction can serve several slices; of several for the same time, the first in
    // the file wins.
    next = std::find_if(next, predictions_.end(), [&](const Prediction& p) { return p.time.days > middle; });
    if (next == predictions_.end()) break;
    speeds_[slice] = static_cast<float>(next->speed);
  }
}

}  // namespace kovu
