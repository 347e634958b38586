#pragma once

#include <map>
#include <string>

#include "platform/network/network_dataset.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/network_dataset.h"
#include "travexor/scripting/network/element_cursors.h"

namespace kovu {

/// The properties of a network's description that hold its custom settings and its service settings, as JSON.
inline constexpr std::wstring_view kCustomSettingsProperty = L"CustomSettingsJSON";
inline constexpr std::wstring_view kServiceSettingsProperty = L"ServiceJSON";

/// A network dataset as scripts see it: its state and counts, the paths of its sources, cursors over its elements and
/// its export as CSV files. It holds the network it was given, whose parameter values its cursors set.
class GPRZNetworkDataset final : public Implements<Unknown, IGPRZNetworkDataset> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZNetworkDataset, L"GPRZNetworkDataset"};

  HRESULT Initialize(IUnknown* network_dataset) override;
  HRESULT get_NetworkDataset(Ref<IUnknown>* network_dataset) override;

  HRESULT get_StatusFlag(bool* built) override;
  HRESULT get_BuildTime(OleDate* time) override;
  HRESULT get_EdgeCount(int64_t* count) override { return Count(ElementType::kEdge, count); }
  HRESULT get_JunctionCount(int64_t* count) override { return Count(ElementType::kJunction, count); }
  HRESULT get_TurnCount(int64_t* count) override { return Count(ElementType::kTurn, count); }
  HRESULT get_DatasetNames(std::vector<std::wstring>* names) override;
  HRESULT get_SourceCatalogPath(int32_t source_id, Ref<IGPRZCatalogPath>* path) override;

  HRESULT CreateEdgeCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) override {
    return CreateCursor<GPRZNetworkDatasetEdgeCursor>(query, cursor);
  }
  HRESULT CreateJunctionCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) override {
    return CreateCursor<GPRZNetworkDatasetJunctionCursor>(query, cursor);
  }
  HRESULT CreateTurnCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) override {
    return CreateCursor<GPRZNetworkDatasetTurnCursor>(query, cursor);
  }

  HRESULT UpdateNetworkDefinition(std::wstring_view catalog_path, const std::optional<std::wstring>& custom_evaluators,
                                  const std::optional<std::wstring>& custom_directions, bool rebuild,
                                  const std::optional<std::wstring>& service_id) override;
  HRESULT ExportCSVFiles(std::wstring_view folder, OleDate time, TravelMode* travel_mode) override;

 private:
  /// The network as it is now, which another program may have built again or redefined since the last call. Throws
  /// E_UNEXPECTED before Initialize.
  NetworkDataset& Network();
  void NoteUnsupportedEvaluators();
  HRESULT Count(ElementType type, int64_t* count);

  template <class Cursor>
  HRESULT CreateCursor(const NetworkElementQuery& query, Ref<IGPRZNetworkElementCursor>* cursor) {
    return Guard([&] {
      auto created = Make<Cursor>();
      created->Open(&Network(), query, unsupported_evaluators_);
      Out(cursor) = std::move(created);
    });
  }

  Ref<NetworkDataset> network_;
  std::map<int32_t, std::wstring> source_paths_;
  UnsupportedEvaluators unsupported_evaluators_;
};

}  // namespace kovu
