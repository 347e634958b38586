#pragma once

#include <cstdint>
#include <vector>

#include "platform/com/ref.h"

namespace kovu {

class Geometry;
class NetworkDataset;
class NetworkDescription;
class PropertySet;
class StringArray;
class Workspace;
struct NetworkSource;

/// The service-area index of a network dataset: for each edge source a table of the grid cells that its features pass
/// through, at 25 and at 5 metres, and the metadata that places the grid. Open it before updating, rebuilding or
/// asking whether it is out of date; names, tables and metadata need no opening. S_FALSE says that nothing was done.
struct IServiceAreaIndex : virtual IUnknown {
  static constexpr Iid<IServiceAreaIndex> kIid{"{EEEFF413-FDD9-4755-908E-82F27B6CF0EE}"};

  /// Creates the index table of each edge source among `sources` that has none, and gives the names of all of them.
  /// A network whose workspace cannot hold an index gets no tables and an empty list; null sources give no list.
  virtual HRESULT CreateIndexTables(NetworkDataset* network, const std::vector<NetworkSource>* sources,
                                    Ref<StringArray>* names) = 0;
  /// The names of the index tables of the edge sources among `sources`, for the network of that number. Null sources
  /// leave `names` as it is.
  virtual HRESULT GetIndexTableNames(int32_t network_number, const std::vector<NetworkSource>* sources,
                                     Ref<StringArray>* names) = 0;
  /// The metadata of a new index, which the caller keeps with the network. S_FALSE and null for a kind of network
  /// that cannot hold one.
  virtual HRESULT CreateIndexMetadata(NetworkDescription* description, Workspace* workspace,
                                      Ref<PropertySet>* metadata) = 0;
  /// Reads the network's index; `indexed` says whether it has one. An index whose tables are there but whose metadata
  /// is missing, lacks a value or places no grid on which the data has cells fails with error info that names this
  /// interface: no update can mend it, and it can only be made anew. Failures of the store pass as they are.
  virtual HRESULT OpenIndex(NetworkDataset* network, bool* indexed) = 0;
  /// Brings the rows near an edited area up to date, or all of them when the area reaches a tenth of the network's.
  virtual HRESULT UpdateIndex(Geometry* area) = 0;
  virtual HRESULT RebuildIndex() = 0;
  /// Whether the network has edits that its build has not taken in.
  virtual HRESULT get_IsOutOfDate(bool* out_of_date) = 0;
  /// Whether rows are appended rather than written under their feature's object ID; an update then belongs after the
  /// build's commit.
  virtual HRESULT get_AppendsIndexRows(bool* appends) = 0;
};

}  // namespace kovu
