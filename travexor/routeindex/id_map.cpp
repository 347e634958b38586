/*
 * Opens the id map file and answers lookups between index numbers and network ids in both
 * directions. open reads the header, checks the counts against the file's size and maps six arrays
 * of 32-bit numbers, so it must run before any lookup. The lookups go through bounds-checked
 * reads, and the largest edge and turn from the header limit keys and turn numbers further.
 */
#include "travexor/routeindex/id_map.h"

namespace kovu::RouteIndex {

namespace {

// Seven 64-bit values, the last three being the array lengths for junctions, edges and turns.
constexpr uint64_t kHeaderSize = 56;
constexpr const char* kInvalid = "Invalid Memory_mapped_id_map file!";
constexpr const char* kNotInMap = "The route index id map has no such element";

}  // namespace

void Memory_mapped_id_map::open(const std::filesystem::path& path) {
  uint64_t counts[3] = {};
  {
    const Memory_mapped_file header(path, 0, kHeaderSize);
    Require(ReadUnaligned<uint64_t>(header.data()) == 4, kInvalid);
    first_value_ = static_cast<uint32_t>(ReadUnaligned<uint64_t>(header.data() + 8));
    largest_edge_ = static_cast<uint32_t>(ReadUnaligned<uint64_t>(header.data() + 16));
    largest_turn_ = static_cast<uint32_t>(ReadUnaligned<uint64_t>(header.data() + 24));
    for (int i = 0; i < 3; ++i) counts[i] = ReadUnaligned<uint64_t>(header.data() + 32 + 8 * i);
  }
  // The file must hold what the header says; checked in whole before the sums can wrap.
  const uint64_t file_size = std::filesystem::file_size(path);
  for (const uint64_t count : counts) Require(count <= file_size / 8, kInvalid);
  // Each count serves two arrays of 4-byte entries, one per direction of translation, hence 8
  // bytes a count.
  Require(kHeaderSize + 8 * (counts[0] + counts[1] + counts[2]) <= file_size, kInvalid);
  // Every key of every edge must have a place.
  Require(counts[1] >= 2 * uint64_t{largest_edge_} + 2, kInvalid);
  uint64_t offset = kHeaderSize;
  MappedArray<uint32_t>* arrays[] = {&to_index_junction_,   &to_index_edge_,   &to_index_turn_,
                                     &to_network_junction_, &to_network_edge_, &to_network_turn_};
  // The arrays follow one another, the three to the index before the three to the network. Counts
  // of 10, 20 and 5 put them at 56, 96, 176, 196, 236 and 316, ending at 336.
  for (int i = 0; i < 6; ++i) {
    arrays[i]->Map(path, offset, counts[i % 3]);
    offset += 4 * counts[i % 3];
  }
}

void Memory_mapped_id_map::close() {
  for (MappedArray<uint32_t>* array : {&to_index_junction_, &to_index_edge_, &to_index_turn_, &to_network_junction_,
                                       &to_network_edge_, &to_network_turn_})
    array->close();
}

uint32_t Memory_mapped_id_map::IndexJunction(uint32_t network_junction) const {
  return to_index_junction_.At(network_junction, kNotInMap);
}
uint32_t Memory_mapped_id_map::IndexEdge(uint32_t key) const { return to_index_edge_.At(key, kNotInMap); }
uint32_t Memory_mapped_id_map::IndexTurn(uint32_t network_turn) const {
  return to_index_turn_.At(network_turn, kNotInMap);
}
uint32_t Memory_mapped_id_map::NetworkJunction(uint32_t index_junction) const {
  return to_network_junction_.At(index_junction, kNotInMap);
}
uint32_t Memory_mapped_id_map::EdgeKey(uint32_t index_edge) const {
  const uint32_t key = to_network_edge_.At(index_edge, kNotInMap);
  // Widened to 64 bits so that a large edge id cannot wrap the limit.
  Require(key <= 2 * uint64_t{largest_edge_} + 1, kNotInMap);
  return key;
}
uint32_t Memory_mapped_id_map::NetworkTurn(uint32_t index_turn) const {
  // Callers have to compare with LargestNetworkTurn first; a higher index turn throws and does not
  // return 0.
  Require(index_turn <= largest_turn_, kNotInMap);
  return to_network_turn_.At(index_turn, kNotInMap);
}

uint32_t GetDirectedEdgeKey(const Memory_mapped_id_map& map, uint32_t edge, bool along) {
  Require(edge <= map.LargestEdgeId(), "The input network_edge_id value is too large!");
  // With a largest edge of 9, edge 3 has key 3 along and 13 against; SplitEdgeKey undoes it with
  // 13 - 9 - 1 = 3.
  return along ? edge : edge + 1 + map.LargestEdgeId();
}

}  // namespace kovu::RouteIndex
