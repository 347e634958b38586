// Writing the rows of a traversal result.

#include "travexor/base/conversions.h"
#include "travexor/context/traversal/traversal_result.h"

namespace kovu {
namespace {

// Throws inside the caller's Guard, which turns it into the returned E_POINTER.
Row& NotNull(Row* row) {
  if (!row) throw HrException(E_POINTER);
  return *row;
}

}  // namespace

HRESULT RZTraversalResult::StartEditing() {
  // Rows may be written from here on, and an index built before would not know them.
  adjacency_.reset();
  // A writer may have exchanged its own fields since.
  for (const ElementType type : kElementTypes) Of(type).Adopt(Of(type).table, type);
  return Keep(editing_, true);
}

// Dropping the cursors ends the writing; the next AddRow opens a new one for its class. Reset and
// the destructor call this before they touch the tables.
HRESULT RZTraversalResult::StopEditing() {
  for (Elements& elements : elements_) elements.cursor.reset();
  return Keep(editing_, false);
}

// The shared path of AddJunction, AddEdge and AddTurn: fill the cursor's buffer through the
// matching setter, insert it and return the new row's ID.
template <class Values>
HRESULT RZTraversalResult::AddRow(ElementType type, HRESULT (RZTraversalResult::*set)(Row*, const Values&),
                                  const Values& values, int32_t* oid) {
  return Guard([&] {
    // Set before the work starts, so a call that fails leaves -1 in the caller's variable.
    Out(oid) = -1;
    Elements& elements = Of(type);
    if (!elements.table) throw HrException(E_FAIL);
    // Opened by the first row of a type and kept for the following ones, until StopEditing or
    // Adopt drops it.
    if (!elements.cursor) elements.cursor.emplace(*elements.table);
    Check((this->*set)(&elements.cursor->buffer(), values));
    // A query between two additions may have built the index again, so it is dropped for every row
    // and not only in StartEditing.
    adjacency_.reset();
    *oid = GetOIDAsLong(elements.cursor->Insert());
  });
}

HRESULT RZTraversalResult::AddJunction(const TraversedJunction& junction, int32_t* oid) {
  return AddRow(ElementType::kJunction, &RZTraversalResult::SetJunctionValues, junction, oid);
}

HRESULT RZTraversalResult::AddEdge(const TraversedEdge& edge, int32_t* oid) {
  return AddRow(ElementType::kEdge, &RZTraversalResult::SetEdgeValues, edge, oid);
}

HRESULT RZTraversalResult::AddTurn(const TraversedTurn& turn, int32_t* oid) {
  return AddRow(ElementType::kTurn, &RZTraversalResult::SetTurnValues, turn, oid);
}

// Writes the three fields that all element types share and returns the positions, so that edges
// and turns can go on with their own fields.
template <class Target, class Values>
const RZTraversalResult::Elements& RZTraversalResult::SetIdentifiers(ElementType type, Target& row,
                                                                     const Values& values) {
  const Elements& elements = Of(type);
  if (!elements.table) throw HrException(E_FAIL);
  // -1 marks an element without a source and passes unchecked. Any other ID must be that of a
  // source of the same type: an edge that names a junction source gives E_INVALIDARG. The test
  // comes before the first Set, so a refused element leaves the row unchanged.
  if (values.source_id != -1) {
    const RZTraversalResultSource* source = FindSource(values.source_id);
    if (!source || source->Describe().type != type) throw HrException(E_INVALIDARG);
  }
  row.Set(elements.source_id, values.source_id);
  row.Set(elements.source_oid, values.source_oid);
  row.Set(elements.eid, values.eid);
  return elements;
}

template <class Target>
void RZTraversalResult::PutJunctionValues(Target& row, const TraversedJunction& junction) {
  SetIdentifiers(ElementType::kJunction, row, junction);
  row.SetShape(junction.shape);
}

template <class Target>
void RZTraversalResult::PutEdgeValues(Target& row, const TraversedEdge& edge) {
  const Elements& fields = SetIdentifiers(ElementType::kEdge, row, edge);
  row.Set(fields.from_position, edge.from_position);
  row.Set(fields.to_position, edge.to_position);
  // These are row IDs in the junction class, so a writer needs the IDs of both end junctions
  // before it adds the edge.
  row.Set(fields.from_row, edge.from_junction_id);
  row.Set(fields.to_row, edge.to_junction_id);
  row.SetShape(edge.shape);
}

// Writes no shape, although the turn class has a shape field.
template <class Target>
void RZTraversalResult::PutTurnValues(Target& row, const TraversedTurn& turn) {
  const Elements& fields = SetIdentifiers(ElementType::kTurn, row, turn);
  // For turns, Adopt pointed from_row and to_row at the edge ID fields, so these are row IDs in
  // the edge class.
  row.Set(fields.from_row, turn.from_edge_id);
  row.Set(fields.to_row, turn.to_edge_id);
}

HRESULT RZTraversalResult::SetJunctionValues(Row* row, const TraversedJunction& junction) {
  return Guard([&] { PutJunctionValues(NotNull(row), junction); });
}

HRESULT RZTraversalResult::SetEdgeValues(Row* row, const TraversedEdge& edge) {
  return Guard([&] { PutEdgeValues(NotNull(row), edge); });
}

HRESULT RZTraversalResult::SetTurnValues(Row* row, const TraversedTurn& turn) {
  return Guard([&] { PutTurnValues(NotNull(row), turn); });
}

void RZTraversalResult::SetJunctionCells(memory::RowCells& row, const TraversedJunction& junction) {
  PutJunctionValues(row, junction);
}

// Unlike AddRow, this leaves adjacency_ alone, so the drop in StartEditing has to come before rows
// are written this way.
void RZTraversalResult::SetEdgeCells(memory::RowCells& row, const TraversedEdge& edge) { PutEdgeValues(row, edge); }

void RZTraversalResult::SetTurnCells(memory::RowCells& row, const TraversedTurn& turn) { PutTurnValues(row, turn); }

}  // namespace kovu
