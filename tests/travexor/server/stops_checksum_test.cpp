/*
 * Checks the text that stands for a table of stops: their SourceOID values in row order, four
 * little-endian bytes each, as URL-safe Base64. The first tests pin the encoding against fixed
 * texts and refused forms; the stop tests rest on them, since they make their expected texts with
 * the same encoder.
 */
#include "travexor/server/stops_checksum.h"

#include <gtest/gtest.h>

#include "platform/store/catalog.h"
#include "platform/store/table.h"
#include "platform/store/workspace.h"
#include "tests/support/basics/failures.h"

namespace kovu {
namespace {

Bytes LittleEndian(std::initializer_list<int32_t> ids) {
  Bytes bytes;
  for (int32_t id : ids) {
    // Shifting the unsigned value keeps the bits of a negative ID: -7 becomes f9 ff ff ff.
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(id) >> shift));
  }
  return bytes;
}

// The expected texts are Python's base64.urlsafe_b64encode with "=" replaced by ".".
TEST(ChecksumText, IsUrlSafeBase64WithDotsForPadding) {
  struct Case {
    Bytes bytes;
    std::wstring_view text;
  };
  const Case cases[] = {
      {LittleEndian({1, 2, 3, 4}), L"AQAAAAIAAAADAAAABAAAAA.."},
      {{0xfb, 0xff}, L"-_8."},
      {LittleEndian({-7}), L"-f___w.."},
      {{0x4d, 0x61, 0x6e}, L"TWFu"},
      {{}, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EncodeChecksumText(c.bytes), c.text);
    EXPECT_EQ(DecodeChecksumText(c.text), c.bytes) << &c - cases;
  }
}

TEST(ChecksumText, RefusesWhatIsNotOfItsForm) {
  // Refused in turn: a length that is no multiple of four, "=" as padding, three dots, a letter
  // after a dot, padding before the end, the standard alphabet's "+/", and a letter outside ASCII.
  for (std::wstring_view text : {L"AQA", L"AQ==", L"A...", L"AQ.A", L"AQ..AQAA", L"AQ+/", L"AQ\u00e9."}) {
    EXPECT_EQ(DecodeChecksumText(text), std::nullopt) << ToUtf8(text);
  }
}

class StopsChecksumTest : public testing::Test {
 protected:
  StopsChecksumTest()
      : stops_(CreateMemoryWorkspace()->CreateTable(
            {.name = L"Stops",
             .fields = {Field{L"Name", FieldType::kString}, Field{L"SourceOID", FieldType::kInteger},
                        Field{L"LocationType", FieldType::kInteger}}})) {}

  void AddStop(std::wstring_view name, int32_t source_id, int32_t location_type = 0) {
    stops_->Insert({{L"Name", name}, {L"SourceOID", source_id}, {L"LocationType", location_type}});
  }

  Ref<Table> stops_;
};

TEST_F(StopsChecksumTest, LeavesOutDroppedWaypointsAndBarriers) {
  AddStop(L"Home", 1);
  AddStop(L"DWWP_3", 9);
  AddStop(L"Work", 2, 1);
  AddStop(L"DWWPx", 8);
  AddStop(L"Shop", 3);
  AddStop(L"DWWP", 4);
  // IDs 1, 3 and 4 remain: a name that goes on after "DWWP" drops its row, the bare "DWWP" does
  // not, and location type 1 leaves out "Work".
  const StopsChecksum checksum = ComputeStopsChecksum(L"", *stops_);
  EXPECT_EQ(checksum.text, EncodeChecksumText(LittleEndian({1, 3, 4})));
  EXPECT_FALSE(checksum.all_known);
}

TEST_F(StopsChecksumTest, SaysWhetherEveryStopWasKnown) {
  for (int32_t id : {4, 2, 3}) AddStop(L"Stop", id);
  // The earlier text may hold more IDs than the table, in another order; lacking one, as 4 below,
  // or being unreadable makes `all_known` false.
  const std::wstring before = EncodeChecksumText(LittleEndian({1, 2, 3, 4}));
  EXPECT_TRUE(ComputeStopsChecksum(before, *stops_).all_known);
  EXPECT_FALSE(ComputeStopsChecksum(EncodeChecksumText(LittleEndian({2, 3})), *stops_).all_known);
  EXPECT_FALSE(ComputeStopsChecksum(L"not a checksum", *stops_).all_known);
  EXPECT_EQ(ComputeStopsChecksum(before, *stops_).text, EncodeChecksumText(LittleEndian({4, 2, 3})));
}

TEST_F(StopsChecksumTest, NoStopsGiveNoText) {
  AddStop(L"Barrier", 5, 1);
  EXPECT_EQ(ComputeStopsChecksum(L"", *stops_).text, L"");
}

TEST(StopsChecksum, NeedsTheSourceAndLocationTypeFields) {
  const Ref<Table> stops =
      CreateMemoryWorkspace()->CreateTable({.name = L"Stops", .fields = {Field{L"Name", FieldType::kString}}});
  // The table has no rows, so the missing fields alone cause the failure.
  EXPECT_FAILS(E_UNEXPECTED, ComputeStopsChecksum(L"", *stops));
}

}  // namespace
}  // namespace kovu
