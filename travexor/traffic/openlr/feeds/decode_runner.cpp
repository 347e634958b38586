#include "travexor/traffic/openlr/feeds/decode_runner.h"

#include <google/protobuf/arena.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "platform/com/hresult.h"
#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/config/openlr_log.h"
#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/openlr/decode/physical_format.h"
#include "travexor/traffic/traffic_flow.pb.h"

namespace kovu::openlr {
namespace {

constexpr int32_t kMaxSpeedKmph = 255;

std::string Base64Of(const std::string& bytes) {
  return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

/// The section's speed, held at 255 km/h; none for a negative one, which would otherwise read as some high speed.
std::optional<uint8_t> SpeedOf(const trafficFlow::SectionSpeed& section) {
  const int32_t kmph = section.speed().averagespeedkmph();
  if (kmph < 0) return std::nullopt;
  return static_cast<uint8_t>(std::min(kmph, kMaxSpeedKmph));
}

}  // namespace

DecodeRunnerTomTom::DecodeRunnerTomTom() : arena_(std::make_unique<google::protobuf::Arena>()) {}
DecodeRunnerTomTom::~DecodeRunnerTomTom() = default;

long DecodeRunnerTomTom::Read(std::istream& content) {
  flow_ = google::protobuf::Arena::CreateMessage<trafficFlow::TrafficFlowGroup>(arena_.get());
  return flow_->ParseFromIstream(&content) ? static_cast<long>(S_OK) : static_cast<long>(E_FAIL);
}

void DecodeRunnerTomTom::GetFeedHeader(std::function<void(const FeedHeader&)> header) const {
  if (!flow_) return;
  try {
    FeedHeader read;
    const trafficFlow::MetaInformation& meta = flow_->metainformation();
    if (meta.has_supplierandclientinfo()) read.client_id = FromUtf8(meta.supplierandclientinfo().clientid());
    if (flow_->trafficflowwithpredictionpersection_size() == 0) throw std::runtime_error("Invalid flow list.");
    const trafficFlow::TrafficFlowWithPredictionPerSection& first = flow_->trafficflowwithpredictionpersection(0);
    if (first.speedvector_size() == 0) throw std::runtime_error("Invalid speed vector");
    read.start_time_utc_seconds = meta.createtimeutcseconds();
    read.slice_count = static_cast<uint32_t>(first.speedvector_size());
    read.slice_duration_minutes = first.speedvector_size() > 1 ? first.speedvector(1).minutesinfuture() : 0;
    header(read);
  } catch (const std::exception&) {
    // A file without slices has no header to give.
  }
}

void DecodeRunnerTomTom::DecodeSpeeds(std::function<void(const OpenLrSpeed&)> speed) const {
  if (!flow_) return;
  OpenLrSpeed record;
  for (const trafficFlow::TrafficFlowWithPredictionPerSection& entry : flow_->trafficflowwithpredictionpersection()) {
    try {
      const std::string& bytes = entry.location().openlr();
      if (bytes.empty()) continue;
      record.openlr = Base64Of(bytes);
      for (auto& [minutes, sections] : record.speeds) sections.clear();
      for (const trafficFlow::SpeedVector& vector : entry.speedvector()) {
        const uint32_t minutes = vector.minutesinfuture();
        std::vector<SectionSpeed>& sections = record.speeds[minutes];
        for (const trafficFlow::SectionSpeed& section : vector.sectionspeed()) {
          const std::optional<uint8_t> kmph = SpeedOf(section);
          // A section without a speed leaves the location without one at that time, rather than give its stretch
          // the speed of the section before it.
          if (!kmph) {
            sections.clear();
            break;
          }
          sections.push_back({section.startoffsetinmeters(), minutes, *kmph});
        }
      }
      speed(record);
    } catch (const std::exception&) {
      // The location is lost, the pass goes on.
    }
  }
}

void DecodeRunnerTomTom::DecodePoints(std::function<void(const Points&)> points) const {
  if (!flow_) return;
  PhysicalFormatScratch scratch;
  Points list;
  for (const trafficFlow::TrafficFlowWithPredictionPerSection& entry : flow_->trafficflowwithpredictionpersection()) {
    try {
      const std::string& bytes = entry.location().openlr();
      if (bytes.empty()) continue;
      const std::optional<LineLocation> location =
          DecodeOpenLrBinary(scratch, Base64Of(bytes), reinterpret_cast<const uint8_t*>(bytes.data()),
                             static_cast<uint32_t>(bytes.size()));
      if (!location) continue;
      list.clear();
      for (const LocationReferencePoint& point : location->points) list.emplace_back(point.lon, point.lat);
      points(list);
    } catch (const std::exception&) {
      // The location is lost, the pass goes on.
    }
  }
}

long DecodeRunnerTds::Read(std::istream& content) {
  return file_.Read(content) ? static_cast<long>(S_OK) : static_cast<long>(E_UNEXPECTED);
}

void DecodeRunnerTds::GetFeedHeader(std::function<void(const FeedHeader&)> header) const { header(feed_header); }

void DecodeRunnerTds::DecodeSpeeds(std::function<void(const OpenLrSpeed&)> speed) const {
  file_.DecodeSpeeds(feed_header, std::move(speed));
}

void DecodeRunnerTds::DecodePoints(std::function<void(const Points&)>) const {
  throw Exception(ErrorCode::kNotImplemented);
}

std::shared_ptr<DecodeRunner> MakeDecodeRunner(FeedType type) {
  switch (type) {
    case FeedType::kOwn:
      return std::make_shared<DecodeRunnerTds>();
    case FeedType::kTomTom:
      return std::make_shared<DecodeRunnerTomTom>();
    default:
      return nullptr;
  }
}

long ParseLocalTrafficFile(std::wstring_view path, const ParseFunction& parse) {
  const LogStopwatch stopwatch;
  std::ifstream file{ToPath(path), std::ios::binary};
  const long result = parse(file);
  const bool parsed = result == static_cast<long>(S_OK);
  if (const OpenLrLog log = LogOpenLr(parsed ? LogLevel::kDetail : LogLevel::kFailure); log.enabled()) {
    const wchar_t* what = parsed ? L"Successful parse local traffic file: " : L"Cannot parse local traffic file: ";
    log.WriteTimed(what + std::wstring(path), stopwatch.Elapsed());
  }
  return result;
}

}  // namespace kovu::openlr
