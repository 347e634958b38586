#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "platform/framework/property_set.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/memory/packed_row.h"
#include "travexor/context/analysis_class.h"
#include "travexor/context/traversal/junction_edge_index.h"
#include "travexor/context/traversal/traversal_source.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/context.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu {

/// The junctions, edges and turns that a solution passes, as three feature classes in a workspace of their own, and the
/// sources that they come from. A source's ID is its place in the list, from 1.
///
/// Its context owns it, and it does not keep that alive. Saving keeps the sources and the classes, but not their rows.
class RZTraversalResult final : public Implements<Unknown, IRZTraversalResult, IRZResult, IRZTraversalResultQuery,
                                                  IRZTraversalResultEdit, IPersistStream, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZTraversalResult, L"RZTraversalResult"};

  ~RZTraversalResult() override;

  /// Each is null when there is none.
  Table* ElementClass(ElementType type) const;
  RZTraversalResultSource* FindSource(std::wstring_view name) const;
  /// One source for each of the bound network's, and one for the implicit turns.
  void AddNetworkSources();
  /// The features whose shapes PopulateElementShapes gives the rows of a source; null where it gives them none.
  Ref<Table> FeaturesGivingShapes(ElementType type, int32_t source_id) const;

  HRESULT Initialize() override;
  HRESULT Create(std::wstring_view name, IRZContextHelper* helper, bool use_swap_file) override;
  HRESULT Bind(IRZContextHelper* helper) override;
  HRESULT AttachContext(IRZContext* context) override;
  HRESULT Reset() override;
  HRESULT get_Name(std::wstring* name) override { return Give(name, name_); }
  HRESULT get_Context(Ref<IRZContext>* context) override { return Give(context, Context()); }
  HRESULT get_Properties(Ref<PropertySet>* properties) override { return Give(properties, properties_); }
  HRESULT get_HasValidResult(bool* valid) override { return Give(valid, has_valid_result_); }
  HRESULT put_HasValidResult(bool valid) override { return Keep(has_valid_result_, valid); }

  HRESULT get_SourceCount(int32_t* count) override { return Give(count, sources_.size()); }
  HRESULT get_Source(int32_t index, Ref<IRZTraversalResultSource>* source) override;
  HRESULT get_SourceByName(std::wstring_view name, Ref<IRZTraversalResultSource>* source) override;
  HRESULT get_SourceByID(int32_t source_id, Ref<IRZTraversalResultSource>* source) override;
  HRESULT AddSource(IRZTraversalResultSource* source) override;
  HRESULT CreateElementClasses(Fields* junction_extra, Fields* edge_extra, Fields* turn_extra,
                               bool edges_have_m) override;
  HRESULT get_SpatialReference(Ref<SpatialReference>* spatial_reference) override;
  HRESULT get_ShapesPopulated(bool* populated) override { return Give(populated, shapes_populated_); }

  HRESULT get_ElementClass(ElementType type, Ref<Table>* element_class) override;
  HRESULT QueryRelatedElements(IRZTraversalResultElement* element, ElementType wanted, RelatedDirection direction,
                               bool recycling, Ref<Cursor>* related) override;
  HRESULT get_ObjectIDFieldName(std::wstring* field) override { return Give(field, kObjectIDField); }
  HRESULT get_SourceIDFieldName(std::wstring* field) override { return Give(field, kSourceIDField); }
  HRESULT get_SourceOIDFieldName(std::wstring* field) override { return Give(field, kSourceOIDField); }
  HRESULT get_FromPositionFieldName(std::wstring* field) override { return Give(field, kFromPositionField); }
  HRESULT get_ToPositionFieldName(std::wstring* field) override { return Give(field, kToPositionField); }
  HRESULT get_FromJunctionIDFieldName(std::wstring* field) override { return Give(field, kFromJunctionIDField); }
  HRESULT get_ToJunctionIDFieldName(std::wstring* field) override { return Give(field, kToJunctionIDField); }
  HRESULT get_FromEdgeIDFieldName(std::wstring* field) override { return Give(field, kFromEdgeIDField); }
  HRESULT get_ToEdgeIDFieldName(std::wstring* field) override { return Give(field, kToEdgeIDField); }
  HRESULT get_EIDFieldName(std::wstring* field) override { return Give(field, kEIDField); }

  HRESULT StartEditing() override;
  HRESULT StopEditing() override;
  HRESULT PopulateElementShapes(std::wstring_view source_name, TrackCancel* cancel) override;
  HRESULT AddJunction(const TraversedJunction& junction, int32_t* oid) override;
  HRESULT AddEdge(const TraversedEdge& edge, int32_t* oid) override;
  HRESULT AddTurn(const TraversedTurn& turn, int32_t* oid) override;
  HRESULT SetJunctionValues(Row* row, const TraversedJunction& junction) override;
  HRESULT SetEdgeValues(Row* row, const TraversedEdge& edge) override;
  HRESULT SetTurnValues(Row* row, const TraversedTurn& turn) override;
  /// The same for the cells of a row on its way into the element class, for a writer of many rows; these throw.
  void SetJunctionCells(memory::RowCells& row, const TraversedJunction& junction);
  void SetEdgeCells(memory::RowCells& row, const TraversedEdge& edge);
  void SetTurnCells(memory::RowCells& row, const TraversedTurn& turn);

  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }

 private:
  /// One of the three classes, with the positions of the fields that it has; the others are -1.
  struct Elements {
    Ref<RZClass> table;
    std::optional<InsertCursor> cursor;
    int source_id = -1;
    int source_oid = -1;
    int eid = -1;
    int from_position = -1;
    int to_position = -1;
    /// The junction rows at an edge's ends, or the edge rows that a turn joins.
    int from_row = -1;
    int to_row = -1;

    void Adopt(Ref<RZClass> element_class, ElementType type);
  };

  struct Adjacency {
    JunctionEdgeIndex leaving;
    JunctionEdgeIndex arriving;
  };

  Elements& Of(ElementType type) { return elements_[static_cast<size_t>(type) - 1]; }
  bool HasClasses() const;
  Ref<IRZContext> Context() const;
  void SetContext(IRZContext* context);
  RZTraversalResultSource* FindSource(int32_t id) const;
  bool IsClassOfContext(const DatasetName& name) const;

  template <class Values>
  HRESULT AddRow(ElementType type, HRESULT (RZTraversalResult::*set)(Row*, const Values&), const Values& values,
                 int32_t* oid);
  /// `Target` is a Row or RowCells.
  template <class Target, class Values>
  const Elements& SetIdentifiers(ElementType type, Target& row, const Values& values);
  template <class Target>
  void PutJunctionValues(Target& row, const TraversedJunction& junction);
  template <class Target>
  void PutEdgeValues(Target& row, const TraversedEdge& edge);
  template <class Target>
  void PutTurnValues(Target& row, const TraversedTurn& turn);

  const Adjacency& IndexedEdges();
  std::vector<int64_t> RelatedToJunction(int32_t junction, ElementType wanted, RelatedDirection direction);
  std::vector<int64_t> RelatedToEdge(const Row& edge, ElementType wanted, RelatedDirection direction);

  void PopulateFromSources(ElementType type, std::wstring_view source_name, TrackCancel* cancel);
  Ref<Table> OpenFeatures(RZTraversalResultSource& source) const;
  void CompleteJunctionShapes();
  Ref<Geometry> EndOfAdjacentEdge(int32_t junction);

  std::wstring name_;
  Ref<IRZContextHelper> context_;
  Ref<PropertySet> properties_ = Make<PropertySet>();
  Ref<Workspace> workspace_;
  std::vector<Ref<RZTraversalResultSource>> sources_;
  std::array<Elements, 3> elements_;
  /// Built by the first query, and dropped when rows are added.
  std::optional<Adjacency> adjacency_;
  bool use_swap_file_ = false;
  bool editing_ = false;
  bool has_valid_result_ = false;
  bool shapes_populated_ = false;
};

/// The user's setting that keeps results out of swap files; on unless it is 0.
bool AlwaysUseMemory();

}  // namespace kovu
