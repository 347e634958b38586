/*
 * Turns one TomTom protobuf flow message into the slices and records of a speed file. The whole
 * message is parsed first, and its creation time is checked before the output is begun. For each
 * location the code then derives its record keys and its speeds, and holds them in memory until
 * the number of slices is known. Only then do the slices go out, followed by the records. A
 * location with no usable code or no usable speeds gets no record, and the conversion goes on.
 */
#include "travexor/traffic/providers/tomtom_flow_reader.h"

#include <google/protobuf/arena.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/files.h"
#include "travexor/traffic/traffic_flow.pb.h"

namespace kovu {
namespace {

// In days, as OLE dates count: a day has 96 quarter hours.
constexpr double kSliceDays = 1.0 / 96;
constexpr double kKilometersPerMile = 1.60933;
// The OLE date of 1 January 1970, counted in days from 30 December 1899.
constexpr double kUnixEpochDays = 25569;

std::optional<uint32_t> WholeDigits(std::string_view text) {
  // Nine digits at most, so that the value fits: 999999999 is below the limit of uint32_t, and
  // std::stoul cannot throw. A sign or a blank is refused too.
  if (text.empty() || text.size() > 9 || !std::ranges::all_of(text, [](char c) { return std::isdigit(c) != 0; })) {
    return std::nullopt;
  }
  return static_cast<uint32_t>(std::stoul(std::string(text)));
}

std::wstring Wide(std::string_view text) { return {text.begin(), text.end()}; }

/// One speed for each speed vector of a location, or none when a vector gives no speed.
std::optional<std::vector<float>> LocationSpeeds(const trafficFlow::TrafficFlowWithPredictionPerSection& flow) {
  const trafficFlow::Location& location = flow.location();
  std::vector<float> speeds;
  for (const trafficFlow::SpeedVector& vector : flow.speedvector()) {
    // One bad vector drops the whole location: a speed's position in the list is its slice, so a
    // gap would shift the later speeds to earlier times.
    if (vector.sectionspeed_size() == 0) return std::nullopt;
    // With a length, the travel times of the sections are added up and give one speed for the
    // whole location: 1000 m in 60 s is 60 km/h, or about 37.28 miles per hour.
    if (location.has_lengthinmeters()) {
      int64_t seconds = 0;
      for (const trafficFlow::SectionSpeed& section : vector.sectionspeed()) {
        if (section.has_speed() && section.speed().has_traveltimeseconds())
          seconds += section.speed().traveltimeseconds();
      }
      if (seconds <= 0) return std::nullopt;
      // In floating point: whole metres per second would give 0 for a section shorter than its travel time.
      const double meters_per_second = static_cast<double>(location.lengthinmeters()) / static_cast<double>(seconds);
      speeds.push_back(static_cast<float>(meters_per_second * 3.6 / kKilometersPerMile));
    } else {
      // Without a length the sections cannot be weighed against each other, so the first one
      // speaks for the location.
      const trafficFlow::SectionSpeed& first = vector.sectionspeed(0);
      if (!first.has_speed() || !first.speed().has_averagespeedkmph()) return std::nullopt;
      speeds.push_back(static_cast<float>(first.speed().averagespeedkmph() / kKilometersPerMile));
    }
  }
  return speeds;
}

}  // namespace

std::vector<std::wstring> TomTomRecordKeys(std::string_view tmc) {
  // The letter at index 3 gives the direction and is replaced in the keys: "107p04567" gives
  // "107P04567" and "107+04567".
  if (tmc.size() < 9 || tmc.size() > 11 || (tmc[3] != 'p' && tmc[3] != 'n')) return {};
  const char letter = tmc[3] == 'p' ? 'P' : 'N';
  const char sign = tmc[3] == 'p' ? '+' : '-';
  std::string code(tmc.substr(0, 9));
  std::vector<std::wstring> keys;
  // Takes its text by value, so that `code` keeps its own letter for the later call.
  const auto add_both = [&](std::string base) {
    base[3] = letter;
    keys.push_back(Wide(base));
    base[3] = sign;
    keys.push_back(Wide(base));
  };
  // A longer code adds an offset, read from index 10, to the five-digit location. "107p04567+3"
  // gives the two keys of 04570, then the two of 04567. With ten characters the offset is empty
  // and the code gives no keys.
  if (tmc.size() > 9) {
    const std::optional<uint32_t> location = WholeDigits(tmc.substr(4, 5));
    const std::optional<uint32_t> offset = WholeDigits(tmc.substr(10));
    if (!location || !offset) return {};
    // The remainder keeps the sum within five digits, so the padding count below cannot go under
    // zero: 99998 + 3 becomes 00001.
    std::string shifted = std::to_string((*location + *offset) % 100000);
    shifted.insert(0, 5 - shifted.size(), '0');
    add_both(code.substr(0, 4) + shifted);
  }
  add_both(code);
  return keys;
}

void ConvertTomTomFlowFile(const std::filesystem::path& file, SpeedFileWriter& output) {
  const std::wstring name = PathText(file);
  std::ifstream stream(file, std::ios::binary);
  google::protobuf::Arena arena;
  // The arena owns the message and frees it when this function ends; it must not be deleted.
  auto* group = google::protobuf::Arena::CreateMessage<trafficFlow::TrafficFlowGroup>(&arena);
  if (!stream || !group->ParseFromIstream(&stream)) {
    throw HrException(E_FAIL, L"The TomTom flow file " + name + L" cannot be read.");
  }
  if (!group->has_metainformation() || !group->metainformation().has_createtimeutcseconds()) {
    throw HrException(E_FAIL, L"The TomTom flow file " + name + L" does not say when it was made.");
  }
  const OleDate created{group->metainformation().createtimeutcseconds() / kSecondsPerDay + kUnixEpochDays};
  output.BeginSpeedFile(created, SpeedFileKind::kFlowSlices);

  struct Location {
    std::vector<std::wstring> keys;
    std::vector<float> speeds;
  };
  // Held back because a later location may have more vectors and so raise the number of slices.
  std::vector<Location> locations;
  size_t slices = 0;
  for (const trafficFlow::TrafficFlowWithPredictionPerSection& flow : group->trafficflowwithpredictionpersection()) {
    if (!flow.has_location()) continue;
    std::vector<std::wstring> keys = TomTomRecordKeys(flow.location().tmc());
    if (keys.empty()) continue;
    // A location with a code counts its vectors towards the slices even when it gives no speeds.
    slices = std::max(slices, static_cast<size_t>(flow.speedvector_size()));
    std::optional<std::vector<float>> speeds = LocationSpeeds(flow);
    if (!speeds) continue;
    locations.push_back({std::move(keys), std::move(*speeds)});
  }
  // Every slice is known before the first record, as a speed file requires.
  for (size_t slice = 0; slice < slices; ++slice) {
    // Both ends are computed from the creation time, so that rounding does not add up and each
    // slice ends exactly where the next begins.
    output.AddTimeSlice({{created.days + slice * kSliceDays}, {created.days + (slice + 1) * kSliceDays}});
  }
  for (const Location& location : locations) {
    for (const std::wstring& key : location.keys) output.WriteSpeedRecord(key, location.speeds);
  }
}

}  // namespace kovu
