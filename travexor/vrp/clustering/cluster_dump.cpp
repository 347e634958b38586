#include "travexor/vrp/clustering/cluster_dump.h"

#include <filesystem>
#include <iomanip>
#include <locale>
#include <set>
#include <sstream>

#include "platform/com/error.h"
#include "platform/framework/files.h"
#include "platform/store/catalog.h"

namespace VRP::General {
namespace {

// Added to the weights of relative neighbourhood edges, so that a map can tell them apart.
constexpr double kOutsideForestMark = 100;
constexpr double kCutMark = 900;

constexpr int32_t kNoRank = 9999;

/// A dump file, written in one step when it goes. A dump that cannot be written is no reason to fail the solve.
class Dump_file : public std::ostringstream {
 public:
  Dump_file(const Sequencing_context& context, const wchar_t* name)
      : path_(kovu::LogFilePath(context.settings->log_folder, name)) {
    imbue(std::locale::classic());
    *this << std::fixed << std::setprecision(12);
  }
  Dump_file(const Dump_file&) = delete;
  ~Dump_file() override {
    try {
      // The file takes the place of the one that its name links to, and a database's would lose all that it holds.
      kovu::RefuseDatabaseFileAsOutput(kovu::PathText(path_), path_);
      kovu::WriteFile(path_, str());
    } catch (const kovu::HrException&) {
    }
  }

 private:
  std::filesystem::path path_;
};

std::ostream& operator<<(std::ostream& file, const Cluster_node& node) {
  const auto& location = node.orders.front()->location;
  return file << location.x << ' ' << location.y;
}

void write_nodes_file(const Sequencing_context& context, std::span<const Cluster_node> nodes) {
  Dump_file file(context, L"nodes.txt");
  for (const Cluster_node& node : nodes) {
    file << node.id << ' ' << node << ' ' << node.cluster << ' ' << (node.rank < 0 ? kNoRank : node.rank) << '\n';
  }
}

void write_edges_file(const Sequencing_context& context, const wchar_t* name, std::span<const Cluster_node> nodes,
                      std::span<const Cluster_edge> edges) {
  Dump_file file(context, name);
  for (const Cluster_edge& edge : edges) {
    const Cluster_node& a = nodes[edge.a];
    const Cluster_node& b = nodes[edge.b];
    file << a.id << ' ' << b.id << ' ' << a << ' ' << b << ' ' << edge.weight << ' '
         << either_way(context, a.id, b.id, &Impedance::time) << '\n';
  }
}

std::vector<Cluster_edge> marked_relative_edges(std::span<const Cluster_node> nodes, const Cluster_graph& graph,
                                                std::span<const Touching_pair> cut_pairs) {
  std::set<std::pair<int, int>> forest;
  for (const Cluster_edge& edge : graph.forest) forest.emplace(edge.a, edge.b);
  std::vector<Cluster_edge> edges = graph.relative_edges;
  for (Cluster_edge& edge : edges) {
    if (!forest.contains({edge.a, edge.b})) edge.weight += kOutsideForestMark;
    for (const auto& [a, b] : cut_pairs) {
      if (a == &nodes[edge.a] && b == &nodes[edge.b]) edge.weight += kCutMark;
    }
  }
  return edges;
}

}  // namespace

void write_cluster_files(const Sequencing_context& context, std::span<const Cluster_node> nodes,
                         const Cluster_graph& graph, std::span<const Touching_pair> cut_pairs) {
  write_edges_file(context, L"edges.txt", nodes, graph.edges);
  write_edges_file(context, L"mst_edges.txt", nodes, graph.forest);
  write_edges_file(context, L"rn_edges.txt", nodes, marked_relative_edges(nodes, graph, cut_pairs));
  write_nodes_file(context, nodes);
}

}  // namespace VRP::General
