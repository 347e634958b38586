/*
 * Declares the COM object whose methods make, open and maintain a service-area index, all working
 * through one record of the opened index. OpenIndex replaces that record, and the update, rebuild
 * and state methods read it, so they come after it.
 */
#pragma once

#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/service_area_index.h"
#include "travexor/solvers/service_area/service_area_index_record.h"

namespace kovu {

/// The object through which a network's service-area index is made, opened and kept up to date. It serves one network,
/// opened once.
class ServiceAreaIndex final : public Implements<Unknown, IServiceAreaIndex> {
 public:
  static constexpr ClassInfo kClass{CLSID_ServiceAreaIndex, L"ServiceAreaIndex"};

  HRESULT CreateIndexTables(NetworkDataset* network, const std::vector<NetworkSource>* sources,
                            Ref<StringArray>* names) override;
  HRESULT GetIndexTableNames(int32_t network_number, const std::vector<NetworkSource>* sources,
                             Ref<StringArray>* names) override;
  HRESULT CreateIndexMetadata(NetworkDescription* description, Workspace* workspace,
                              Ref<PropertySet>* metadata) override;
  HRESULT OpenIndex(NetworkDataset* network, bool* indexed) override;
  HRESULT UpdateIndex(Geometry* area) override;
  HRESULT RebuildIndex() override;
  HRESULT get_IsOutOfDate(bool* out_of_date) override;
  // Reads the flag from the record without checking for a network, so before an opening it gives
  // the record's initial value.
  HRESULT get_AppendsIndexRows(bool* appends) override { return Give(appends, record_.append_rows); }

 private:
  // Holds the network, the indexed sources and the way rows get their IDs; a new OpenIndex call
  // discards its contents first.
  sa::SAIndexRecord record_;
};

}  // namespace kovu
