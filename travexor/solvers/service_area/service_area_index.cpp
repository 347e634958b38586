/*
 * Puts a COM-style interface over the functions that build and store a network's service-area
 * index. Creating the tables, naming them and making the metadata take what they need as arguments
 * and leave the object's record alone. OpenIndex fills that record, and UpdateIndex, RebuildIndex
 * and get_IsOutOfDate then depend on its network, so they belong after an opening. S_FALSE tells
 * the caller that nothing failed but no result was made or no index was written.
 */
#include "travexor/solvers/service_area/service_area_index.h"

#include "platform/framework/arrays.h"
#include "travexor/solvers/service_area/service_area_index_build.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu {
namespace {

/// An area of a tenth of the network's extent or more is indexed anew.
constexpr double kRebuildShareOfExtent = 0.1;

bool IsEdgeSource(const NetworkSource& source) { return source.type == NetworkSourceType::kEdgeFeature; }

}  // namespace

// The order of the checks is part of the contract: without sources the call succeeds before
// `names` is looked at, so the caller's array stays as it was.
HRESULT ServiceAreaIndex::CreateIndexTables(NetworkDataset* network, const std::vector<NetworkSource>* sources,
                                            Ref<StringArray>* names) {
  return Guard([&]() -> HRESULT {
    if (!network) return E_INVALIDARG;
    if (!sources) return S_OK;
    if (!names) return E_POINTER;
    *names = Make<StringArray>();
    // A network that cannot have an index gives success with an empty array, not an error.
    if (!sa::IsSAIndexSupported(*network)) return S_OK;
    for (const NetworkSource& source : *sources) {
      if (!IsEdgeSource(source)) continue;
      std::wstring name;
      sa::CreateSAIndexTable(*network, source, name);
      (*names)->push_back(name);
    }
    return S_OK;
  });
}

HRESULT ServiceAreaIndex::GetIndexTableNames(int32_t network_number, const std::vector<NetworkSource>* sources,
                                             Ref<StringArray>* names) {
  return Guard([&]() -> HRESULT {
    if (!sources) return S_OK;
    if (!names) return E_POINTER;
    *names = Make<StringArray>();
    // Names are derived from the source name and network number alone; no table is opened or made
    // here.
    for (const NetworkSource& source : *sources) {
      if (IsEdgeSource(source)) (*names)->push_back(sa::BuildSAIndexTableName(source.name, network_number));
    }
    return S_OK;
  });
}

HRESULT ServiceAreaIndex::CreateIndexMetadata(NetworkDescription* description, Workspace* workspace,
                                              Ref<PropertySet>* metadata) {
  return Guard([&]() -> HRESULT {
    if (!description || !workspace) return E_INVALIDARG;
    if (!metadata) return E_POINTER;
    *metadata = nullptr;
    *metadata = sa::BuildSAIndexMetadata(*description, *workspace);
    // S_FALSE goes with a null result, which the builder gives for a network type that takes no
    // index.
    return *metadata ? S_OK : S_FALSE;
  });
}

HRESULT ServiceAreaIndex::OpenIndex(NetworkDataset* network, bool* indexed) {
  return Guard([&]() -> HRESULT {
    if (!network) return E_INVALIDARG;
    if (!indexed) return E_POINTER;
    *indexed = false;
    // Starting from an empty record keeps nothing of an earlier opening.
    record_ = sa::SAIndexRecord();
    try {
      *indexed = sa::OpenSAIndex(record_, *network, nullptr, -1.0);
    } catch (const sa::DamagedIndexError& damaged) {
      // The error info names this interface, so that the caller can tell the index's damage from a failure of the
      // store, which may pass.
      return SetError(damaged.Code(), damaged.GetErrorDescription(), IServiceAreaIndex::kIid);
    }
    return S_OK;
  });
}

HRESULT ServiceAreaIndex::UpdateIndex(Geometry* area) {
  return Guard([&]() -> HRESULT {
    if (!area) return S_FALSE;
    if (!record_.network) return E_UNEXPECTED;
    NetworkDataset& network = *record_.network;
    // An index without sources is a quiet S_FALSE here, whereas RebuildIndex answers E_UNEXPECTED
    // for the same record.
    if (record_.sources.empty() || !sa::IsSAIndexSupported(network)) return S_FALSE;
    if (!sa::GetSAIndexState(network).has_metadata || area->IsEmpty()) return S_FALSE;
    const Envelope extent = network.Extent();
    const double extent_area = extent.Width() * extent.Height();
    // A line or point has no area of its own, so the box around it is measured instead.
    const double edited = area->IsArea() ? area->Area() : area->Bounds().Width() * area->Bounds().Height();
    // With an extent of 1000 by 500 the limit is 50,000: an edit of 60,000 rebuilds the whole
    // index, one of 40,000 updates just its surroundings.
    if (edited >= extent_area * kRebuildShareOfExtent) return sa::RebuildSAIndex(record_) ? S_OK : S_FALSE;
    return sa::UpdateSAIndexArea(record_, *area) ? S_OK : S_FALSE;
  });
}

HRESULT ServiceAreaIndex::RebuildIndex() {
  return Guard([&]() -> HRESULT {
    if (record_.sources.empty() || !record_.network) return E_UNEXPECTED;
    if (!sa::IsSAIndexSupported(*record_.network)) return S_FALSE;
    return sa::RebuildSAIndex(record_) ? S_OK : S_FALSE;
  });
}

// Asks for the network's current state and does not read the record's own flag, which a rebuild
// clears.
HRESULT ServiceAreaIndex::get_IsOutOfDate(bool* out_of_date) {
  return Guard([&]() -> HRESULT {
    if (!out_of_date) return E_POINTER;
    if (!record_.network) return E_UNEXPECTED;
    *out_of_date = sa::GetSAIndexState(*record_.network).out_of_date;
    return S_OK;
  });
}

}  // namespace kovu
