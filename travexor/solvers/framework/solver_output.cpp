// Preparing a solver's output, and the traversal result that it fills.

#include "travexor/solvers/framework/solver_output.h"

#include "travexor/context/context_helper.h"
#include "travexor/context/traversal/traversal_result.h"
#include "travexor/context/traversal/traversal_schema.h"
#include "travexor/interfaces/solver.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"
#include "travexor/solvers/framework/traversal_rows.h"

namespace kovu {
namespace {

// The result runs parallel to the attributes: entry i belongs to attribute i. A missing field
// keeps its place as -1, since leaving it out would shift the later entries.
template <class Attribute>
std::vector<int> FieldIndexes(const Table& table, std::wstring_view prefix, const std::vector<Attribute>& attributes) {
  std::vector<int> indexes;
  for (const Attribute& attribute : attributes) indexes.push_back(table.FindField(Prefixed(prefix, attribute.name)));
  return indexes;
}

// The old optional fields go first, because the new set may contain the same names.
void ReplaceAttributeFields(Table& element_class, const Fields& fields) {
  DeleteOptionalFields(element_class);
  for (const Field& field : fields) element_class.AddField(field);
}

}  // namespace

RZSolverOutput::RZSolverOutput() = default;

RZSolverOutput::~RZSolverOutput() {
  // Rows that are still there mean that CloseTraversalInsertCursors did not finish, for instance
  // because the solve threw. Editing is ended here without checking the result, as a destructor
  // must not throw.
  if (rows_ && result_) result_->StopEditing();
}

// Comes before the other steps, which use the context, network and attributes that it sets. A
// context without a network is refused.
void RZSolverOutput::PrepareOutput(IRZContext* context, ForwardStar* star, Options options) {
  network_ = Get(context, &IRZContext::get_NetworkDataset);
  if (!network_) throw HrException(solver_error::kNotBound, Message::SolveContextNotBound);
  context_ = context;
  star_ = star;
  options_ = options;
  attributes_ = CollectAttributes(*Require<IRZSolver>(Get(context, &IRZContext::get_Solver)), *network_,
                                  options.use_soft_restrictions);
  // One flag for each soft restriction, in the same order as attributes_.restrictions;
  // BuildTraversedSoftRestrictionList reads the two side by side.
  restriction_traversed_.assign(attributes_.restrictions.size(), false);
}

std::vector<int> RZSolverOutput::AttributeFieldIndexes(const Table& table, std::wstring_view prefix) const {
  return FieldIndexes(table, prefix, attributes_.costs);
}

int32_t RZSolverOutput::GetLocationTimeZone(Junction junction) const {
  return network_->schema().time_zone_attribute.empty() ? -1 : network_->values().TimeZoneOf(junction);
}

int32_t RZSolverOutput::GetLocationTimeZone(Edge edge) const {
  return network_->schema().time_zone_attribute.empty() ? -1 : network_->values().TimeZoneOf(edge);
}

void RZSolverOutput::OpenTraversalResult(bool request_disk) {
  const auto context = Require<IRZContextEdit>(context_);
  rows_.reset();
  // The cast gives null both for a context without a result and for one whose result is of another
  // kind; either way a new result replaces it. A traversal result that is already there is emptied
  // and used again, and request_disk then has no effect.
  result_ = As<RZTraversalResult>(Get(context_, &IRZContext::get_Result));
  if (result_) {
    Check(result_->Reset());
  } else {
    result_ = Make<RZTraversalResult>();
    Check(result_->Create(Get(context_, &IRZContext::get_Name), Make<RZContextHelper>(context_),
                          request_disk && !AlwaysUseMemory()));
    // FindNetworkSources below throws if one of these sources is missing, so they are added as
    // soon as the result is created.
    result_->AddNetworkSources();
    Check(context->putref_Result(result_));
  }
  FindNetworkSources();
  midspan_source_ = AddTraversalResultSource(kMidspanJunctionsSource, nullptr);

  has_gaps_ = false;
  edge_row_count_ = 0;
  std::ranges::fill(restriction_traversed_, false);
  Check(context->ContextChanged());
}

void RZSolverOutput::FindNetworkSources() {
  const auto find = [&](std::wstring_view name, std::wstring_view shown_name) {
    const RZTraversalResultSource* source = result_->FindSource(name);
    if (!source) throw HrException(E_UNEXPECTED, Message::SourceMissingFromResult(shown_name));
    return source->Id();
  };
  // The table is indexed directly by source ID, and the extra slot leaves room for IDs that start
  // at 1: three sources give slots 0 to 3. No ID may exceed the number of sources. A slot without
  // a source stays -1.
  source_ids_.assign(network_->schema().sources.size() + 1, -1);
  for (const NetworkSource& source : network_->schema().sources) {
    source_ids_[source.id] = find(Prefixed(kNetworkSourcePrefix, source.name), source.name);
  }
  implicit_turns_source_ = find(kImplicitTurnsSource, kImplicitTurnsSource);
}

// Afterwards ElementClass gives null, and writing the properties or marking the result solved does
// nothing, so a writer can run without a result.
void RZSolverOutput::ClearContextResult() {
  Check(Require<IRZContextEdit>(context_)->putref_Result(nullptr));
  rows_.reset();
  result_.reset();
  edge_row_count_ = 0;
}

int32_t RZSolverOutput::AddTraversalResultSource(std::wstring_view name, Table* table) {
  // Asking again for the same name gives the same ID, and the table passed the second time is
  // ignored.
  if (const RZTraversalResultSource* known = result_->FindSource(name)) return known->Id();
  const auto source = Make<RZTraversalResultSource>(
      RZTraversalResultSource::Description{.name = std::wstring(name), .dataset = table ? table->FullName() : nullptr});
  Check(result_->AddSource(source));
  return source->Id();
}

std::vector<Field> RZSolverOutput::CreateRouteIDFieldSet() { return {Field{std::wstring(kRouteIDField)}}; }

// The order is the key fields, then a value and a running total for each cost, then one integer
// for each restriction, which has no running total. One key field, two costs and one restriction
// give 1 + 4 + 1 = 6 fields.
std::vector<Field> RZSolverOutput::WithAttributeFields(std::vector<Field> fields) const {
  for (const AccumulatedAttribute& cost : attributes_.costs) {
    fields.push_back({Prefixed(kAttrPrefix, cost.name), FieldType::kDouble});
    fields.push_back({Prefixed(kCumulPrefix, cost.name), FieldType::kDouble});
  }
  for (const SoftRestriction& restriction : attributes_.restrictions) {
    fields.push_back({Prefixed(kAttrPrefix, restriction.name), FieldType::kInteger});
  }
  return fields;
}

void RZSolverOutput::AddTraversalAttributeFields(std::vector<Field> key_fields) {
  const auto fields = Make<Fields>(WithAttributeFields(std::move(key_fields)));
  // The junction class stands for all three: they are created together, so if it is missing none
  // exists yet. A reused result has them already, and only their optional fields are replaced.
  if (!ElementClass(ElementType::kJunction)) {
    Check(result_->CreateElementClasses(fields, fields, fields, false));
    return;
  }
  for (const ElementType type : kElementTypes) ReplaceAttributeFields(*ElementClass(type), *fields);
}

// Uses the same field list as AddTraversalAttributeFields, so the two agree, but reads only the
// context and attributes and needs no open result.
TraversalFields RZSolverOutput::BuildTraversalResultSchema(std::vector<Field> key_fields) const {
  const auto extra = Make<Fields>(WithAttributeFields(std::move(key_fields)));
  TraversalFields fields;
  bool has_z = false;
  Check(Make<RZTraversalResultSchemaHelper>()->BuildFields(context_, false, {extra, extra, extra}, &fields, &has_z));
  return fields;
}

Ref<Table> RZSolverOutput::ElementClass(ElementType type) const {
  return result_ ? result_->ElementClass(type) : nullptr;
}

void RZSolverOutput::OpenTraversalInsertCursors() {
  // Field positions are looked up once for each class and kept with its rows, so the classes must
  // have their final fields by now. Changing the fields while the cursors are open would make
  // these positions wrong.
  const auto open = [&](ElementType type) {
    ElementRows rows(*Require<InMemoryClassBase>(ElementClass(type)));
    const Table& table = *rows.table;
    rows.attr_fields = AttributeFieldIndexes(table, kAttrPrefix);
    rows.cumul_fields = AttributeFieldIndexes(table, kCumulPrefix);
    rows.restriction_fields = FieldIndexes(table, kAttrPrefix, attributes_.restrictions);
    rows.route_id_field = table.FindField(kRouteIDField);
    return rows;
  };
  rows_ =
      std::make_unique<TraversalRows>(open(ElementType::kJunction), open(ElementType::kEdge), open(ElementType::kTurn));
  Check(result_->StartEditing());
}

void RZSolverOutput::CloseTraversalInsertCursors() {
  // Makes a second call harmless, and also a call when no cursors were opened.
  if (!rows_) return;
  // Batched rows have to reach the tables before the row objects are dropped and editing stops. If
  // a flush throws, rows_ is still set and the destructor ends the editing.
  for (const ElementType type : kElementTypes) rows_->Of(type).batch.Flush();
  rows_.reset();
  WriteTraversalResultProperties();
  Check(result_->StopEditing());
}

void RZSolverOutput::WriteTraversalResultProperties() {
  if (!result_) return;
  const Ref<PropertySet> properties = Get(result_, &IRZResult::get_Properties);
  properties->SetProperty(kHasGapsProperty, has_gaps_);
  // The property is written only when soft restrictions are in use. An empty text then means that
  // no avoided restriction was traversed.
  if (options_.use_soft_restrictions) {
    properties->SetProperty(kTraversedSoftRestrictionsProperty, BuildTraversedSoftRestrictionList());
  }
  properties->SetProperty(kForwardOrderProperty, true);
}

std::wstring RZSolverOutput::BuildTraversedSoftRestrictionList() const {
  std::vector<std::wstring> names;
  for (size_t i = 0; i < attributes_.restrictions.size(); ++i) {
    const SoftRestriction& restriction = attributes_.restrictions[i];
    // Traversed restrictions that are not avoided are left out. The quotes keep names with spaces
    // apart: Ferry and Toll Road give "Ferry" "Toll Road".
    if (restriction_traversed_[i] && restriction.is_avoided) names.push_back(L'"' + restriction.name + L'"');
  }
  return Join(names, L" ");
}

void RZSolverOutput::MarkTraversalResultSolved() {
  if (result_) Check(result_->put_HasValidResult(true));
}

void RZSolverOutput::SetRouteIDOnTraversalRow(ElementType type, memory::RowCells& row) {
  // Needs open cursors, as rows_ is used without a test. A class without the route ID field has
  // index -1 here and its row is left as it is.
  if (const int field = rows_->Of(type).route_id_field; field >= 0) row.Set(field, route_id_);
}

}  // namespace kovu
