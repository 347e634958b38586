/*
 * Checks the decoder of binary OpenLR line locations and the Base64 helpers around it.
 * Hand-written hex references go through BytesOf, into Base64 and back, and on to
 * DecodeOpenLrBinary. The result is compared field by field with what a Python reference decoder
 * prints for the same bytes, and again with values worked out by hand. The comparison with the
 * reference decoder runs only where the build defines TRAVEXOR_PYTHON3; the other tests do without
 * it. Two tables feed the tests, and two tests pick entries from them by position.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/openlr/decode/physical_format.h"

namespace kovu::openlr {
namespace {

// References written by hand from the binary layout; the spaces part the fields. Status byte: reserved, area flag 1,
// point flag, area flag 0, attribute flag, three bits of version. A point: longitude, latitude, then attribute 1
// (two reserved bits, road class, form of way); every point but the last adds attribute 2 (lowest road class to the
// next point, bearing) and the distance to the next point; the last adds attribute 4 (reserved bit, positive and
// negative offset flags, bearing) and the offsets that it flags.
struct Fixture {
  const char* name;
  // Only spaces may part the digits: BytesOf drops a space but hands other characters to std::stoi
  // as they are.
  const char* hex;
};

// The tests below index this table by position, so a new entry belongs at the end. The status byte
// and the first point take 10 bytes, an intermediate 7, and the last point 6 plus one for each
// flagged offset: three_points_v3 has 10 + 7 + 6 + 2 = 25.
constexpr Fixture kLines[] = {
    // Version 3 near Vaduz: road class 3, form of way 2, lowest class 4, bearing sector 9, distance 10; an
    // intermediate 350 east and 120 south; the last 200 west and 200 north, bearing 31, both offsets.
    {"three_points_v3", "0b 06c556 218541 1a 89 0a  015e ff88 23 b4 07  ff38 00c8 29 7f 40 10"},
    // Version 2: longitude -1 unit, latitude 0, class 0, bearing 0, distance 255; the last point moves by the extreme
    // relative values, its unchecked reserved bits are set, and only the positive offset follows; one byte more.
    {"two_points_v2_extremes", "0a ffffff 000000 00 e0 ff  7fff 8000 ff 40 ff  ab"},
    // Version 3 with no offsets: the 16 bytes of the shortest line location.
    {"shortest_v3", "0b 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    // Version 2, distances 1 and 2, positive offset 0.
    {"distances_v2", "0a 06c556 218541 1a 89 01  0010 0010 1a 89 02  0010 0010 1a 40 00"},
    // Version 3, positive offset 0 and negative offset 255.
    {"offset_ends_v3", "0b 06c556 218541 1a 89 01  0010 fff0 1a 60 00 ff"},
    // Three intermediates, no offsets.
    {"five_points_v2",
     "0a 06c556 218541 1a 89 01  0010 0010 1a 89 02  fff0 0010 1a 89 03  8001 7ffe 1a 89 04"
     "  0010 0010 1a 1f"},
};

// The first seven entries differ from shortest_v3 in the status byte alone: 8b, 2b, 1b and 4b are
// 0b with one more bit set, 09 and 0c change the version, and 03 is 0b without the attribute flag.
// The scratch test takes entry 9 by position.
constexpr Fixture kRefused[] = {
    {"reserved_status_bit", "8b 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"version_1", "09 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"version_4", "0c 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"point_along_line", "2b 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"area_flag_0", "1b 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"area_flag_1", "4b 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"circle", "03 06c556 218541 1a 89 01  0010 fff0 1a 02"},
    {"reserved_last_point_bit", "0b 06c556 218541 1a 89 01  0010 fff0 1a 82"},
    {"cut_in_last_point", "0b 06c556 218541 1a 89 01  0010 fff0 1a"},
    {"cut_in_flagged_offset", "0b 06c556 218541 1a 89 0a  015e ff88 23 b4 07  ff38 00c8 29 7f 40"},
    {"status_only", "0b"},
    {"empty", ""},
};

// Joins the digits first, so a space may fall anywhere, then turns each pair into a byte: "0b 06"
// gives 0x0b and 0x06. A single digit left at the end is dropped, and an empty text gives no
// bytes.
std::vector<uint8_t> BytesOf(std::string_view hex) {
  std::vector<uint8_t> bytes;
  std::string digits;
  for (const char c : hex) {
    if (c != ' ') digits += c;
  }
  // Written as i + 1 < size because size - 1 would wrap to a huge unsigned number for an empty
  // text.
  for (size_t i = 0; i + 1 < digits.size(); i += 2) bytes.push_back(std::stoi(digits.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string TextOf(const std::vector<uint8_t>& bytes) { return EncodeBase64(bytes.data(), bytes.size()); }

// Goes through Base64 text and back, so that each reference also exercises the encoder and the
// decoder of that text. The scratch is new for each call, so nothing left by an earlier reference
// can affect the result.
std::optional<LineLocation> Decode(const std::vector<uint8_t>& bytes) {
  PhysicalFormatScratch scratch;
  const std::string text = TextOf(bytes);
  // Holds the bytes that the pointer in the call refers to, so it has to live until the call
  // returns.
  const std::string binary = DecodeBase64(text);
  return DecodeOpenLrBinary(scratch, text, reinterpret_cast<const uint8_t*>(binary.data()),
                            static_cast<uint32_t>(binary.size()));
}

std::optional<LineLocation> Decode(const char* hex) { return Decode(BytesOf(hex)); }

// Feeds the references to the Python script as bare hex digits, one to a line, and returns the
// lines that it prints. An empty reference still takes a line of its own, which keeps the input in
// step with the fixtures. If the pipe can't be opened the result is empty, and the caller's check
// of the size fails.
std::vector<std::string> ReferenceDecoderLines(const std::vector<Fixture>& fixtures) {
  // The process id keeps test processes that run at the same time from overwriting each other's
  // input.
  const std::filesystem::path input =
      std::filesystem::temp_directory_path() / ("openlr_fixtures_" + std::to_string(getpid()) + ".txt");
  {
    // The block around the stream closes and so flushes it before the command starts; otherwise
    // the script could read an incomplete file.
    std::ofstream file(input);
    for (const Fixture& fixture : fixtures) {
      for (const char c : std::string_view(fixture.hex)) {
        if (c != ' ') file << c;
      }
      file << '\n';
    }
  }
  // popen is opened for reading the output only, so the input comes by redirection from the file.
  // The quotes allow for spaces in the paths.
  const std::string command =
      std::string("\"") + TRAVEXOR_PYTHON3 + "\" \"" + OPENLR_REFERENCE_DECODER + "\" < \"" + input.string() + "\"";
  std::vector<std::string> lines;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    // The exit status counts too: a script that fails after it has printed some lines is still
    // noticed.
    EXPECT_EQ(pclose(pipe), 0);
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
  }
  std::filesystem::remove(input);
  return lines;
}

// Expects a line of the form base64:TEXT followed by "refused" or "line". After "line" come the
// offset kind, both offsets in metres, both in percent, the number of points and nine fields for
// each point. A failed ASSERT returns from this function alone, so the caller's loop goes on with
// the next fixture.
void ExpectSameAsReference(const Fixture& fixture, const std::string& reference) {
  SCOPED_TRACE(fixture.name);
  const std::vector<uint8_t> bytes = BytesOf(fixture.hex);
  std::istringstream fields(reference);
  std::string text, verdict;
  fields >> text >> verdict;
  // The prefix keeps the first field from being empty. For the empty reference there is no Base64
  // text, and without the prefix the verdict would be read in its place.
  ASSERT_TRUE(text.starts_with("base64:")) << reference;
  text.erase(0, 7);
  EXPECT_EQ(TextOf(bytes), text);
  const std::optional<LineLocation> location = Decode(bytes);
  if (verdict == "refused") {
    EXPECT_FALSE(location.has_value());
    return;
  }
  ASSERT_EQ(verdict, "line");
  ASSERT_TRUE(location.has_value());
  uint32_t kind = 0, count = 0;
  int32_t positive_m = 0, negative_m = 0;
  double positive_pct = 0, negative_pct = 0;
  fields >> kind >> positive_m >> negative_m >> positive_pct >> negative_pct >> count;
  EXPECT_EQ(location->text, text);
  EXPECT_EQ(static_cast<uint32_t>(location->offset_kind), kind);
  EXPECT_EQ(location->positive_offset_m, positive_m);
  EXPECT_EQ(location->negative_offset_m, negative_m);
  // An exact comparison holds because (n + 0.5) x 0.390625 is (2n + 1) x 25 / 128, which single
  // precision represents without rounding for each byte n.
  EXPECT_EQ(location->positive_offset_pct, positive_pct);
  EXPECT_EQ(location->negative_offset_pct, negative_pct);
  // Has to stop here on a difference, since the loop reads nine fields for each decoded point and
  // would fall out of step with the line.
  ASSERT_EQ(location->points.size(), count);
  for (const LocationReferencePoint& point : location->points) {
    LocationReferencePoint expected;
    int is_last = 0;
    fields >> expected.index >> expected.frc >> expected.fow >> expected.lon >> expected.lat >> expected.bearing >>
        expected.dnp >> expected.lfrcnp >> is_last;
    SCOPED_TRACE(point.index);
    EXPECT_EQ(point.index, expected.index);
    EXPECT_EQ(point.frc, expected.frc);
    EXPECT_EQ(point.fow, expected.fow);
    EXPECT_EQ(point.lon, expected.lon);  // Exact: both readers round the same steps to single precision.
    EXPECT_EQ(point.lat, expected.lat);
    EXPECT_EQ(point.bearing, expected.bearing);
    EXPECT_EQ(point.dnp, expected.dnp);
    EXPECT_EQ(point.lfrcnp, expected.lfrcnp);
    EXPECT_EQ(point.is_last, is_last == 1);
  }
  // A failed extraction leaves the stream in its failed state, so this one check covers all the
  // reads above.
  EXPECT_TRUE(fields) << "the reference decoder wrote fewer fields";
}

TEST(OpenLrPhysicalFormat, ReadsHandWrittenReferencesAsTheReferenceDecoderDoes) {
#if defined(TRAVEXOR_PYTHON3)
  std::vector<Fixture> fixtures(std::begin(kLines), std::end(kLines));
  fixtures.insert(fixtures.end(), std::begin(kRefused), std::end(kRefused));
  const std::vector<std::string> lines = ReferenceDecoderLines(fixtures);
  // Lines and fixtures are paired by index below, so a different count would compare the wrong
  // ones or read past the end.
  ASSERT_EQ(lines.size(), fixtures.size());
  for (size_t i = 0; i < fixtures.size(); ++i) ExpectSameAsReference(fixtures[i], lines[i]);
#else
  GTEST_SKIP() << "no Python 3 to run the reference decoder";
#endif
}

TEST(OpenLrPhysicalFormat, RefusesWhatIsNotASoundLineLocation) {
  for (const Fixture& fixture : kRefused) EXPECT_FALSE(Decode(fixture.hex).has_value()) << fixture.name;
}

// Values worked out by hand from the scaling rules.
TEST(OpenLrPhysicalFormat, ConvertsFieldsToDegreesAndMetres) {
  const std::optional<LineLocation> three = Decode(kLines[0].hex);
  ASSERT_TRUE(three);
  ASSERT_EQ(three->points.size(), 3u);
  EXPECT_EQ(three->offset_kind, OffsetKind::kPercent);
  EXPECT_EQ(three->positive_offset_pct, 25.1953125f);  // (64 + 0.5) x 0.390625
  EXPECT_EQ(three->negative_offset_pct, 6.4453125f);   // (16 + 0.5) x 0.390625
  EXPECT_EQ(three->positive_offset_m, 0);
  const LocationReferencePoint& first = three->points[0];
  EXPECT_EQ(first.index, 1u);
  EXPECT_EQ(first.frc, 3u);
  EXPECT_EQ(first.fow, 2u);
  EXPECT_EQ(first.lfrcnp, 4u);
  EXPECT_EQ(first.bearing, 106.875);  // (9 + 0.5) x 11.25
  EXPECT_EQ(first.dnp, 615);          // (10 + 0.5) x 58.6 = 615.3
  // 0x06c556 is 443734, and half a unit is taken off toward zero. The same rule turns the -1 of
  // the next fixture into -0.5, while 0 stays 0.
  EXPECT_DOUBLE_EQ(first.lon, 443733.5 * 2.1457672119038307e-05);
  // A later point is stored relative to the one before it in steps of 0.00001 degrees: 350 gives
  // 0.0035 and -120 gives -0.0012.
  EXPECT_NEAR(three->points[1].lon - first.lon, 0.0035, 1e-9);
  EXPECT_NEAR(three->points[1].lat - first.lat, -0.0012, 1e-9);
  EXPECT_EQ(three->points[1].dnp, 440);  // 439.5 rounds away from zero
  const LocationReferencePoint& last = three->points[2];
  EXPECT_EQ(last.index, 3u);
  EXPECT_TRUE(last.is_last);
  EXPECT_FALSE(first.is_last || three->points[1].is_last);
  EXPECT_EQ(last.bearing, 354.375);
  // The last point carries neither a distance nor a lowest class to a next point, so the decoder
  // fills in 0 and 7.
  EXPECT_EQ(last.dnp, 0);
  EXPECT_EQ(last.lfrcnp, 7u);
  EXPECT_NEAR(last.lon - three->points[1].lon, -0.002, 1e-9);

  const std::optional<LineLocation> extremes = Decode(kLines[1].hex);
  ASSERT_TRUE(extremes);
  EXPECT_EQ(extremes->offset_kind, OffsetKind::kMeters);
  // Version 2 scales the offset like a distance: (255 + 0.5) x 58.6 = 14972.3, rounded to whole
  // metres.
  EXPECT_EQ(extremes->positive_offset_m, 14972);
  EXPECT_EQ(extremes->negative_offset_m, 0);
  EXPECT_EQ(extremes->points[0].lon, -0.5 * 2.1457672119038307e-05);
  EXPECT_EQ(extremes->points[0].lat, 0.0);
  EXPECT_EQ(extremes->points[0].bearing, 5.625);
  EXPECT_EQ(extremes->points[0].dnp, 14972);
  EXPECT_EQ(extremes->points[1].frc, 7u);
  EXPECT_NEAR(extremes->points[1].lon - extremes->points[0].lon, 0.32767, 1e-7);
  EXPECT_NEAR(extremes->points[1].lat, -0.32768, 1e-7);

  const std::optional<LineLocation> shortest = Decode(kLines[2].hex);
  ASSERT_TRUE(shortest);
  EXPECT_EQ(shortest->points.size(), 2u);
  EXPECT_EQ(shortest->points[1].index, 2u);
  // An offset that isn't flagged is exactly 0. A flagged offset byte of 0 is not, because the half
  // step is added: offset_ends_v3 gives 0.5 x 0.390625 = 0.1953125.
  EXPECT_EQ(shortest->positive_offset_pct, 0.0f);
  EXPECT_EQ(shortest->negative_offset_pct, 0.0f);

  const std::optional<LineLocation> distances = Decode(kLines[3].hex);
  ASSERT_TRUE(distances);
  // 1.5 x 58.6 = 87.9 and 2.5 x 58.6 = 146.5 round to 88 and 147; the offset byte 0 gives 0.5 x
  // 58.6 = 29.3.
  EXPECT_EQ(distances->points[0].dnp, 88);
  EXPECT_EQ(distances->points[1].dnp, 147);
  EXPECT_EQ(distances->positive_offset_m, 29);

  const std::optional<LineLocation> ends = Decode(kLines[4].hex);
  ASSERT_TRUE(ends);
  EXPECT_EQ(ends->positive_offset_pct, 0.1953125f);
  EXPECT_EQ(ends->negative_offset_pct, 99.8046875f);

  const std::optional<LineLocation> five = Decode(kLines[5].hex);
  ASSERT_TRUE(five);
  ASSERT_EQ(five->points.size(), 5u);
  for (uint32_t i = 0; i < 5; ++i) EXPECT_EQ(five->points[i].index, i + 1);
}

// One scratch serves three decodes: five points, a refusal that comes only after all the points
// are read, then two points. The counts are checked after the last decode, so points left over
// from the refusal, or a first result that changed with the scratch, would show.
TEST(OpenLrPhysicalFormat, AScratchReusedAfterARefusalLeavesNoTrace) {
  PhysicalFormatScratch scratch;
  const auto decode = [&](const char* hex) {
    const std::vector<uint8_t> bytes = BytesOf(hex);
    return DecodeOpenLrBinary(scratch, "x", bytes.data(), static_cast<uint32_t>(bytes.size()));
  };
  const std::optional<LineLocation> five = decode(kLines[5].hex);
  EXPECT_FALSE(decode(kRefused[9].hex));  // cut_in_flagged_offset
  const std::optional<LineLocation> shortest = decode(kLines[2].hex);
  ASSERT_TRUE(five && shortest);
  EXPECT_EQ(five->points.size(), 5u);
  EXPECT_EQ(shortest->points.size(), 2u);
  // The second Decode works with a scratch of its own, which gives an unaffected value to compare
  // with.
  EXPECT_EQ(shortest->points[0].lon, Decode(kLines[2].hex)->points[0].lon);
}

// An offset in metres comes back as it is, whatever the second argument. A percentage is taken of
// that argument: 12.5 percent of 1000 is 125.
TEST(OpenLrPhysicalFormat, NegativeOffsetInMetresFollowsTheOffsetKind) {
  LineLocation metres{.negative_offset_m = 40, .offset_kind = OffsetKind::kMeters};
  EXPECT_EQ(NegativeOffsetMeters(metres, 1000), 40);
  LineLocation percent{.negative_offset_pct = 12.5f, .offset_kind = OffsetKind::kPercent};
  EXPECT_EQ(NegativeOffsetMeters(percent, 1000), 125);
  EXPECT_EQ(NegativeOffsetMeters(percent, 3), 0);  // 0.375 rounds down
  EXPECT_EQ(NegativeOffsetMeters(percent, 4), 1);  // 0.5 rounds away from zero
  EXPECT_EQ(NegativeOffsetMeters(LineLocation{.offset_kind = OffsetKind::kPercent}, 1000), 0);
}

// Covers each remainder of the length divided by three. The single byte 0x0b is 00001011, which
// splits into 000010 and, filled up with zeros, 110000: C and w, then two padding signs.
TEST(OpenLrBase64, EncodesWithPadding) {
  const uint8_t bytes[] = {0x0b, 0xff, 0x10, 0x00};
  EXPECT_EQ(EncodeBase64(bytes, 0), "");
  EXPECT_EQ(EncodeBase64(bytes, 1), "Cw==");
  EXPECT_EQ(EncodeBase64(bytes, 2), "C/8=");
  EXPECT_EQ(EncodeBase64(bytes, 3), "C/8Q");
  EXPECT_EQ(EncodeBase64(bytes, 4), "C/8QAA==");
}

// Decoding ends at the first character outside the alphabet, and bits that don't fill a byte are
// dropped: two characters left over hold 12 bits and give one byte, a single one holds 6 and gives
// none.
TEST(OpenLrBase64, DecodesTheValidPrefix) {
  const struct {
    const char* text;
    // A std::string with an explicit length where the bytes include 0x00, at which a plain literal
    // would end.
    std::string bytes;
  } cases[] = {
      {"C/8Q", "\x0b\xff\x10"},
      {"C/8QAA==", std::string("\x0b\xff\x10\x00", 4)},
      {"C/8QAA", std::string("\x0b\xff\x10\x00", 4)},       // two left over: one byte
      {"C/8QAAE", std::string("\x0b\xff\x10\x00\x01", 5)},  // three left over: two bytes
      {"C/8QA", "\x0b\xff\x10"},                            // one left over: none
      {"C/8-QAAA", "\x0b\xff"},                             // stops at the minus sign
      {"C/8 QAAA", "\x0b\xff"},                             // and at a blank
      {"C/8Q=AAA", "\x0b\xff\x10"},
      {"=C/8Q", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeBase64(c.text), c.bytes) << c.text;
}

}  // namespace
}  // namespace kovu::openlr
