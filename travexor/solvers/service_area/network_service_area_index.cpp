/*
 * Reads, builds and updates the service-area index kept with a network. Opening fills a record of
 * the indexed sources and, if the index is usable, the grids; the presence of the grids is then
 * what the other methods take as the sign of an index. Building and updating go through a fresh
 * index object each time, and a rebuild opens the result again so that later reads see it.
 */
#include "travexor/solvers/service_area/network_service_area_index.h"

#include "platform/framework/arrays.h"
#include "platform/framework/text.h"
#include "travexor/solvers/service_area/service_area_index.h"
#include "travexor/solvers/service_area/service_area_index_store.h"

namespace kovu::sa {

NetworkServiceAreaIndex::NetworkServiceAreaIndex(NetworkDataset& network) : network_(&network) { Open(); }

// Clears the old state first, so a failed reopening leaves no grids from before. The grids take
// their origin from the record's area and their two cell sizes from the first source, and stay
// unset where that source has fewer than two.
void NetworkServiceAreaIndex::Open() {
  record_ = SAIndexRecord();
  grids_.reset();
  if (!ReadSAIndexMetadata(*network_) || !OpenSAIndex(record_, *network_, nullptr, -1.0)) return;
  const IndexedSource& first = record_.sources.front();
  if (first.native_sizes.size() < 2) return;
  grids_ = IndexGrids{record_.area.xmin, record_.area.ymin, first.native_sizes[0], first.native_sizes[1]};
}

std::vector<std::wstring> NetworkServiceAreaIndex::TableNames() const {
  const auto index = Make<ServiceAreaIndex>();
  Ref<StringArray> names;
  Check(index->GetIndexTableNames(network_->Id(), &network_->schema().sources, &names));
  return names->Items();
}

void NetworkServiceAreaIndex::Rebuild() {
  if (!IsSAIndexSupported(*network_)) {
    throw HrException(E_FAIL, Format(L"\"{}\" cannot hold a service-area index of \"{}\".",
                                     network_->GetWorkspace()->Path(), network_->schema().name));
  }
  const auto index = Make<ServiceAreaIndex>();
  Ref<StringArray> names;
  Check(index->CreateIndexTables(network_.get(), &network_->schema().sources, &names));
  Ref<PropertySet> metadata;
  Check(index->CreateIndexMetadata(network_->Describe().get(), network_->GetWorkspace().get(), &metadata));
  // The call can succeed and still give no metadata, so its result code alone is not enough.
  if (!metadata) throw HrException(E_FAIL, L"The network's kind cannot hold a service-area index.");
  StoreSAIndexMetadata(*network_, *metadata);
  bool indexed = false;
  Check(index->OpenIndex(network_.get(), &indexed));
  Check(index->RebuildIndex());
  Open();
}

void NetworkServiceAreaIndex::Update(const Envelope& area) {
  if (area.IsEmpty()) return;
  // Without grids there are no rows to bring up to date, so the whole index is built instead.
  if (!grids_) return Rebuild();
  const auto index = Make<ServiceAreaIndex>();
  bool indexed = false;
  Check(index->OpenIndex(network_.get(), &indexed));
  Check(index->UpdateIndex(MakeEnvelope(area, network_->GetSpatialReference()).get()));
}

IndexTable NetworkServiceAreaIndex::Rows(int32_t source_id) const {
  const auto source = std::find_if(record_.sources.begin(), record_.sources.end(),
                                   [&](const IndexedSource& each) { return each.source_id == source_id; });
  // An empty table gets the same flag as a loaded one, so callers can treat both alike. The end
  // test must come before `source` is dereferenced.
  if (!grids_ || source == record_.sources.end() || !source->index_table) return IndexTable(!record_.append_rows);
  return LoadServiceAreaIndex(*source->index_table, !record_.append_rows);
}

}  // namespace kovu::sa
