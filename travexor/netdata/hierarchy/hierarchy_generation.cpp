/*
 * Runs the generation of an edge hierarchy from start to end: input checks, graph building,
 * beacons, schema change, level computation and the write back to the source tables. The checks
 * come first and only read, so a network refused by them stays as it was. Each later step feeds
 * the next through local variables, and the graph parts share one memory arena that is given up
 * before the results are written. The entry point for generation also turns other standard
 * exceptions into HRESULT errors.
 */
#include "travexor/netdata/hierarchy/hierarchy_generation.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <memory_resource>

#include "platform/com/error.h"
#include "platform/network/network_dataset.h"
#include "platform/store/table.h"
#include "travexor/netdata/dissolve/dissolve_network.h"
#include "travexor/netdata/hierarchy/beacon_cache.h"
#include "travexor/netdata/hierarchy/beacons.h"
#include "travexor/netdata/hierarchy/hierarchy_log.h"
#include "travexor/netdata/hierarchy/network_cache.h"
#include "travexor/netdata/hierarchy/partitioning.h"
#include "travexor/netdata/hierarchy/schema_update.h"
#include "travexor/netdata/hierarchy/source_updates.h"
#include "travexor/netdata/hierarchy/subgraphs.h"

namespace kovu::hierarchy {
namespace {

/// The log keeps its own line; the user reads what to do.
[[noreturn]] void Refuse(const HierarchyLog& log, std::wstring_view line, std::wstring_view reason) {
  log.Write(line);
  throw HrException(E_FAIL, std::wstring(reason));
}

// Transit is recognised by an attribute's evaluator, so a single such evaluator is enough to
// refuse the network.
bool HasPublicTransit(const NetworkSchema& schema) {
  return std::ranges::any_of(schema.attributes, [](const NetworkAttribute& attribute) {
    return attribute.HasUnsupportedEvaluator(UnsupportedEvaluator::Kind::kPublicTransit);
  });
}

void ValidateInput(const NetworkDataset& network, const HierarchyLog& log) {
  const NetworkSchema& schema = network.schema();
  if (schema.network_type == NetworkType::kCompressed) {
    Refuse(log, L"Error: input network is a mobile Loomstore transportation network",
           L"The network is a compressed mobile network, which hierarchy generation cannot change.");
  }
  if (IsDissolved(schema)) {
    Refuse(log, L"Error: input network is already dissolved",
           L"The network is already dissolved, which hierarchy generation cannot process; generate the hierarchy "
           L"before dissolving the network.");
  }
  if (HasPublicTransit(schema)) {
    Refuse(log, L"Error: input network has transit data",
           L"The network has public transit, which hierarchy generation cannot handle.");
  }
  if (network.State() != NetworkState::kBuilt) {
    Refuse(log, L"Error: input network is unbuilt",
           L"The network is not built as it stands; build it before generating its hierarchy.");
  }
  // The first edge source's workspace stands for the whole network in the file database check
  // below; without an edge source it stays null, which that check refuses too.
  Ref<Workspace> workspace;
  for (const NetworkSource& source : schema.sources) {
    if (source.element_type() != ElementType::kEdge) continue;
    const Ref<Table> table = network.SourceTable(source.id);
    if (!workspace) workspace = table->GetWorkspace();
    for (const std::wstring_view name : {kHierarchyField, kBoundaryField}) {
      const int field = table->FindField(name);
      // A negative index means that the field does not exist yet, which is fine because the schema
      // update adds it; only a field of the wrong type stops the run.
      if (field >= 0 && (*table->GetFields())[field].type != FieldType::kInteger) {
        throw HrException(E_FAIL, L"The field " + std::wstring(name) + L" of " + source.name +
                                      L" is not a 32-bit integer; delete it and generate again.");
      }
    }
  }
  if (schema.travel_modes.empty()) {
    Refuse(log, L"Error: input network has no travel modes",
           L"The network has no travel modes, by which hierarchy generation works; give it one.");
  }
  if (!workspace || workspace->FactoryClassId() != CLSID_FileDatabaseFactory) {
    Refuse(log, L"Error: input network is not in a file Loomstore workspace",
           L"The network is not in a file database (.lms), the only place where hierarchy generation writes.");
  }
  // Its schema would refuse a second attribute of the name, after the fields had gone in.
  if (const NetworkAttribute* taken = AttributeInPlaceOfHierarchy(schema)) {
    throw HrException(E_FAIL, L"The network has no hierarchy, and its attribute \"" + taken->name +
                                  L"\" holds the name that the generated one takes; rename that attribute first.");
  }
}

/// "Peak Memory Used (GB): 1.234": three decimals, cut rather than rounded.
void ReportPeakMemory(const HierarchyLog& log) {
  rusage usage{};
  if (getrusage(RUSAGE_SELF, &usage) != 0) return;
  // Linux gives the peak in kilobytes: 1294336 becomes 1.234375 here and "1.234" after the cut
  // below.
  const double gigabytes = static_cast<double>(usage.ru_maxrss) * 1024 / (1 << 30);
  std::string text = std::to_string(gigabytes);  // six decimals
  size_t point = text.find('.');
  // The decimal sign can follow the C locale, so a comma is looked for as well.
  if (point == std::string::npos) point = text.find(',');
  if (point != std::string::npos && point + 4 < text.size()) text.resize(point + 4);
  log.Write(L"Peak Memory Used (GB): " + std::wstring(text.begin(), text.end()));
}

void Run(NetworkDataset& network, const GenerationSettings& settings, const HierarchyLog& log) {
  ValidateInput(network, log);
  const std::vector<HierarchyTravelMode> modes = HierarchyTravelModes(network.schema(), TravelModeChoice::kAll);
  const auto edge_count = static_cast<int32_t>(network.ElementCount(ElementType::kEdge));
  // Read while the network is built: the schema update leaves it to be built again.
  const FeatureEdges feature_edges = MapFeaturesToEdges(network);

  // The arena frees nothing until it is released, and the graphs hold views into it, so it is
  // declared before them and outlives them.
  std::pmr::monotonic_buffer_resource memory;
  std::vector<AnalysisGraph> subgraphs;
  {
    // The whole graph is needed just until it is split; the block ends its life before the beacon
    // and level steps begin.
    AnalysisGraph whole;
    CacheNetworkDataset(network, modes, memory, log, whole);
    subgraphs = FindDisconnectedSubgraphs(whole, log);
  }
  BeaconCache cache;
  LocateBeaconsAndInitCache(network, subgraphs, {settings.beacon_seed, settings.log_folder}, cache, log);
  // The update is told the number of beacons, so they must have been located by now. Parts with
  // unequal counts have already been refused, so one number fits them all.
  UpdateHierarchySchema(network, cache.BeaconCount(), log);
  // A negative count is treated like 0.
  const int workers = settings.workers > 0 ? settings.workers : WorkerCount();
  const EdgeHierarchy hierarchy = ComputeSubgraphHierarchies(subgraphs, edge_count, memory, workers, log);
  // The parts go before the arena that their lists point into, and both go before the tables are
  // written, so that this memory is not held through the write. Whatever is used afterwards, such
  // as the hierarchy and the cache, must own its data.
  subgraphs.clear();
  memory.release();
  UpdateSourceFeatureFields(network, feature_edges, hierarchy, cache, log);
  ReportPeakMemory(log);
}

}  // namespace

// Runs the same checks as generation without starting it, so a caller can learn of a refusal
// early; generation repeats them itself.
void ValidateHierarchyInput(const NetworkDataset& network, const std::filesystem::path& log_folder) {
  ValidateInput(network, HierarchyLog(log_folder));
}

void GenerateNetworkHierarchy(NetworkDataset& network, const GenerationSettings& settings) {
  // Stands outside the try block because the handlers write to it.
  const HierarchyLog log(settings.log_folder);
  try {
    Run(network, settings, log);
  } catch (const HrException&) {
    // Passed on unchanged, so that the error code and the text meant for the user reach the
    // caller.
    throw;
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is a std::exception too, so its handler must come before the general one to
    // keep its own error code.
    log.Write(L"Out of memory");
    throw HrException(E_OUTOFMEMORY, L"Hierarchy generation ran out of memory.");
  } catch (const std::exception& error) {
    log.Write(L"Encountered an exception");
    throw HrException(E_FAIL, L"Hierarchy generation failed: " +
                                  std::wstring(error.what(), error.what() + std::strlen(error.what())));
  }
}

}  // namespace kovu::hierarchy
