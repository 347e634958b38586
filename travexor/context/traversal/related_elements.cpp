// Which elements of a traversal result touch each other.

#include "travexor/context/traversal/traversal_result.h"

namespace kovu {
namespace {

bool LooksForward(RelatedDirection direction) {
  return direction == RelatedDirection::kForward || direction == RelatedDirection::kBoth;
}

bool LooksBackward(RelatedDirection direction) {
  return direction == RelatedDirection::kBackward || direction == RelatedDirection::kBoth;
}

/// Appends the edges at a junction, or the junctions at their other ends.
void Collect(const JunctionEdgeIndex& index, int32_t junction, ElementType wanted, std::vector<int64_t>& ids) {
  // An edge 7 from junction 3 to 5 is found at 3 among the leaving edges and gives 7 or, when
  // junctions are wanted, 5. A far end of -1 is passed on, and repeated IDs are kept.
  for (const JunctionEdgeIndex::Entry& entry : index.EdgesAt(junction)) {
    ids.push_back(wanted == ElementType::kEdge ? entry.edge : entry.far_junction);
  }
}

}  // namespace

HRESULT RZTraversalResult::QueryRelatedElements(IRZTraversalResultElement* element, ElementType wanted,
                                                RelatedDirection direction, bool /*recycling*/, Ref<Cursor>* related) {
  if (!element || !related) return E_POINTER;
  related->reset();
  if (!HasClasses() || editing_ || !ElementClass(wanted)) return E_FAIL;
  return Guard([&] {
    const ElementType type = Get(element, &IRZTraversalResultElement::get_ElementType);
    if (type == ElementType::kTurn && wanted == ElementType::kTurn) throw HrException(E_INVALIDARG);
    const auto row = Require<Row>(element);
    std::vector<int64_t> ids;
    // Asking for the turns of an edge or junction, or for the junctions or edges of a turn,
    // succeeds with no IDs.
    if (type != ElementType::kTurn && wanted != ElementType::kTurn) {
      ids = type == ElementType::kEdge ? RelatedToEdge(*row, wanted, direction)
                                       : RelatedToJunction(row->Id32(), wanted, direction);
    }
    // An edge without a junction at one end contributes -1, which is no row.
    std::erase(ids, -1);
    *related = ElementClass(wanted)->GetRows(std::move(ids));
  });
}

std::vector<int64_t> RZTraversalResult::RelatedToJunction(int32_t junction, ElementType wanted,
                                                          RelatedDirection direction) {
  std::vector<int64_t> ids;
  if (LooksForward(direction)) Collect(IndexedEdges().leaving, junction, wanted, ids);
  if (LooksBackward(direction)) Collect(IndexedEdges().arriving, junction, wanted, ids);
  return ids;
}

// Forward leads through the edge's to junction to the edges leaving it, backward through its from
// junction to the edges arriving there. With edge 4 from 1 to 2 and edge 9 from 2 to 3, forward
// from 4 gives edge 9, or junction 2 when junctions are wanted.
std::vector<int64_t> RZTraversalResult::RelatedToEdge(const Row& edge, ElementType wanted, RelatedDirection direction) {
  std::vector<int64_t> ids;
  const auto look_beyond = [&](int junction_field, JunctionEdgeIndex Adjacency::*onward) {
    const int32_t junction = edge.Int(junction_field, -1);
    if (wanted == ElementType::kJunction) return ids.push_back(junction);
    // The index holds no entries for junction -1, so an edge without a junction here does not find
    // the other edges that lack one.
    Collect(IndexedEdges().*onward, junction, wanted, ids);
  };
  if (LooksForward(direction)) look_beyond(Of(ElementType::kEdge).to_row, &Adjacency::leaving);
  if (LooksBackward(direction)) look_beyond(Of(ElementType::kEdge).from_row, &Adjacency::arriving);
  return ids;
}

// The first call reads all edges once and later calls reuse the result, so a change to the edges'
// junctions shows only after adjacency_ has been reset.
const RZTraversalResult::Adjacency& RZTraversalResult::IndexedEdges() {
  if (adjacency_) return *adjacency_;
  const Elements& edges = Of(ElementType::kEdge);
  std::vector<JunctionEdgeIndex::Entry> leaving;
  std::vector<JunctionEdgeIndex::Entry> arriving;
  for (const Row& edge : edges.table->Search({.fields = Format(L"{},{}", kFromJunctionIDField, kToJunctionIDField)})) {
    const int32_t from = edge.Int(edges.from_row, -1);
    const int32_t to = edge.Int(edges.to_row, -1);
    // Each edge enters both indexes, with its ends swapped, so either direction is a single
    // lookup.
    leaving.push_back({from, edge.Id32(), to});
    arriving.push_back({to, edge.Id32(), from});
  }
  adjacency_ = {JunctionEdgeIndex(std::move(leaving)), JunctionEdgeIndex(std::move(arriving))};
  return *adjacency_;
}

}  // namespace kovu
