/*
 * Checks that location strings from the reference encoder decode back onto the same streets,
 * directions and offsets. One network is built per suite and shared by the tests, which reach it
 * either directly through a decoder on its data access or by its catalog path through the decode
 * workers. The worker tests compare runs with different thread settings, then a limit, a
 * cancellation and a path that cannot be opened. The last test writes diagnostic classes into the
 * shared network's workspace and reads them back against the decoded locations held in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include "platform/com/utf8.h"
#include "platform/framework/track_cancel.h"
#include "platform/geometry/geodesic.h"
#include "platform/geometry/geometry.h"
#include "platform/geometry/spatial_reference.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/test_data.h"
#include "tests/travexor/traffic/openlr_liechtenstein.h"
#include "travexor/traffic/openlr/cache/diagnostic_output.h"
#include "travexor/traffic/openlr/config/openlr_error.h"
#include "travexor/traffic/openlr/decode/data_access.h"
#include "travexor/traffic/openlr/decode/decode_output.h"
#include "travexor/traffic/openlr/decode/decode_workers.h"
#include "travexor/traffic/openlr/decode/location_decoder.h"

namespace kovu::openlr::test {
namespace {

class OpenLrOnLiechtenstein : public ::testing::Test {
 protected:
  // Leaves country_ null when there is no test data. The test bodies dereference it unchecked and
  // rely on SetUp to skip them first.
  static void SetUpTestSuite() {
    if (kovu::test::TestData().empty()) return;
    country_ = std::make_unique<OpenLrLiechtenstein>();
  }
  static void TearDownTestSuite() { country_.reset(); }

  void SetUp() override {
    SKIP_WITHOUT_TEST_DATA();
#if !defined(TRAVEXOR_PYTHON3)
    // A skip in SetUp keeps the test body from running. Without Python the first call to
    // EncodedPaths would throw instead.
    GTEST_SKIP() << "no Python 3 to run the reference encoder";
#endif
  }

  static std::unique_ptr<OpenLrLiechtenstein> country_;
};

std::unique_ptr<OpenLrLiechtenstein> OpenLrOnLiechtenstein::country_;

// The assertions here return from this function only, so a path that fails does not stop the
// caller's loop. The size check must precede the loop, which indexes both lists with the same i.
void ExpectStreets(const OpenLrLiechtenstein& country, const EncodedPath& path, const DecodedLocation& decoded) {
  SCOPED_TRACE(path.text);
  ASSERT_TRUE(decoded.IsMatched());
  ASSERT_EQ(decoded.lines.size(), path.streets.size());
  for (size_t i = 0; i < path.streets.size(); ++i) {
    SCOPED_TRACE(i);
    const EncodedPath::Street& expected = path.streets[i];
    const EncodedPath::Street got = country.StreetOf(decoded.lines[i]);
    EXPECT_EQ(got.oid, expected.oid);
    EXPECT_EQ(got.against, expected.against);
    // The expected fractions were parsed from decimal text, hence the tiny tolerance. Ids,
    // directions and whole metres must agree exactly.
    EXPECT_NEAR(got.start_fraction, expected.start_fraction, 1e-12);
    EXPECT_NEAR(got.end_fraction, expected.end_fraction, 1e-12);
    EXPECT_EQ(got.length_m, expected.length_m);
  }
}

TEST_F(OpenLrOnLiechtenstein, DecodesPathsEncodedOutsideOntoTheirStreetsAndOffsets) {
  const std::vector<EncodedPath> paths = OpenLrLiechtenstein::EncodedPaths(300, 7);
  ASSERT_EQ(paths.size(), 300u);
  auto access = std::make_shared<DataAccess>(country_->network(), OpenLrLiechtenstein::TrafficConfig());
  LocationDecoder decoder(access, std::nullopt);
  for (const EncodedPath& path : paths) {
    // A new output for each path, so that the total is 1 and the front entry belongs to this path.
    DecodeOutputInMemory output;
    decoder.Decode(path.text, output);
    EXPECT_EQ(output.stat.total, 1u);
    ASSERT_EQ(output.decoded.size(), 1u) << path.text;
    ExpectStreets(*country_, path, output.decoded.front());
  }
}

DecodeSettings SettingsFor(const OpenLrLiechtenstein& country, uint32_t threads) {
  DecodeSettings settings{.chunk_size = 40, .thread_count = threads, .network_path = country.CatalogPath()};
  settings.service_config = OpenLrLiechtenstein::TrafficConfig();
  settings.extent = *NetworkExtentWgs84(*country.network());
  return settings;
}

// Keyed by text, so that the order in which threads finish does not affect the comparison. Entries
// with equal text would collapse into one, which is why the number of rows is checked on the list
// itself.
std::map<std::string, std::vector<CoveredLine>> RowsOf(const DecodeResults& results) {
  std::map<std::string, std::vector<CoveredLine>> rows;
  for (const DecodedLocation& location : results.decoded) rows[location.text] = location.lines;
  return rows;
}

// Of the 203 texts, 200 decode, one fails and one lies outside the extent. The remaining one is
// the repeat, which must not add a row.
TEST_F(OpenLrOnLiechtenstein, OneThreadEightAndAllGiveTheSameRows) {
  std::deque<std::string> texts;
  for (const EncodedPath& path : OpenLrLiechtenstein::EncodedPaths(200, 11)) texts.push_back(path.text);
  texts.push_back(texts.front());               // decoded once
  texts.push_back("AAAA");                      // no line location
  texts.push_back("CwmHZSVVVRNoBQGQAAATGA==");  // in Berlin

  const DecodeResults one = RunDecodeWorkers(SettingsFor(*country_, 1), texts);
  const DecodeResults eight = RunDecodeWorkers(SettingsFor(*country_, 8), texts);
  DecodeSettings every_core = SettingsFor(*country_, 1);
  // The count is cleared so that use_all_cores is the only thread setting left in force.
  every_core.thread_count.reset();
  every_core.use_all_cores = true;
  const DecodeResults all = RunDecodeWorkers(every_core, texts);
  EXPECT_EQ(one.decoded.size(), 200u);
  EXPECT_EQ(RowsOf(one), RowsOf(eight));
  EXPECT_EQ(RowsOf(one), RowsOf(all));
  std::vector<std::string> failed_one = one.failed;
  std::vector<std::string> failed_eight = eight.failed;
  // Sorted because workers may report failures in any order.
  std::sort(failed_one.begin(), failed_one.end());
  std::sort(failed_eight.begin(), failed_eight.end());
  EXPECT_EQ(failed_one, std::vector<std::string>{"AAAA"});
  EXPECT_EQ(failed_one, failed_eight);
  EXPECT_EQ(one.outside_extent, 1u);
  EXPECT_EQ(eight.outside_extent, 1u);
}

TEST_F(OpenLrOnLiechtenstein, ALimitOrACancelEndsTheRunEarly) {
  std::deque<std::string> texts;
  for (const EncodedPath& path : OpenLrLiechtenstein::EncodedPaths(40, 13)) texts.push_back(path.text);
  DecodeSettings limited = SettingsFor(*country_, 8);
  // With 40 texts and eight threads the result must be exactly 5, so workers running side by side
  // may not overshoot the limit.
  limited.limit = 5;
  EXPECT_EQ(RunDecodeWorkers(limited, texts).decoded.size(), 5u);

  DecodeSettings cancelled = SettingsFor(*country_, 8);
  const auto track_cancel = Make<TrackCancel>();
  // Cancelled before the run starts, which makes the outcome independent of timing: nothing
  // decoded and nothing reported as failed.
  track_cancel->Cancel();
  cancelled.cancellation = MakeCancellationToken(track_cancel.get());
  const DecodeResults results = RunDecodeWorkers(cancelled, texts);
  EXPECT_TRUE(results.decoded.empty());
  EXPECT_TRUE(results.failed.empty());
}

TEST_F(OpenLrOnLiechtenstein, AWorkerThatCannotOpenTheNetworkFailsTheRun) {
  DecodeSettings settings = SettingsFor(*country_, 4);
  // Changed only after SettingsFor has read the extent from the real network, so the failure comes
  // from the run and not from preparing it.
  settings.network_path = country_->CatalogPath() + L"_missing";
  const std::deque<std::string> texts = {OpenLrLiechtenstein::EncodedPaths(1, 3).front().text};
  try {
    RunDecodeWorkers(settings, texts);
    // Reached only if nothing was thrown. The error has to arrive on the calling thread to be
    // caught below.
    ADD_FAILURE() << "the run did not fail";
  } catch (const Exception& error) {
    EXPECT_EQ(error.code(), ErrorCode::kUnexpected);
  }
}

}  // namespace
}  // namespace kovu::openlr::test

namespace kovu::openlr::test {
namespace {

int64_t RowCount(Workspace& workspace, const std::wstring& name, const std::wstring& where = {}) {
  return workspace.OpenTable(name)->RowCount({.where = where});
}

// Three locations of two points each would give 6 point rows plus 2 for the location that was only
// begun, 3 polylines and 6 raw paths. If the second build added to the first, these counts would
// double.
TEST_F(OpenLrOnLiechtenstein, DiagnosticClassesShowEachLocationAndAreReplacedByTheNextBuild) {
  const std::vector<EncodedPath> paths = OpenLrLiechtenstein::EncodedPaths(3, 5);
  auto access = std::make_shared<DataAccess>(country_->network(), OpenLrLiechtenstein::TrafficConfig());
  LocationDecoder decoder(access, std::nullopt);
  DecodeOutputInMemory decoded;
  for (const EncodedPath& path : paths) decoder.Decode(path.text, decoded);
  ASSERT_EQ(decoded.decoded.size(), 3u);
  const std::string berlin = "CwmHZSVVVRNoBQGQAAATGA==";

  Workspace& workspace = *country_->network()->GetWorkspace();
  size_t points = 0;
  for (int build = 0; build < 2; ++build) {
    DecodeOutputCacheLogging logging(access);
    logging.CreateFeatureClasses(workspace, L"Streets_ND");
    // Starts again with each build, since the tables are to hold the rows of the last one alone.
    points = 0;
    for (const DecodedLocation& location : decoded.decoded) {
      ReportDecoded(logging, location);
      points += location.route_paths.size();
    }
    // Begun but never reported as decoded, so its two points are the rows with DECODED = 0, and it
    // adds no polyline or raw path.
    ReportBegun(logging, berlin);
    logging.Finish();
  }
  // Rows of the last build only.
  EXPECT_EQ(RowCount(workspace, L"OpenlrPoints_Streets_ND"), static_cast<int64_t>(points + 2));
  EXPECT_EQ(RowCount(workspace, L"OpenlrPoints_Streets_ND", L"DECODED = 0"), 2);
  EXPECT_EQ(RowCount(workspace, L"OpenlrPolylines_Streets_ND"), 3);
  EXPECT_EQ(RowCount(workspace, L"OpenlrRawPaths_Streets_ND"), static_cast<int64_t>(points));

  // Finds the decoded location a row came from by its text, so the checks do not depend on row
  // order. Callers must compare the result with end() before using it.
  const auto location_of = [&](const Row& row, std::wstring_view field) {
    const std::string text = ToUtf8(row.Value(field).ToString());
    return std::find_if(decoded.decoded.begin(), decoded.decoded.end(),
                        [&](const DecodedLocation& each) { return each.text == text; });
  };
  const Ref<Table> polylines = workspace.OpenTable(L"OpenlrPolylines_Streets_ND");
  for (const Row& row : polylines->Search()) {
    const auto location = location_of(row, L"OPENLR_STR");
    ASSERT_NE(location, decoded.decoded.end());
    int64_t covered = 0;
    for (const CoveredLine& line : location->lines) covered += line.length_meters;
    const Ref<Geometry> shape = row.ShapeCopy();
    // Line lengths are whole metres, so rounding adds up along a location. The tolerance grows
    // with it: 1000 m covered allows a difference of 12 m.
    EXPECT_NEAR(GeodesicLength(shape->Curve(), *SpatialReference::Wgs84()), static_cast<double>(covered),
                2 + 0.01 * covered);
  }
  // The route of the last point has no lines.
  const Ref<Table> raw = workspace.OpenTable(L"OpenlrRawPaths_Streets_ND");
  for (const Row& row : raw->Search()) {
    const auto location = location_of(row, L"OpenLR_Str");
    ASSERT_NE(location, decoded.decoded.end());
    // Sequence counts from 1 and route_paths from 0. Both bounds are asserted before indexing, and
    // a negative value, turned into a huge unsigned one, fails the upper bound.
    const size_t sequence = row.Int(raw->FieldIndex(L"Sequence"));
    ASSERT_GE(sequence, 1u);
    ASSERT_LE(sequence, location->route_paths.size());
    const Bytes* blob = row.Value(L"EIDs").GetBytes();
    // The blob holds records of fixed size, so its length gives the number of lines. A null blob
    // counts as zero records, which suits an empty route.
    const size_t records = blob ? blob->size() / kCoveredLineBytes : 0;
    EXPECT_EQ(records, location->route_paths[sequence - 1].size());
  }
}

}  // namespace
}  // namespace kovu::openlr::test
