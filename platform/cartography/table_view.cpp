/*
 * Gives feature layers and standalone tables their link to a table, their selection and their
 * persistence. The definition holds the data connection, the query and the selected IDs; `table_`
 * is a cache of the opened table, which GetTable fills on first use, SetTable replaces and Bind
 * clears. Save and Load pass the definition through a stream as JSON text, followed by the view's
 * options.
 */
#include "platform/cartography/table_view.h"

#include <algorithm>

#include "platform/cartography/definition_json.h"
#include "platform/framework/object_stream.h"
#include "platform/store/catalog.h"

namespace kovu::carto {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

Table& TableView::GetTable() {
  if (!table_ && Definition().data.IsEmpty()) throw HrException(E_FAIL, L"The layer \"" + Name() + L"\" has no data.");
  if (!table_) table_ = OpenTable(Definition().data.CatalogPath());
  return *table_;
}

void TableView::SetTable(Table& table) {
  Definition().data = GetDataConnectionFromDataset(table);
  table_ = &table;
}

// Sorts first, because `unique` removes only neighbouring duplicates: 5, 2, 5 becomes 2, 5.
void TableView::Select(std::vector<int64_t> ids) {
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  Definition().selection = std::move(ids);
}

QueryFilter TableView::Filter() const {
  QueryFilter filter{.where = Definition().definition_query};
  // Without a selection the filter's IDs are left alone, so the query by itself decides.
  if (!Selection().empty()) filter.ids = Selection();
  return filter;
}

void TableView::Bind(DefinitionPtr definition) {
  Layer::Bind(std::move(definition));
  table_.reset();
}

Envelope TableView::Extent() {
  // The table's own extent may still cover rows that are long gone, such as the stops of an earlier analysis.
  Table& table = GetTable();
  Envelope extent;
  if (!table.IsFeatureClass()) return extent;
  // The selection plays no part here, and rows without a shape add nothing. A table that is no
  // feature class gives an empty envelope.
  for (const Row& row : table.Search({.where = Definition().definition_query, .fields = table.ShapeFieldName()})) {
    if (const Ref<Geometry> shape = row.Shape()) extent.Add(shape->Bounds());
  }
  return extent;
}

void TableView::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // Load reads these values in the same order, so a change here needs one there. An unset position
  // is written as an empty Variant.
  stream.Write(DefinitionToJson(Definition(), {}).ToString(), options_.show_tips, options_.use_symbol_levels,
               options_.position ? Variant(*options_.position) : Variant());
}

void TableView::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  // Binding also drops the table opened before, so the next GetTable follows the loaded
  // definition.
  Bind(DefinitionFromJson(Json::Parse(stream.Read<std::wstring>()), {}));
  stream.Read(options_.show_tips, options_.use_symbol_levels);
  options_.position = stream.Read<Variant>().TryDouble();
}

Ref<StandaloneTable> MakeStandaloneTable(Table& table, std::wstring_view name) {
  auto view = Make<StandaloneTable>();
  view->SetTable(table);
  view->Definition().name = name.empty() ? table.AliasName() : name;
  return view;
}

}  // namespace kovu::carto
