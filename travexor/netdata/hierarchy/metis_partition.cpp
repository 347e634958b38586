/*
 * Splits a junction graph into parts with METIS and cuts the matching pieces out of the source
 * graph. BuildMetisGraph numbers the junctions as vertices and builds a symmetric adjacency list;
 * PartitionGraphWithMetis passes it to METIS, retries once with other options, groups the
 * junctions by the part number they got and hands each non-empty group to ExtractPartition. Vertex
 * numbers have a meaning only within one MetisGraph, whose junction table turns them back into
 * junction IDs. Neighbour lists are kept sorted between the steps, because the search for missing
 * back entries depends on it.
 */
#include "travexor/netdata/hierarchy/metis_partition.h"

#include <metis.h>

#include <algorithm>
#include <array>
#include <limits>
#include <span>
#include <stdexcept>
#include <vector>

#include "platform/network/hierarchy/metis_lock.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/travel_modes.h"

namespace kovu::hierarchy {
namespace {

// The int32_t vectors of MetisGraph are passed to METIS as idx_t arrays without a copy, so both
// types must have the same width.
static_assert(sizeof(idx_t) == sizeof(int32_t), "the arrays are built for the 32-bit idx_t of the system's METIS");

constexpr size_t kEdgesPerTopPart = 3650000;
constexpr int kLeastTopParts = 8;

/// By level, from 1; index 0 is not used.
constexpr std::array<idx_t, kLowestLevel + 1> kCuts = {0, 256, 256, 128, 128, 64, 64, 64, 32, 32, 32, 32, 16, 16, 4, 4};
// In thousandths above an even share: 900 lets a part at level 1 grow to about 1.9 times the
// average, 200 to about 1.2 times.
constexpr std::array<idx_t, kLowestLevel + 1> kImbalance = {0,   900, 400, 400, 266, 200, 200, 200,
                                                            200, 200, 200, 200, 200, 200, 200, 200};

enum class Attempt { kFirst, kRetry };

// The level indexes the tables unchecked, so it must lie in 1 to kLowestLevel. METIS fills in its
// defaults first, and the assignments then override some of them; in the other order the defaults
// would wipe them out.
std::array<idx_t, METIS_NOPTIONS> Options(int level, Attempt attempt) {
  std::array<idx_t, METIS_NOPTIONS> options{};
  METIS_SetDefaultOptions(options.data());
  const bool retry = attempt == Attempt::kRetry;
  options[METIS_OPTION_OBJTYPE] = METIS_OBJTYPE_CUT;
  options[METIS_OPTION_CTYPE] = METIS_CTYPE_SHEM;
  options[METIS_OPTION_IPTYPE] = METIS_IPTYPE_GROW;
  options[METIS_OPTION_RTYPE] = METIS_RTYPE_GREEDY;
  // METIS computes this many partitionings and keeps the best, so the count drives the run time. A
  // retry at level 1 makes 128 instead of 256, at level 15 two instead of four.
  options[METIS_OPTION_NCUTS] = retry ? kCuts[level] / 2 : kCuts[level];
  options[METIS_OPTION_SEED] = retry ? 7347 : 1;
  options[METIS_OPTION_NO2HOP] = retry ? 1 : 0;
  options[METIS_OPTION_MINCONN] = 0;
  options[METIS_OPTION_CONTIG] = 1;
  options[METIS_OPTION_UFACTOR] = retry ? 200 : kImbalance[level];
  // Offsets, vertex numbers and the returned part numbers count from 0, which the indexing of
  // `sets` and `metis.junctions` relies on.
  options[METIS_OPTION_NUMBERING] = 0;
  return options;
}

// Null stands for a code without a text of its own; the caller then skips that log line but still
// retries or throws.
const wchar_t* FailureText(int result, Attempt attempt) {
  const bool retry = attempt == Attempt::kRetry;
  switch (result) {
    case METIS_ERROR_INPUT:
      return retry ? L"Error in Metis partitioning retry input" : L"Error in Metis input";
    case METIS_ERROR_MEMORY:
      return retry ? L"Error Metis partitioning retry memory allocation" : L"Error Metis memory allocation";
    case METIS_ERROR:
      return retry ? L"A Metis partitioning retry error was encountered" : L"A Metis error was encountered";
    default:
      return nullptr;
  }
}

// Guards the vertex count and each offset into `adjncy`; beyond 2,147,483,647 a plain cast would
// wrap to a wrong value.
idx_t ToIdx(size_t count) {
  if (count > static_cast<size_t>(std::numeric_limits<idx_t>::max())) {
    throw std::length_error("The graph is too large for METIS");
  }
  return static_cast<idx_t>(count);
}

// Sorting comes first because unique drops only adjacent repeats: {5, 2, 5} becomes {2, 5, 5} and
// then {2, 5}.
void SortAndDeduplicate(std::vector<int32_t>& vertices) {
  std::ranges::sort(vertices);
  const auto [last, end] = std::ranges::unique(vertices);
  vertices.erase(last, end);
}

/// Numbers the junctions in the order of the graph's table, and gives the number of each.
IdMap<int32_t> NumberJunctions(const AnalysisGraph& graph, MetisGraph& metis) {
  IdMap<int32_t> vertices;
  vertices.reserve(graph.junctions.size());
  for (const auto& [junction, leaving] : graph.junctions) {
    vertices.emplace(junction, static_cast<int32_t>(metis.junctions.size()));
    metis.junctions.push_back(junction);
  }
  return vertices;
}

/// The vertices that the edges leaving a junction reach within the graph, sorted and each once, itself left out.
void FillNeighbours(const AnalysisGraph& graph, const IdMap<int32_t>& vertices, std::span<const int32_t> leaving,
                    int32_t self, std::vector<int32_t>& neighbours) {
  neighbours.clear();
  for (const int32_t id : leaving) {
    const auto edge = graph.edges.find(id);
    if (edge == graph.edges.end()) continue;
    const auto from = vertices.find(edge->second.from);
    const auto to = vertices.find(edge->second.to);
    // An edge that crosses the partition's border is in the graph, but its outer junction has no
    // vertex, so it is dropped here, as are loops.
    if (from == vertices.end() || to == vertices.end() || to->second == self) continue;
    neighbours.push_back(to->second);
  }
  // Both ends list a two-way edge; a one-way edge only its tail, so the other end is added from there.
  SortAndDeduplicate(neighbours);
}

/// By vertex, the neighbours that list it while it does not list them; empty where every entry has its back entry.
std::vector<std::vector<int32_t>> MissingBackEntries(const MetisGraph& metis) {
  std::vector<std::vector<int32_t>> missing(metis.VertexCount());
  bool any_missing = false;
  for (size_t v = 0; v < metis.VertexCount(); ++v) {
    for (auto k = metis.xadj[v]; k < metis.xadj[v + 1]; ++k) {
      const auto u = static_cast<size_t>(metis.adjncy[static_cast<size_t>(k)]);
      const auto begin = metis.adjncy.begin() + metis.xadj[u];
      const auto end = metis.adjncy.begin() + metis.xadj[u + 1];
      // Needs u's list sorted, as FillNeighbours leaves it. For a single one-way edge from vertex
      // 0 to 1 the lists are {1} and {}; v = 0 finds no 0 in the list of u = 1, so missing[1]
      // becomes {0}.
      if (!std::binary_search(begin, end, static_cast<int32_t>(v))) {
        missing[u].push_back(static_cast<int32_t>(v));
        any_missing = true;
      }
    }
  }
  // Otherwise the result would hold one empty list per vertex, and the caller's test with empty()
  // would not notice that there is nothing to add.
  if (!any_missing) missing.clear();
  return missing;
}

// Builds new arrays, since a longer list shifts the offsets of all later vertices, and replaces
// the old ones only after the loop has read them. With lists {1} and {} and a missing 0 at vertex
// 1, xadj goes from 0, 1, 1 to 0, 1, 2 and adjncy from 1 to 1, 0.
void AddBackEntries(MetisGraph& metis, const std::vector<std::vector<int32_t>>& missing,
                    std::vector<int32_t>& neighbours) {
  std::vector<int32_t> xadj{0};
  std::vector<int32_t> adjncy;
  adjncy.reserve(metis.adjncy.size());
  for (size_t v = 0; v < metis.VertexCount(); ++v) {
    neighbours.assign(metis.adjncy.begin() + metis.xadj[v], metis.adjncy.begin() + metis.xadj[v + 1]);
    neighbours.insert(neighbours.end(), missing[v].begin(), missing[v].end());
    SortAndDeduplicate(neighbours);
    adjncy.insert(adjncy.end(), neighbours.begin(), neighbours.end());
    xadj.push_back(ToIdx(adjncy.size()));
  }
  metis.xadj = std::move(xadj);
  metis.adjncy = std::move(adjncy);
}

}  // namespace

void HierarchyPartition::Clear() {
  graph = AnalysisGraph();
  entering.clear();
  leaving.clear();
}

MetisGraph BuildMetisGraph(const AnalysisGraph& graph) {
  MetisGraph metis;
  const IdMap<int32_t> vertices = NumberJunctions(graph, metis);
  metis.xadj.reserve(metis.junctions.size() + 1);
  metis.adjncy.reserve(graph.edges.size());
  std::vector<int32_t> neighbours;
  // Must walk the unchanged table in the same order as NumberJunctions, so that the offset pushed
  // in round v belongs to vertex v.
  for (const auto& [junction, leaving] : graph.junctions) {
    const int32_t self = vertices.at(junction);
    metis.xadj.push_back(ToIdx(metis.adjncy.size()));
    FillNeighbours(graph, vertices, leaving, self, neighbours);
    metis.adjncy.insert(metis.adjncy.end(), neighbours.begin(), neighbours.end());
  }
  // The closing offset: the list of vertex v ends at xadj[v + 1], which the last vertex needs too.
  metis.xadj.push_back(ToIdx(metis.adjncy.size()));
  // METIS wants the graph symmetric: add the missing back entries of one-way edges.
  const std::vector<std::vector<int32_t>> missing = MissingBackEntries(metis);
  if (missing.empty()) return metis;
  AddBackEntries(metis, missing, neighbours);
  return metis;
}

int PartCount(int level, size_t directed_edges) {
  if (level != kTopLevel) return 2;
  // 73,000,000 directed edges are 36,500,000 edges and give 10 parts; below 65,700,000 directed
  // edges the result stays at 8.
  return std::max(kLeastTopParts, static_cast<int>(directed_edges / 2 / kEdgesPerTopPart));
}

std::vector<HierarchyPartition> PartitionGraphWithMetis(const HierarchyPartition& partition, int level,
                                                        const HierarchyLog& log) {
  MetisGraph metis = BuildMetisGraph(partition.graph);
  idx_t vertex_count = ToIdx(metis.VertexCount());
  idx_t constraints = 1;
  idx_t parts = PartCount(level, partition.graph.edges.size());
  idx_t cut = 0;
  // A vertex that still has -1 afterwards fails the range check below and goes into no set.
  std::vector<idx_t> part(metis.VertexCount(), -1);
  const auto partition_with = [&](Attempt attempt) {
    std::array<idx_t, METIS_NOPTIONS> options = Options(level, attempt);
    // Lives until METIS has returned, as a local is destroyed only after the return value has been
    // computed.
    const MetisCall metis_call;
    // Without weights each junction counts the same, so balance means junction counts, and a cut
    // pair of neighbours costs 1 however many edges join them. Without target shares the parts aim
    // at equal size, and the tolerance comes from the options.
    return METIS_PartGraphKway(&vertex_count, &constraints, metis.xadj.data(), metis.adjncy.data(), nullptr, nullptr,
                               nullptr, &parts, nullptr, nullptr, options.data(), &cut, part.data());
  };
  // For an empty graph METIS is not called; the sets stay empty and so does the result.
  if (vertex_count > 0) {
    if (const int result = partition_with(Attempt::kFirst); result != METIS_OK) {
      if (const wchar_t* text = FailureText(result, Attempt::kFirst)) log.Write(text);
      log.Write(L"Retrying partitioning with simplified settings");
      if (const int again = partition_with(Attempt::kRetry); again != METIS_OK) {
        if (const wchar_t* text = FailureText(again, Attempt::kRetry)) log.Write(text);
        throw std::runtime_error("An unrecoverable Metis error was encountered");
      }
    }
  }
  std::vector<std::vector<uint32_t>> sets(static_cast<size_t>(parts));
  for (size_t v = 0; v < metis.VertexCount(); ++v) {
    if (part[v] >= 0 && part[v] < parts) sets[static_cast<size_t>(part[v])].push_back(metis.junctions[v]);
  }
  // Stable, so parts of equal size keep the order of their numbers: sizes 3, 7, 0, 7 give parts 1,
  // 3, 0, and the empty part 2 is skipped below.
  std::ranges::stable_sort(sets, std::greater{}, &std::vector<uint32_t>::size);
  std::vector<HierarchyPartition> result;
  for (const std::vector<uint32_t>& set : sets) {
    if (!set.empty()) result.push_back(ExtractPartition(partition.graph, set));
  }
  return result;
}

// Copies the listed junctions, the turns filed at them and the touching edges, and leaves the
// source as it is. Junction IDs that the source does not know are skipped.
HierarchyPartition ExtractPartition(const AnalysisGraph& source, const std::vector<uint32_t>& junctions) {
  HierarchyPartition part{source.EmptyLike(), {}, {}};
  AnalysisGraph& graph = part.graph;
  graph.junctions.reserve(junctions.size());
  graph.edges.reserve(2 * junctions.size());
  for (const uint32_t junction : junctions) {
    if (const auto found = source.junctions.find(junction); found != source.junctions.end()) {
      graph.junctions.emplace(*found);
    }
    if (const auto found = source.junction_turns.find(junction); found != source.junction_turns.end()) {
      graph.junction_turns.emplace(*found);
      for (const int32_t turn : found->second) {
        if (const auto t = source.turns.find(turn); t != source.turns.end()) graph.turns.emplace(*t);
      }
    }
  }
  // Runs after the junctions are in, since membership in the new graph decides what is inside.
  // With junctions 1 and 2 inside, 1 to 2 is kept as an inner edge, 1 to 3 is leaving, 3 to 2 is
  // entering, and 3 to 4 is dropped. An edge between two parts is thus copied into both, leaving
  // one and entering the other.
  for (const auto& [id, edge] : source.edges) {
    const bool from_inside = graph.junctions.contains(edge.from);
    const bool to_inside = graph.junctions.contains(edge.to);
    if (!from_inside && !to_inside) continue;
    graph.edges.emplace(id, edge);
    if (from_inside && !to_inside) part.leaving.insert(id);
    if (to_inside && !from_inside) part.entering.insert(id);
  }
  return part;
}

}  // namespace kovu::hierarchy
