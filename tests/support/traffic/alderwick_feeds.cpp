/*
 * Prepares a town network for tests of live traffic, together with OpenLR references to its main
 * street and a client configuration that names the traffic service. The AlderwickWithFeeds
 * constructor extends the town's template, builds the network and passes each main street edge
 * through EncodeLineLocation. The resulting texts and edge ids share their indexes, and CacheRows
 * returns cached references in a form that can be compared with them. TrafficManagerConfigFile
 * changes an environment variable of the whole process for as long as it lives.
 */
#include "tests/support/traffic/alderwick_feeds.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "examples/town/town.h"
#include "platform/com/utf8.h"
#include "platform/framework/text.h"
#include "platform/geometry/projection.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/network/openlr_cache.h"
#include "platform/store/catalog.h"
#include "platform/store/cursor.h"
#include "travexor/traffic/openlr/decode/base64_text.h"

namespace kovu::test {
namespace {

// Takes the place of the closing tag and so ends with that tag itself. The constants must equal
// kRoadClass and kSingleCarriageway, or the encoded points would describe other roads than the
// network has.
constexpr wchar_t kDecodingAttributes[] =
    LR"(
    <Descriptor name="FRC" type="integer"><Constant source="Streets">2</Constant></Descriptor>
    <Descriptor name="FOW" type="integer"><Constant source="Streets">3</Constant></Descriptor>
    <Descriptor name="TrafficAllowed" type="boolean"><Constant source="Streets">true</Constant></Descriptor>
  </Attributes>)";

// Goes in front of the TimeZones element and ends with the start of its tag, so the attributes
// that follow in the template stay attached. The mapping refers to the descriptors added by
// kDecodingAttributes.
constexpr wchar_t kFeedSettings[] =
    LR"(
  <LiveTrafficFeeds>{"serviceId": "alderwick", "attributeMapping": {"fow": "FOW", "frc": "FRC",
    "trafficAllowed": "TrafficAllowed", "distanceCost": "Meters"}}</LiveTrafficFeeds>
  <TimeZones)";

constexpr uint32_t kRoadClass = 2;
constexpr uint32_t kSingleCarriageway = 3;
// The highest value that fits in three bits and the least important road class of OpenLR, so the
// path to the next point may use any class.
constexpr uint32_t kAnyRoadClass = 7;
// The units of the reader, which stored caches were decoded with.
constexpr double kDegreesPerAbsoluteUnit = 2.1457672119038307e-05;
// Offsets have 16 bits with a sign, so neighbouring points can be at most 0.32767 degrees apart on
// either axis.
constexpr double kRelativeUnitsPerDegree = 100000;
constexpr double kMetersPerDistanceUnit = 58.6;
constexpr double kDegreesPerBearingSector = 11.25;

class BitWriter {
 public:
  // Writes the lowest `bits` bits of the value, highest first, and drops the rest. Negative
  // numbers come out in two's complement: -1 in 16 bits is 0xFFFF. Fields may cross bytes; 0 in
  // two bits, then 2 and 3 in three bits each, give 00 010 011, or 0x13.
  void Write(uint32_t bits, int64_t value) {
    for (uint32_t bit = bits; bit-- > 0;) {
      if (used_ % 8 == 0) bytes_.push_back(0);
      if ((static_cast<uint64_t>(value) >> bit) & 1) bytes_.back() |= static_cast<uint8_t>(0x80 >> (used_ % 8));
      ++used_;
    }
  }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t used_ = 0;
};

uint32_t SectorOf(double bearing) {
  // The remainder keeps the sign of the bearing, so 360 is added before a second one is taken: -10
  // becomes 350, which falls in sector 31.
  const double turned = std::fmod(std::fmod(bearing, 360) + 360, 360);
  return static_cast<uint32_t>(turned / kDegreesPerBearingSector) % 32;
}

/// Degrees clockwise from north, from one WGS 84 point to another.
double BearingBetween(const Vertex& from, const Vertex& to) {
  // A degree of longitude shrinks with the cosine of the latitude; at 60 degrees it is half as
  // long as one of latitude. Without the factor, diagonal bearings would lean towards east or
  // west.
  const double east = (to.x - from.x) * std::cos(from.y * std::numbers::pi / 180);
  const double north = to.y - from.y;
  return std::fmod(std::atan2(east, north) * 180 / std::numbers::pi + 360, 360);
}

}  // namespace

// The first point is absolute and the others are offsets from the point before. Two points take 16
// bytes: 1 for the header, 9 for the first point and 6 for the last, which has neither a distance
// nor a road class to a next point.
std::string EncodeLineLocation(const std::vector<EncodedPoint>& points) {
  BitWriter out;
  out.Write(8, 0x0B);  // a line location of version 3, with attributes
  double lon = 0, lat = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    const EncodedPoint& point = points[i];
    const bool last = i + 1 == points.size();
    if (i == 0) {
      const auto absolute = [](double degrees) {
        // Moves half a unit away from zero before rounding, which the reader takes off again: 10
        // degrees are 466033.78 units, stored as 466034 and read as 466033.5, or about 9.999994
        // degrees.
        return static_cast<int64_t>(std::lround(degrees / kDegreesPerAbsoluteUnit + (degrees > 0 ? 0.5 : -0.5)));
      };
      const int64_t x = absolute(point.lon), y = absolute(point.lat);
      out.Write(24, x);
      out.Write(24, y);
      // Keeps the position as it will be decoded, not as it was given. Offsets are taken from it,
      // so the rounding of one point does not add to that of the next.
      lon = (static_cast<double>(x) - (x > 0 ? 0.5 : -0.5)) * kDegreesPerAbsoluteUnit;
      lat = (static_cast<double>(y) - (y > 0 ? 0.5 : -0.5)) * kDegreesPerAbsoluteUnit;
    } else {
      const int64_t dx = std::lround((point.lon - lon) * kRelativeUnitsPerDegree);
      const int64_t dy = std::lround((point.lat - lat) * kRelativeUnitsPerDegree);
      out.Write(16, dx);
      out.Write(16, dy);
      lon += static_cast<float>(dx) / static_cast<float>(kRelativeUnitsPerDegree);
      lat += static_cast<float>(dy) / static_cast<float>(kRelativeUnitsPerDegree);
    }
    out.Write(2, 0);
    out.Write(3, kRoadClass);
    out.Write(3, kSingleCarriageway);
    if (last) {
      out.Write(3, 0);  // reserved, no offsets
      out.Write(5, SectorOf(point.bearing));
    } else {
      out.Write(3, kAnyRoadClass);
      out.Write(5, SectorOf(point.bearing));
      // Whole units only, rounded down, so 100 m is stored as 1. The cap keeps lengths beyond 255
      // units within the eight bits.
      out.Write(8, std::min<int64_t>(255, static_cast<int64_t>(point.meters_to_next / kMetersPerDistanceUnit)));
    }
  }
  return openlr::EncodeBase64(out.bytes().data(), out.bytes().size());
}

AlderwickWithFeeds::AlderwickWithFeeds() {
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder_.path() / "town.lms"));
  town::WriteTown(*workspace);
  std::wstring xml = FromUtf8(ReadFile(TRAVEXOR_TOWN_TEMPLATE));
  xml = ReplaceAll(xml, L"</Attributes>", kDecodingAttributes);
  xml = ReplaceAll(xml, L"<TimeZones", kFeedSettings);
  network_ = CreateNetworkDatasetFromTemplate(*workspace->OpenFeatureDataset(L"main"), ToUtf8(xml));
  network_->Build();

  const Ref<Table> streets = workspace->OpenTable(L"Streets");
  const Ref<Cursor> main_street = streets->Search({.where = L"Name = 'Main Street'"});
  std::vector<Edge> edges;
  while (const Ref<Row> street = main_street->Next()) {
    // A street feature may consist of several edges, so there can be more edges than rows.
    for (const Edge& edge : network_->EdgesOfFeature(1, street->Id())) edges.push_back(edge);
  }
  // Orders the edges from west to east, whatever order the cursor returns the streets in.
  std::ranges::sort(edges, {}, [](const Edge& edge) { return edge.FromJunction().X(); });
  const Ref<SpatialReference> reference = network_->GetSpatialReference();
  for (const Edge& edge : edges) {
    // OpenLR needs longitude and latitude, while the length below is taken in the network's own
    // coordinates.
    const Vertex from = Projected(Vertex{edge.FromJunction().X(), edge.FromJunction().Y()}, reference.get(),
                                  SpatialReference::Wgs84().get());
    const Vertex to = Projected(Vertex{edge.ToJunction().X(), edge.ToJunction().Y()}, reference.get(),
                                SpatialReference::Wgs84().get());
    const double meters =
        std::hypot(edge.ToJunction().X() - edge.FromJunction().X(), edge.ToJunction().Y() - edge.FromJunction().Y());
    // The bearing of the last point looks back along the line, hence from `to` to `from`. Its
    // distance of 0 is not written.
    main_street_.push_back(EncodeLineLocation(
        {{from.x, from.y, BearingBetween(from, to), meters}, {to.x, to.y, BearingBetween(to, from), 0}}));
    main_street_edges_.push_back(edge.Id());
  }
}

std::vector<std::pair<std::string, std::vector<int64_t>>> AlderwickWithFeeds::CacheRows() const {
  std::vector<std::pair<std::string, std::vector<int64_t>>> rows;
  for (const auto& [text, lines] : ReadOpenLrCache(*network_->GetWorkspace(), network_->Id())) {
    // The reference holds only until the next emplace_back, which may move the rows.
    std::vector<int64_t>& edges = rows.emplace_back(text, std::vector<int64_t>{}).second;
    for (const CoveredLine& line : lines) edges.push_back(EdgeOfLineKey(line.line_key).first);
  }
  // Makes the result independent of the order in the cache; the edges within a row keep the order
  // of their lines.
  std::ranges::sort(rows);
  return rows;
}

TrafficManagerConfigFile::TrafficManagerConfigFile(const std::string& service_url) {
  const std::filesystem::path path = folder_.path() / "TrafficManagerClientConfig.json";
  WriteFile(path, fmt::format(R"({{"trafficServices": [{{"id": "alderwick", "name": "Alderwick", "url": "{}"}}]}})",
                              service_url));
  // Copies the old value before setenv, which may invalidate the pointer from getenv. An unset
  // variable leaves previous_ empty, which differs from one set to an empty text.
  if (const char* previous = std::getenv("TRAFFIC_MANAGER_CONFIG_PATH")) previous_ = previous;
  setenv("TRAFFIC_MANAGER_CONFIG_PATH", path.c_str(), 1);
}

// Restores the variable before folder_ is destroyed. Objects whose lifetimes overlap must end in
// reverse order, or an older one's value would be put back too late.
TrafficManagerConfigFile::~TrafficManagerConfigFile() {
  previous_ ? setenv("TRAFFIC_MANAGER_CONFIG_PATH", previous_->c_str(), 1) : unsetenv("TRAFFIC_MANAGER_CONFIG_PATH");
}

}  // namespace kovu::test
