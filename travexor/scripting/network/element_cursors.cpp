/*
 * Reads the edges, junctions or turns of a network dataset one row at a time. Open checks the
 * query, works out the column of each field, applies the travel mode and remembers the network's
 * current values; NextRow depends on all of this and so must come after it. Each NextRow call
 * takes the next element from a list of IDs, an area filter or a run through all IDs, then fills
 * the row from it. The three cursor classes differ in their element type and field table, and
 * share everything else.
 */
#include "travexor/scripting/network/element_cursors.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "travexor/scripting/network/messages.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

using F = NetworkElementField;

// The names a query may ask for, and the order in which get_Fields lists them. Positions,
// direction and end junctions exist for edges alone.
constexpr ElementFieldName kEdgeFields[] = {
    {L"EID", F::kEid},
    {L"SOURCEID", F::kSourceId},
    {L"SOURCEOID", F::kSourceOid},
    {L"FROMPOSITION", F::kFromPosition},
    {L"TOPOSITION", F::kToPosition},
    {L"DIRECTION", F::kDirection},
    {L"FROMJUNCTION", F::kFromJunction},
    {L"TOJUNCTION", F::kToJunction},
    {L"ISRESTRICTED", F::kIsRestricted},
    {L"COST", F::kCost},
    {L"TIME", F::kTime},
    {L"DISTANCE", F::kDistance},
};
constexpr ElementFieldName kJunctionFields[] = {
    {L"EID", F::kEid},
    {L"SOURCEID", F::kSourceId},
    {L"SOURCEOID", F::kSourceOid},
    {L"ISRESTRICTED", F::kIsRestricted},
    {L"COST", F::kCost},
    {L"TIME", F::kTime},
    {L"DISTANCE", F::kDistance},
};
constexpr ElementFieldName kTurnFields[] = {
    {L"EID", F::kEid},           {L"SOURCEID", F::kSourceId},         {L"SOURCEOID", F::kSourceOid},
    {L"EDGEEIDS", F::kEdgeEids}, {L"ISRESTRICTED", F::kIsRestricted}, {L"COST", F::kCost},
    {L"TIME", F::kTime},         {L"DISTANCE", F::kDistance},
};

/// Edge e is 2e - 1 along its feature and 2e against it.
int64_t DirectedEdgeId(const Edge& edge) { return edge.IsAlong() ? 2 * edge.Id() - 1 : 2 * edge.Id(); }

// NaN compares unequal to zero, so without the second test a missing value would count as true.
bool IsTrue(double value) { return value != 0 && !std::isnan(value); }

}  // namespace

GPRZNetworkDatasetEdgeCursor::GPRZNetworkDatasetEdgeCursor() : NetworkElementCursor(ElementType::kEdge, kEdgeFields) {}
GPRZNetworkDatasetJunctionCursor::GPRZNetworkDatasetJunctionCursor()
    : NetworkElementCursor(ElementType::kJunction, kJunctionFields) {}
GPRZNetworkDatasetTurnCursor::GPRZNetworkDatasetTurnCursor() : NetworkElementCursor(ElementType::kTurn, kTurnFields) {}

// Throws at the first problem, and the members set up to then stay set. The order matters:
// parameter values are reset before the travel mode's are applied, and the evaluators are checked
// last, when the attribute IDs are known.
void NetworkElementCursor::Open(Ref<NetworkDataset> network, const NetworkElementQuery& query,
                                const UnsupportedEvaluators& unsupported) {
  if (!network) throw HrException(E_INVALIDARG);
  if (query.eids && query.area_of_interest) throw HrException(E_FAIL, Message::EidsAndAreaOfInterest);

  // The array is indexed by field and holds the field's column, with -1 for a field that was not
  // asked for.
  positions_.fill(-1);
  if (query.field_names) {
    const std::vector<std::wstring>& names = *query.field_names;
    for (size_t i = 0; i < names.size(); ++i) {
      // An exact comparison: "eid" is refused where "EID" is found.
      const auto known = std::ranges::find(fields_, names[i], &ElementFieldName::name);
      if (known == fields_.end()) throw HrException(E_FAIL, Message::InvalidPropertyName(names[i]));
      int32_t& position = positions_[static_cast<size_t>(known->field)];
      // A repeated name keeps its first column, yet still counts as one. For EID, COST, EID the
      // positions are 0 and 1 and field_count_ is 3.
      if (position < 0) position = static_cast<int32_t>(i);
    }
    field_count_ = static_cast<int32_t>(names.size());
  }
  // An edge cursor starts from the network's own parameter values; the others read what was set before.
  if (type_ == ElementType::kEdge) network->SetParameterValues({}, LiveTrafficForReaders());
  // The order of the names is the order of attribute_values in a row, and a name given twice gives
  // its value twice.
  for (const std::wstring& name : query.attribute_names) attribute_ids_.push_back(network->schema().Attribute(name).id);

  eids_ = query.eids;
  if (type_ != ElementType::kTurn) time_ = query.time;
  if (!eids_ && query.area_of_interest) {
    area_filter_ = std::make_unique<RZSpatialNetworkElementFilter>(network, type_, query.area_of_interest);
  }

  // Restriction, cost, time and distance have no meaning without a travel mode, which names the
  // attributes behind them.
  if (!query.travel_mode && WantsTravelModeValues()) throw HrException(E_FAIL, Message::CostFieldsNeedTravelMode);
  if (query.travel_mode) {
    try {
      // Done even if no travel mode field is wanted, because the attributes asked for by name are
      // read from the same network. It must follow the reset above, which would otherwise drop
      // these values.
      ApplyTravelModeParameterValues(query.travel_mode->settings(), *network);
    } catch (const HrException& refused) {
      // Keeps the description but replaces the error code with E_FAIL.
      throw HrException(E_FAIL, refused.GetErrorDescription());
    }
    if (WantsTravelModeValues()) travel_mode_ = ResolveTravelModeAttributes(query.travel_mode->settings(), *network);
  }
  // Must precede the move, which empties `network`. Holding these values also keeps their address
  // from being reused, so the pointer comparison in NextRow is a sound test for a newer build.
  build_ = network->SharedValues();
  network_ = std::move(network);
  CheckEvaluators(unsupported);
}

bool NetworkElementCursor::WantsTravelModeValues() const {
  return Wants(F::kIsRestricted) || Wants(F::kCost) || Wants(F::kTime) || Wants(F::kDistance);
}

// Looks for attributes that the cursor would have to evaluate but cannot, so that Open fails and
// not some later row. Impedance, time and distance are checked together even if just one is
// wanted; restrictions count only when ISRESTRICTED is.
void NetworkElementCursor::CheckEvaluators(const UnsupportedEvaluators& unsupported) const {
  const auto check = [&](int32_t id, const ResourceString& message) {
    if (const auto found = unsupported.find(id); found != unsupported.end()) {
      throw HrException(E_FAIL, message(found->second));
    }
  };
  for (const int32_t id : {travel_mode_.impedance_id, travel_mode_.time_id, travel_mode_.distance_id}) {
    check(id, Message::UnsupportedEvaluatorUsed);
  }
  if (Wants(F::kIsRestricted)) {
    for (const int32_t id : travel_mode_.prohibiting_restrictions) check(id, Message::UnsupportedEvaluatorUsed);
  }
  for (const int32_t id : attribute_ids_) check(id, Message::AttributeHasUnsupportedEvaluator);
}

HRESULT NetworkElementCursor::get_Fields(std::vector<NetworkElementField>* fields) {
  return Guard([&] {
    Out(fields).clear();
    for (const ElementFieldName& field : fields_) fields->push_back(field.field);
  });
}

HRESULT NetworkElementCursor::GetFieldPositions(std::vector<int32_t>* positions, int32_t* field_count,
                                                int32_t* attribute_count) {
  return Guard([&] {
    // Indexed by NetworkElementField, not by column: each value is the column where that field
    // belongs, or -1.
    Out(positions).assign(positions_.begin(), positions_.end());
    Out(field_count) = field_count_;
    Out(attribute_count) = static_cast<int32_t>(attribute_ids_.size());
  });
}

std::optional<ElementId> NetworkElementCursor::NextElementId() {
  if (area_filter_) return area_filter_->Next();
  // IDs run up to and including the element count. At the end next_id_ stays put, so further calls
  // also find nothing.
  if (next_id_ > network_->ElementCount(type_)) return std::nullopt;
  return next_id_++;
}

// Outside an ID list, each edge gives two rows, along and then against: edge 3 comes as 5 and then
// 6. along_edge_ carries the edge from the first of these calls to the second.
bool NetworkElementCursor::NextEdge(NetworkElementRow& row, Edge& edge) {
  if (eids_) {
    if (next_eid_ == eids_->size()) return false;
    const int64_t directed = (*eids_)[next_eid_];
    // Tested against 0 and not 1, because the remainder of a negative odd number is -1. ID 7 is
    // edge 4 along its feature, and 8 is edge 4 against it.
    const bool along = directed % 2 != 0;
    try {
      // Not (directed + 1) / 2, which overflows for the largest ID a caller can pass; directed / 2 + 1 would take
      // -1 for edge 1.
      edge = network_->EdgeById(along ? (directed - 1) / 2 + 1 : directed / 2,
                                along ? EdgeDirection::kAlong : EdgeDirection::kAgainst);
    } catch (const HrException&) {
      // The index stays, so that every later call fails the same way.
      throw HrException(E_FAIL, Message::InvalidEid(directed));
    }
    ++next_eid_;
  } else if (along_edge_) {
    edge = along_edge_.Opposite();
    // Cleared so that the next call moves on to another edge.
    along_edge_ = {};
  } else {
    const std::optional<ElementId> id = NextElementId();
    if (!id) return false;
    edge = along_edge_ = network_->EdgeById(*id, EdgeDirection::kAlong);
  }
  row.eid = DirectedEdgeId(edge);
  return true;
}

void NetworkElementCursor::FillEdge(const Edge& edge, NetworkElementRow& row) const {
  row.source_id = edge.SourceId();
  row.source_oid = edge.ObjectId();
  row.from_position = edge.FromPosition();
  row.to_position = edge.ToPosition();
  row.direction = edge.IsAlong();
  row.from_junction = edge.FromJunction().Id();
  row.to_junction = edge.ToJunction().Id();
}

void NetworkElementCursor::FillTurn(const Turn& turn, NetworkElementRow& row) const {
  row.source_id = turn.SourceId();
  row.source_oid = turn.ObjectId();
  // The caller may pass the same row again, so the list is emptied even when EDGEEIDS is not
  // wanted.
  row.edge_eids.clear();
  if (Wants(F::kEdgeEids)) {
    for (int32_t i = 0; i < turn.EdgeCount(); ++i) row.edge_eids.push_back(DirectedEdgeId(turn.EdgeAt(i)));
  }
}

// Only edges are evaluated at a time. edge_time_ belongs to the current edge, so NextRow sets it
// before it calls FillValues.
template <class Element>
double NetworkElementCursor::ValueOn(const Element& element, int32_t attribute_id) const {
  const AttributeValues& values = network_->values();
  if constexpr (std::is_same_v<Element, Edge>) {
    return values.Value(element, attribute_id, edge_time_);
  } else {
    return values.Value(element, attribute_id);
  }
}

template <class Element>
void NetworkElementCursor::FillValues(const Element& element, NetworkElementRow& row) const {
  const AttributeValues& values = network_->values();
  // An ID below 0 stands for an attribute that the travel mode lacks, and gives an empty value.
  const auto value_of = [&](int32_t id) { return id < 0 ? Variant() : values.ToVariant(id, ValueOn(element, id)); };
  if (Wants(F::kCost)) row.cost = value_of(travel_mode_.impedance_id);
  if (Wants(F::kTime)) row.time = value_of(travel_mode_.time_id);
  if (Wants(F::kDistance)) row.distance = value_of(travel_mode_.distance_id);
  if (Wants(F::kIsRestricted)) {
    // One prohibiting restriction that holds is enough; with none in the list the element is not
    // restricted.
    row.is_restricted = std::ranges::any_of(travel_mode_.prohibiting_restrictions,
                                            [&](int32_t id) { return IsTrue(ValueOn(element, id)); });
  }
  row.attribute_values.clear();
  for (const int32_t id : attribute_ids_) row.attribute_values.push_back(values.ToVariant(id, ValueOn(element, id)));
}

// Returns S_OK with a filled row and S_FALSE when no elements are left.
HRESULT NetworkElementCursor::NextRow(NetworkElementRow* row) {
  return Guard([&]() -> HRESULT {
    NetworkElementRow& out = Out(row);
    // Emptied first, as the row may still hold the previous element's values and FillValues writes
    // just the wanted ones.
    out.cost = out.time = out.distance = Variant();
    // Element IDs and attribute values belong to one build of the network, so a cursor does not
    // continue across a rebuild. The check comes before the cursor moves.
    if (&network_->values() != build_.get()) throw HrException(E_FAIL, Message::NetworkBuiltSinceCursorOpened);
    switch (type_) {
      case ElementType::kEdge: {
        Edge edge;
        if (!NextEdge(out, edge)) return S_FALSE;
        FillEdge(edge, out);
        // Zone 0 also serves for a query without a time, so time_ is read below only when it is
        // set.
        const int32_t zone = time_ ? network_->values().TimeZoneOf(edge) : 0;
        // An element without a time zone is evaluated without time.
        edge_time_ = zone != 0
                         ? When{network_->values().UtcToLocal(zone, time_->days), TimeDirection::kForward, time_->days}
                         : When{};
        FillValues(edge, out);
        break;
      }
      case ElementType::kJunction: {
        Junction junction;
        if (!NextElement(out, junction)) return S_FALSE;
        out.source_id = junction.SourceId();
        out.source_oid = junction.ObjectId();
        FillValues(junction, out);
        break;
      }
      case ElementType::kTurn: {
        Turn turn;
        if (!NextElement(out, turn)) return S_FALSE;
        FillTurn(turn, out);
        FillValues(turn, out);
        break;
      }
    }
    return S_OK;
  });
}

// The junction and turn counterpart of NextEdge. IDs in a list are the elements' own here, not
// doubled for direction as for edges.
template <class Element>
bool NetworkElementCursor::NextElement(NetworkElementRow& row, Element& element) {
  std::optional<ElementId> id;
  if (eids_) {
    if (next_eid_ == eids_->size()) return false;
    id = (*eids_)[next_eid_];
  } else {
    id = NextElementId();
    if (!id) return false;
  }
  try {
    if constexpr (std::is_same_v<Element, Junction>) {
      element = network_->JunctionById(*id);
    } else {
      element = network_->TurnById(*id);
    }
  } catch (const HrException&) {
    // Without a list the ID did not come from the caller, so the original error is passed on and
    // not reported as an invalid ID.
    if (!eids_) throw;
    throw HrException(E_FAIL, Message::InvalidEid(*id));
  }
  // Advanced only once the element was found, so a bad ID in the list fails again on the next call
  // and is not skipped.
  if (eids_) ++next_eid_;
  row.eid = *id;
  return true;
}

}  // namespace kovu
