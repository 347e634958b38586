/*
 * Turns the arrays of a graph into the bytes of its file and back. One template, Transfer, fixes
 * the order of the contents and runs with a Writer or a Reader, so the two directions cannot drift
 * apart. Encoding leaves room for the header, writes the contents and seals them last, since the
 * checksum covers what was written. Decoding goes the other way: header, checksum, arrays that
 * point into the bytes, and then checks of sizes and indexes, so that the graph can follow its own
 * indexes without testing them.
 */
#include "platform/network/graph_format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "platform/network/errors.h"
#include "platform/network/word_layout.h"

namespace kovu {
namespace {

// Arrays are used in place, with no conversion, so the byte order of the machine has to be that of
// the file.
static_assert(std::endian::native == std::endian::little);

constexpr std::array<char, 8> kMagic = {'T', 'X', 'G', 'R', 'A', 'P', 'H', '\0'};
// A change to what Transfer writes needs a new number here, or an older file would pass its
// checksum and be read in the wrong order.
constexpr uint64_t kVersion = 1;

// Copied to and from the file as it lies in memory. Its 24 bytes are a multiple of eight, so the
// contents after it keep the alignment of the whole.
struct Header {
  std::array<char, 8> magic;
  uint64_t version;
  uint64_t checksum;  // of all that follows the header
};

// The numbers of these values are stored in the file, so their order is part of the format.
enum class ColumnForm : uint32_t { kConstant, kBytes, kDoubles };

constexpr std::wstring_view kDamaged = L"The network's graph file is damaged. Rebuild the network dataset.";

void Expect(bool condition) {
  if (!condition) throw HrException(kGraphFileDamaged, std::wstring(kDamaged));
}

class Writer : public WordWriter {
 public:
  using WordWriter::WordWriter;

  // The form goes first, as the reader needs it to know whether an array or a single number
  // follows.
  void Values(const Column& column, size_t count) {
    Number(column.doubles ? ColumnForm::kDoubles : column.bytes ? ColumnForm::kBytes : ColumnForm::kConstant);
    if (column.doubles) return Array(std::span(column.doubles, count));
    if (column.bytes) return Array(std::span(column.bytes, count));
    Number(column.constant);
  }

  void Count(const std::vector<AttributeColumns>& attributes) { Number(uint64_t{attributes.size()}); }
};

class Reader : public WordReader {
 public:
  explicit Reader(std::span<const std::byte> bytes) : WordReader(bytes, kDamaged) {}

  void Values(Column& column, size_t count) {
    ColumnForm form{};
    Number(form);
    if (form == ColumnForm::kDoubles) {
      column.doubles = ArrayOf<double>(count);
    } else if (form == ColumnForm::kBytes) {
      column.bytes = ArrayOf<uint8_t>(count);
    } else {
      Number(column.constant);
    }
  }

  // Makes room for the attributes before Transfer loops over them to fill in their columns.
  void Count(std::vector<AttributeColumns>& attributes) { attributes.resize(ReadCount(sizeof(AttributeColumns) / 2)); }

 private:
  template <typename T>
  const T* ArrayOf(size_t count) {
    std::span<const T> values;
    Array(values);
    // A Column keeps a bare pointer without a length, so this is the place to make sure that it
    // covers every element.
    Expect(values.size() == count);
    return values.data();
  }
};

/// The order of the file, for reading and for writing.
template <typename Arrays, typename Io>
void Transfer(Arrays& g, Io io) {
  io.Number(g.build_hash);
  io.Number(g.source_count);
  io.Number(g.slices_per_profile);
  // The fold over the comma operator runs from left to right, so the order of the arguments is the
  // order in the file.
  const auto arrays = [&](auto&... each) { (io.Array(each), ...); };
  arrays(g.first_arc, g.junction_point, g.junction_in_turn, g.junction_oid, g.junctions_by_feature);
  arrays(g.head, g.opposite, g.arc_edge, g.arc_flags, g.start_azimuth, g.along_arc, g.edge_oid);
  arrays(g.first_turn_arc, g.turn_arcs, g.turn_oid, g.forward_turns, g.backward_turns);
  arrays(g.arc_traffic, g.free_flow_minutes, g.day_profiles, g.speed_factors);
  // Columns come after the arrays because a reader takes their expected lengths from arrays
  // already read, such as junction_oid.
  for (auto* column : {&g.junction_source, &g.junction_z}) io.Values(*column, g.junction_oid.size());
  for (auto* column : {&g.edge_source, &g.edge_from, &g.edge_to}) io.Values(*column, g.edge_oid.size());
  io.Values(g.turn_source, g.turn_oid.size());
  io.Count(g.attributes);
  for (auto& attribute : g.attributes) {
    io.Values(attribute.junctions, g.junction_oid.size());
    io.Values(attribute.arcs, g.head.size());
    io.Values(attribute.turns, g.turn_oid.size());
  }
}

/// With `bias` 1, kNoIndex passes too.
void ExpectBelow(std::span<const uint32_t> indexes, size_t limit, uint32_t bias = 0) {
  uint32_t largest = 0;
  // With bias 1 and limit 10, index 9 becomes 10 and passes below 11, index 10 becomes 11 and
  // fails, and kNoIndex wraps round to 0 and passes.
  for (const uint32_t index : indexes) largest = std::max(largest, index + bias);
  Expect(indexes.empty() || largest < limit + bias);
}

void ExpectOffsets(std::span<const uint32_t> offsets, size_t count, size_t total, uint32_t least_step) {
  // The size is tested first, so front and back are never called on an empty span.
  Expect(offsets.size() == count + 1 && offsets.front() == 0 && offsets.back() == total);
  // The sum is taken in 64 bits so that it cannot wrap. With a least step of 2, offsets 0, 2, 5
  // pass and 0, 2, 3 do not. As the offsets never fall and end at the total, those between are
  // within it too.
  Expect(std::ranges::adjacent_find(offsets, [&](uint64_t a, uint64_t b) { return b < a + least_step; }) ==
         offsets.end());
}

void ExpectSourceIds(const Column& column, size_t count, uint32_t source_count) {
  // A constant column has the same value at every index, so one look is enough, and none where
  // there are no elements.
  if (column.IsConstant()) count = std::min<size_t>(count, 1);
  // Source IDs start from 1. Written so that NaN fails as well.
  for (size_t i = 0; i < count; ++i) Expect(column[i] >= 1 && column[i] <= source_count);
}

void CheckElements(const GraphArrays& g) {
  const size_t junctions = g.junction_oid.size();
  const size_t edges = g.edge_oid.size();
  const size_t arcs = 2 * edges;
  Expect(g.junction_point.size() == junctions && g.junction_in_turn.size() == junctions &&
         g.junctions_by_feature.size() == junctions);
  Expect(g.head.size() == arcs && g.opposite.size() == arcs && g.arc_edge.size() == arcs &&
         g.arc_flags.size() == arcs && g.start_azimuth.size() == arcs && g.along_arc.size() == edges);
  // A least step of 0 admits junctions that no arc leaves.
  ExpectOffsets(g.first_arc, junctions, arcs, 0);
  for (const auto indexes : {g.junctions_by_feature, g.head}) ExpectBelow(indexes, junctions);
  // The values of arc_edge have the same bound as arcs: with 3 edges, the last one run against
  // gives 2 * 2 + 1 = 5, below 6.
  for (const auto indexes : {g.opposite, g.arc_edge, g.along_arc, g.turn_arcs}) ExpectBelow(indexes, arcs);
  ExpectSourceIds(g.junction_source, junctions, g.source_count);
  ExpectSourceIds(g.edge_source, edges, g.source_count);
}

void CheckTurns(const GraphArrays& g) {
  // A turn has at least two arcs.
  ExpectOffsets(g.first_turn_arc, g.turn_oid.size(), g.turn_arcs.size(), 2);
  ExpectSourceIds(g.turn_source, g.turn_oid.size(), g.source_count);
  for (const auto keys : {g.forward_turns, g.backward_turns}) {
    // Only the turn is used as an index; a lookup merely compares the arcs of a key.
    for (const TurnKey& key : keys) Expect(key.turn < g.turn_oid.size());
  }
}

void CheckTraffic(const GraphArrays& g) {
  Expect(g.arc_traffic.empty() || g.arc_traffic.size() == g.head.size());
  Expect(g.day_profiles.size() == g.free_flow_minutes.size() * kDaysPerWeek);
  ExpectBelow(g.arc_traffic, g.free_flow_minutes.size(), 1);
  // The quotient is the number of whole profiles: 200 factors at 96 slices make 2, so profile 2 is
  // refused. The maximum avoids a division by 0 in a network without traffic.
  ExpectBelow(g.day_profiles, g.speed_factors.size() / std::max(g.slices_per_profile, 1u), 1);
  // Refuses NaN along with zero and negative factors.
  for (const double factor : g.speed_factors) Expect(factor > 0);
}

}  // namespace

std::vector<std::byte> EncodeGraph(const GraphArrays& arrays) {
  std::vector<std::byte> bytes(sizeof(Header));
  Transfer(arrays, Writer(bytes));
  SealGraph(bytes);
  return bytes;
}

void SealGraph(std::span<std::byte> bytes) {
  if (bytes.size() < sizeof(Header)) return;
  const Header header{kMagic, kVersion, WordChecksum(bytes.subspan(sizeof(Header)))};
  std::memcpy(bytes.data(), &header, sizeof header);
}

GraphArrays DecodeGraph(std::span<const std::byte> bytes) {
  Header header{};
  Expect(bytes.size() >= sizeof header);
  std::memcpy(&header, bytes.data(), sizeof header);
  Expect(header.magic == kMagic);
  // Tested before the checksum, so that a file of another version is reported as such and not as
  // damaged.
  if (header.version != kVersion) {
    throw HrException(kGraphFileDamaged,
                      L"The network's graph file is of another version. Rebuild the network dataset.");
  }
  bytes = bytes.subspan(sizeof header);
  Expect(header.checksum == WordChecksum(bytes));

  GraphArrays arrays;
  Transfer(arrays, Reader(bytes));
  // Runs first because CheckTraffic measures against the number of arcs that this one confirms.
  CheckElements(arrays);
  CheckTurns(arrays);
  CheckTraffic(arrays);
  return arrays;
}

}  // namespace kovu
