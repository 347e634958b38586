#include "tests/support/route_index/index_fixture.h"

#include <cstring>
#include <fstream>

#include "platform/framework/json.h"
#include "platform/network/travel_mode_settings.h"

namespace kovu::test {

namespace {

constexpr float kImp = kFixtureImpassable;
/// A cost code that refers to entry `entry` of the path weights.
float LabelRef(uint32_t entry) {
  const uint32_t bits = 0x80000000u | entry;
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

/// An adjacency entry: via id, via code (0 junction, 2 turn, 1 and 3 shortcut), neighbour edge, 1 leaving, 2 arriving.
uint64_t Arc(uint32_t via, uint32_t code, uint32_t neighbour, uint32_t directions) {
  const uint64_t high = code | (neighbour << 2) | (uint64_t{directions} << 30);
  return (high << 32) | via;
}

// 2 junctions, 4 edges, 1 turn, 3 shortcuts. Network edges 1 and 2 (E = 2): index edge 0 is edge 1 along, 1 is
// edge 1 against, 2 is edge 2 along and 3 is edge 2 against. Junctions 1 and 2 are index junctions 0 and 1; network
// turn 1 is index turn 0, from edge 0 to edge 2.
constexpr uint64_t kCounts[4] = {2, 4, 1, 3};

std::string ElementFile() {
  FileBytes file;
  file.U64(4);
  const uint64_t sizes[4] = {4, 1, 8, 1};
  for (int kind = 0; kind < 4; ++kind) file.U64(sizes[kind]).U64(kCounts[kind]).U8(kind == 3 ? 1 : 0).Zeros(7);
  file.U32(5).U32(2);
  file.U32(0).U32(2);                        // node data
  file.U8(0x20).U8(0x10).U8(0x20).U8(0x40);  // edge data: classes 2, 1, 2 and an edge that ends where it starts
  file.U64((uint64_t{1} << 63) | (uint64_t{2} << 32) | 0);  // turn 0: edge 0 to edge 2, with the unused flag
  for (const uint32_t offset : {0, 1, 1, 2, 2}) file.U32(offset);
  file.U32(0).U32(0);  // the turns of edge 0 and of edge 2
  return file.bytes;
}

std::string WeightFile() {
  FileBytes file;
  file.U64(4).U64(4).U64(2);
  for (const uint64_t count : kCounts) file.U64(count);
  // Weight 0: junctions, edges and shortcuts vary, turns are all impassable.
  file.F32(0).U8(1).Zeros(3).F32(0).U8(1).Zeros(3).F32(kImp).U8(0).Zeros(3).F32(0).U8(1).Zeros(3);
  // Weight 1: constants only, shortcuts referring to path weight 1.
  file.F32(0).U8(0).Zeros(3).F32(10).U8(0).Zeros(3).F32(1).U8(0).Zeros(3).F32(LabelRef(1)).U8(0).Zeros(3);
  file.F32(0.5F).F32(kImp);                       // junctions
  file.F32(1).F32(2).F32(3).F32(kImp);            // edges
  file.F32(LabelRef(1)).F32(7).F32(LabelRef(2));  // shortcuts
  return file.bytes;
}

std::string AdjacencyFile(const std::vector<uint64_t>& entries, const std::vector<uint32_t>& offsets) {
  FileBytes file;
  file.U64(4).U64(8).U64(entries.size()).U64(offsets.size());
  for (const uint64_t entry : entries) file.U64(entry);
  for (const uint32_t offset : offsets) file.U32(offset);
  return file.bytes;
}

std::string LabelFile() {
  FileBytes file;
  file.U64(4).U64(1).U64(2);
  file.U64(4).U64(3).U64(2).U64(1);                                     // sections: edges, shortcuts, junctions, turns
  file.U64(0).U64(0xFFFFFFFF00000001);                                  // thresholds; only the low 32 bits count
  for (const uint8_t label : {2, 2, 0, 0, 4, 1, 3, 3}) file.U8(label);  // edges
  for (const uint8_t label : {1, 1, 2, 2, 3, 3}) file.U8(label);        // shortcuts
  for (const uint8_t label : {5, 5, 5, 5}) file.U8(label);              // junctions
  for (const uint8_t label : {0, 6}) file.U8(label);                    // turns
  return file.bytes;
}

std::string PathWeightFile() {
  FileBytes file;
  file.U64(4).U64(4).U64(2).U64(2).U64(1);
  file.F32(4).F32(6).F32(kImp).F32(9);
  file.F32(3).F32(8);
  return file.bytes;
}

std::string RankFile() {
  FileBytes file;
  file.U32(4).U32(4).U32(4);
  for (const uint32_t rank : {3, 1, 2, 0}) file.U32(rank);
  return file.bytes;
}

std::string IdMapFile() {
  constexpr uint32_t kNo = 0xFFFFFFFF;
  FileBytes file;
  file.U64(4).U64(7).U64(2).U64(0).U64(3).U64(6).U64(2);
  for (const uint32_t id : {kNo, 0u, 1u}) file.U32(id);               // junction EID -> index
  for (const uint32_t id : {kNo, 0u, 2u, kNo, 1u, 3u}) file.U32(id);  // edge key -> index
  for (const uint32_t id : {kNo, 0u}) file.U32(id);                   // turn EID -> index
  for (const uint32_t id : {1u, 2u, 0u}) file.U32(id);                // index junction -> EID
  for (const uint32_t id : {1u, 4u, 2u, 5u, 0u, 0u}) file.U32(id);    // index edge -> key
  for (const uint32_t id : {1u, 0u}) file.U32(id);                    // index turn -> EID
  return file.bytes;
}

std::string TravelModeFile() {
  const std::string json = FixtureTravelModeJson();
  FileBytes file;
  file.U64(0x30001).U64(1).U64(kFixtureBuildTime);
  file.U64(json.size()).Text(json).U64(2).U64(0).U64(1).U64(1).U64(3);
  return file.bytes;
}

}  // namespace

std::string FixtureTravelModeJson() {
  TravelModeSettings mode;
  mode.name = L"Fahren \u00FCber Land";
  mode.impedance_attribute = L"Minutes";
  mode.time_attribute = L"Minutes";
  mode.distance_attribute = L"Meters";
  return mode.ToJson().ToUtf8();
}

IndexFileSet FixtureIndexFiles() {
  IndexFileSet files;
  files[".tix"] = TravelModeFile();
  files[".iix"] = IdMapFile();
  files[".eix"] = ElementFile();
  files[".wix"] = WeightFile();
  // Storage 0. Edge 0: junction 0 to edge 1, leaving; shortcut 0 (code 1) to edge 2, leaving; shortcut 1 (code 3)
  // from edge 2, arriving; turn 0 to the impassable edge 3. Edge 1: shortcut 2 (code 3) to edge 0, leaving. Edge 2:
  // impassable junction 1 from edge 0; impassable turn 0 to edge 1. Edge 3, the last: junction 0 to edge 1.
  files[".aix.0"] = AdjacencyFile({Arc(0, 0, 1, 1), Arc(0, 1, 2, 1), Arc(1, 3, 2, 2), Arc(0, 2, 3, 3), Arc(2, 3, 0, 1),
                                   Arc(1, 0, 0, 2), Arc(0, 2, 1, 1), Arc(0, 0, 1, 1)},
                                  {0, 4, 5, 7});
  files[".aix.1"] = AdjacencyFile({}, {0, 0, 0, 0});
  files[".lix"] = LabelFile();
  files[".pix"] = PathWeightFile();
  files[".graph.iperm"] = RankFile();
  return files;
}

void WriteIndexFiles(const IndexFileSet& files, const std::filesystem::path& base) {
  for (const auto& [extension, bytes] : files) {
    std::ofstream out(base.native() + extension, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
}

}  // namespace kovu::test
