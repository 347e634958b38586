#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/network/attribute_values.h"
#include "platform/network/network_dataset.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/scripting/network_dataset.h"
#include "travexor/scripting/network/spatial_element_filter.h"
#include "travexor/scripting/network/travel_mode_access.h"

namespace kovu {

/// The attributes of a network whose evaluators the cursors cannot run, by ID.
using UnsupportedEvaluators = std::map<int32_t, std::wstring>;

/// The fixed field of a name, as scripts write it (in capitals, exactly).
struct ElementFieldName {
  std::wstring_view name;
  NetworkElementField field;
};

/// Reads the elements of one kind, with the values of the attributes named and those of a travel mode. It reads the
/// network it was given, whose parameter values the travel mode sets and leaves set.
class NetworkElementCursor : public Implements<Unknown, IGPRZNetworkElementCursor> {
 public:
  /// Throws what is wrong with the query, with a message where the script can mend it.
  void Open(Ref<NetworkDataset> network, const NetworkElementQuery& query, const UnsupportedEvaluators& unsupported);

  HRESULT get_Fields(std::vector<NetworkElementField>* fields) override;
  HRESULT GetFieldPositions(std::vector<int32_t>* positions, int32_t* field_count, int32_t* attribute_count) override;
  HRESULT NextRow(NetworkElementRow* row) override;

 protected:
  NetworkElementCursor(ElementType type, std::span<const ElementFieldName> fields) : type_(type), fields_(fields) {}

 private:
  bool Wants(NetworkElementField field) const { return positions_[static_cast<size_t>(field)] >= 0; }
  bool WantsTravelModeValues() const;
  void CheckEvaluators(const UnsupportedEvaluators& unsupported) const;
  /// The next element's ID from the list, the area or the whole network; nothing at the end.
  std::optional<ElementId> NextElementId();
  bool NextEdge(NetworkElementRow& row, Edge& edge);
  /// A junction or turn; false at the end.
  template <class Element>
  bool NextElement(NetworkElementRow& row, Element& element);
  void FillEdge(const Edge& edge, NetworkElementRow& row) const;
  void FillTurn(const Turn& turn, NetworkElementRow& row) const;
  /// The value of an attribute on the element that is being read.
  template <class Element>
  double ValueOn(const Element& element, int32_t attribute_id) const;
  template <class Element>
  void FillValues(const Element& element, NetworkElementRow& row) const;

  const ElementType type_;
  const std::span<const ElementFieldName> fields_;
  Ref<NetworkDataset> network_;
  /// The values that the cursor was opened on, so that the along edge stays readable. A build after them gives elements
  /// of other IDs, and a definition changed after them other parameter values and evaluators.
  std::shared_ptr<const AttributeValues> build_;
  std::array<int32_t, kNetworkElementFieldCount> positions_{};
  int32_t field_count_ = 0;
  std::vector<int32_t> attribute_ids_;
  TravelModeAttributes travel_mode_;
  std::optional<OleDate> time_;

  std::optional<std::vector<int64_t>> eids_;
  size_t next_eid_ = 0;
  std::unique_ptr<RZSpatialNetworkElementFilter> area_filter_;
  ElementId next_id_ = 1;
  Edge along_edge_;  ///< The edge whose other direction is the next row, in a walk by element.
  When edge_time_;   ///< The time of the edge being read, in its own zone and in UTC; none when not given.
};

class GPRZNetworkDatasetEdgeCursor final : public NetworkElementCursor {
 public:
  static constexpr ClassInfo kClass{{}, L"GPRZNetworkDatasetEdgeCursor"};
  GPRZNetworkDatasetEdgeCursor();
};

class GPRZNetworkDatasetJunctionCursor final : public NetworkElementCursor {
 public:
  static constexpr ClassInfo kClass{{}, L"GPRZNetworkDatasetJunctionCursor"};
  GPRZNetworkDatasetJunctionCursor();
};

class GPRZNetworkDatasetTurnCursor final : public NetworkElementCursor {
 public:
  static constexpr ClassInfo kClass{{}, L"GPRZNetworkDatasetTurnCursor"};
  GPRZNetworkDatasetTurnCursor();
};

}  // namespace kovu
