#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/network/network_types.h"

// The result of a solve, and the traversal result: the junctions, edges and turns that the solution passes.

namespace kovu {

class Cursor;
class DatasetName;
class Fields;
class Geometry;
class PropertySet;
class Row;
class SpatialReference;
class Table;
class TrackCancel;
struct IRZContext;
struct IRZContextHelper;

/// A result holds no reference on its context, which owns it.
struct IRZResult : virtual IUnknown {
  static constexpr Iid<IRZResult> kIid{"{9E92A2AD-551E-4BE0-BF57-AAC552789DAE}"};

  /// Retired in favour of Create: E_NOTIMPL.
  virtual HRESULT Initialize() = 0;
  virtual HRESULT Create(std::wstring_view name, IRZContextHelper* helper, bool use_swap_file) = 0;
  /// Empties the result and takes its network sources from the context anew.
  virtual HRESULT Bind(IRZContextHelper* helper) = 0;
  /// Also marks the result as valid.
  virtual HRESULT AttachContext(IRZContext* context) = 0;
  /// Drops the properties and the rows, but keeps the sources.
  virtual HRESULT Reset() = 0;
  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT get_Context(Ref<IRZContext>* context) = 0;
  /// What the solver's output notes about the solution.
  virtual HRESULT get_Properties(Ref<PropertySet>* properties) = 0;
  virtual HRESULT get_HasValidResult(bool* valid) = 0;
  virtual HRESULT put_HasValidResult(bool valid) = 0;
};

/// Where traversed elements come from: a source of the network, the implicit turns or an analysis class. Once a result
/// has taken the source, only its dataset name can be changed.
struct IRZTraversalResultSource : virtual IUnknown {
  static constexpr Iid<IRZTraversalResultSource> kIid{"{035681EC-2EE1-4835-9086-C8670BB1854F}"};

  virtual HRESULT put_ElementType(ElementType type) = 0;
  virtual HRESULT get_ElementType(ElementType* type) = 0;
  virtual HRESULT put_Name(std::wstring_view name) = 0;
  virtual HRESULT get_Name(std::wstring* name) = 0;
  virtual HRESULT put_IsNetworkSource(bool is_network_source) = 0;
  virtual HRESULT get_IsNetworkSource(bool* is_network_source) = 0;
  /// The source's position in its result, from 1; -1 until it is added to one.
  virtual HRESULT get_SourceID(int32_t* source_id) = 0;
  virtual HRESULT putref_DatasetName(DatasetName* name) = 0;
  virtual HRESULT get_DatasetName(Ref<DatasetName>* name) = 0;
  /// Opens the name.
  virtual HRESULT get_Dataset(Ref<Table>* table) = 0;
};

struct IRZTraversalResultSourceImpl : virtual IUnknown {
  static constexpr Iid<IRZTraversalResultSourceImpl> kIid{"{1A5EA9B0-FA44-44CB-BEC8-2E9B5C006E97}"};

  virtual HRESULT put_SourceID(int32_t source_id) = 0;
};

struct IRZTraversalResult : virtual IUnknown {
  static constexpr Iid<IRZTraversalResult> kIid{"{2D463633-4EE1-4A38-99BF-C62E2F7E3F74}"};

  virtual HRESULT get_SourceCount(int32_t* count) = 0;
  virtual HRESULT get_Source(int32_t index, Ref<IRZTraversalResultSource>* source) = 0;
  /// Both answer S_FALSE with null when there is no such source.
  virtual HRESULT get_SourceByName(std::wstring_view name, Ref<IRZTraversalResultSource>* source) = 0;
  virtual HRESULT get_SourceByID(int32_t source_id, Ref<IRZTraversalResultSource>* source) = 0;
  virtual HRESULT AddSource(IRZTraversalResultSource* source) = 0;
  /// Creates "Junctions", "Edges" and "Turns", each with the given fields, if any, after its own. Works once.
  virtual HRESULT CreateElementClasses(Fields* junction_extra, Fields* edge_extra, Fields* turn_extra,
                                       bool edges_have_m) = 0;
  virtual HRESULT get_SpatialReference(Ref<SpatialReference>* spatial_reference) = 0;
  virtual HRESULT get_ShapesPopulated(bool* populated) = 0;
};

/// A row of one of the three element classes.
struct IRZTraversalResultElement : virtual IUnknown {
  static constexpr Iid<IRZTraversalResultElement> kIid{"{98F08B4A-9310-4691-B5B1-5511AF450EB7}"};

  virtual HRESULT get_OID(int32_t* oid) = 0;
  virtual HRESULT get_ElementType(ElementType* type) = 0;
  virtual HRESULT put_SourceID(int32_t source_id) = 0;
  virtual HRESULT get_SourceID(int32_t* source_id) = 0;
  virtual HRESULT put_SourceOID(int32_t source_oid) = 0;
  virtual HRESULT get_SourceOID(int32_t* source_oid) = 0;
  /// Fractions of the source feature. E_FAIL unless the row is an edge.
  virtual HRESULT put_FromPosition(double position) = 0;
  virtual HRESULT get_FromPosition(double* position) = 0;
  virtual HRESULT put_ToPosition(double position) = 0;
  virtual HRESULT get_ToPosition(double* position) = 0;
};

/// Which neighbours of a traversed element are wanted.
enum class RelatedDirection : int32_t { kForward = 0, kBackward = 1, kBoth = 2 };

struct IRZTraversalResultQuery : virtual IUnknown {
  static constexpr Iid<IRZTraversalResultQuery> kIid{"{07F8EBE3-1378-4261-8284-35C16B8FB707}"};

  /// S_FALSE with null until the classes are created.
  virtual HRESULT get_ElementClass(ElementType type, Ref<Table>* element_class) = 0;
  /// The elements of one type that touch the given one. E_FAIL while the result is being edited.
  virtual HRESULT QueryRelatedElements(IRZTraversalResultElement* element, ElementType wanted,
                                       RelatedDirection direction, bool recycling, Ref<Cursor>* related) = 0;
  virtual HRESULT get_ObjectIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_SourceIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_SourceOIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_FromPositionFieldName(std::wstring* field) = 0;
  virtual HRESULT get_ToPositionFieldName(std::wstring* field) = 0;
  virtual HRESULT get_FromJunctionIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_ToJunctionIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_FromEdgeIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_ToEdgeIDFieldName(std::wstring* field) = 0;
  virtual HRESULT get_EIDFieldName(std::wstring* field) = 0;
};

/// The values of the three kinds of element row. `source_id` names a source of the result, not of the network; -1
/// stands for an ID that is not known. The junction and edge IDs are object IDs of the result's own rows.
struct TraversedJunction {
  int32_t source_id = -1;
  int32_t source_oid = -1;
  int32_t eid = -1;
  Geometry* shape = nullptr;
};

struct TraversedEdge {
  int32_t source_id = -1;
  int32_t source_oid = -1;
  int32_t eid = -1;
  double from_position = 0;
  double to_position = 1;
  int32_t from_junction_id = -1;
  int32_t to_junction_id = -1;
  Geometry* shape = nullptr;
};

struct TraversedTurn {
  int32_t source_id = -1;
  int32_t source_oid = -1;
  int32_t eid = -1;
  int32_t from_edge_id = -1;
  int32_t to_edge_id = -1;
};

/// Fills the element classes. A source whose element type is not that of the row gives E_INVALIDARG.
struct IRZTraversalResultEdit : virtual IUnknown {
  static constexpr Iid<IRZTraversalResultEdit> kIid{"{FB867C22-028A-4795-BEB8-8C646A1A2994}"};

  virtual HRESULT StartEditing() = 0;
  virtual HRESULT StopEditing() = 0;
  /// Gives a shape to the rows of one source, or of all when the name is empty, that have none. `cancel` may be null.
  virtual HRESULT PopulateElementShapes(std::wstring_view source_name, TrackCancel* cancel) = 0;
  virtual HRESULT AddJunction(const TraversedJunction& junction, int32_t* oid) = 0;
  virtual HRESULT AddEdge(const TraversedEdge& edge, int32_t* oid) = 0;
  virtual HRESULT AddTurn(const TraversedTurn& turn, int32_t* oid) = 0;
  /// For a writer that fills further fields and inserts the row itself.
  virtual HRESULT SetJunctionValues(Row* row, const TraversedJunction& junction) = 0;
  virtual HRESULT SetEdgeValues(Row* row, const TraversedEdge& edge) = 0;
  virtual HRESULT SetTurnValues(Row* row, const TraversedTurn& turn) = 0;
};

/// Fields for each of the three element classes; each may be null.
struct TraversalFields {
  Ref<Fields> junctions;
  Ref<Fields> edges;
  Ref<Fields> turns;
};

struct IRZTraversalResultSchemaHelper : virtual IUnknown {
  static constexpr Iid<IRZTraversalResultSchemaHelper> kIid{"{CC3A6616-96B6-4028-B62F-8BE2187B05E3}"};

  /// The fields of the element classes: their own, then the extra ones. `has_z` is that of the context's classes.
  virtual HRESULT BuildFields(IRZContext* context, bool edges_have_m, const TraversalFields& extra,
                              TraversalFields* fields, bool* has_z) = 0;
};

}  // namespace kovu
