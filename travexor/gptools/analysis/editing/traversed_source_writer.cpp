/*
 * Copies the traversed elements of a solve to a new table or feature class, with each source
 * number turned into a name and a type. WriteTraversedSourceClass fetches the elements, clears the
 * path, derives the fields and creates the output, which CopyTraversedRows then fills. The two
 * halves are joined by the field alias: BuildTraversedSourceFields keeps the element field's name
 * there, since the workspace may demand another name, and the copying finds its targets by it.
 */
#include "travexor/gptools/analysis/editing/traversed_source_writer.h"

#include "platform/com/calls.h"
#include "platform/network/source_guard.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/name_rules.h"
#include "platform/store/names.h"
#include "platform/store/workspace.h"
#include "travexor/gptools/framework/output_classes.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

constexpr std::wstring_view kSourceNameField = L"SourceName";
constexpr std::wstring_view kSourceTypeField = L"SourceType";
constexpr int32_t kSourceNameLength = 255;
constexpr int32_t kSourceTypeLength = 10;
constexpr int32_t kNoSource = -1;

struct SourceLabel {
  Variant name;
  Variant type;
};

// A source without a dataset is labelled by its own name and VIRTUAL, any other by its dataset's
// name. The longest type, RZ_CLASS, has 8 characters and so fits the field of 10.
SourceLabel LabelOf(IRZTraversalResult& result, int32_t source_id) {
  const Ref<IRZTraversalResultSource> source = Get(result, &IRZTraversalResult::get_SourceByID, source_id);
  if (!source) throw HrException(E_UNEXPECTED, Format(L"The traversal result has no source {}.", source_id));
  if (!Get(source, &IRZTraversalResultSource::get_DatasetName)) {
    return {Get(source, &IRZTraversalResultSource::get_Name), L"VIRTUAL"};
  }
  return {Get(source, &IRZTraversalResultSource::get_DatasetName)->Name(),
          Get(source, &IRZTraversalResultSource::get_IsNetworkSource) ? L"NETWORK" : L"RZ_CLASS"};
}

int FindByAlias(const Fields& fields, std::wstring_view alias) {
  const auto found = std::ranges::find(fields, alias, &Field::AliasName);
  return found == fields.end() ? -1 : static_cast<int>(found - fields.begin());
}

/// Pairs of an element field and the output field that takes its value. The table projects the shapes.
std::vector<std::pair<int, int>> CopiedFields(const Fields& elements, const Fields& output) {
  std::vector<std::pair<int, int>> copies;
  for (int from = 0; from < elements.Count(); ++from) {
    // SourceID finds no partner, because the field in its place has the alias "SourceName";
    // CopyTraversedRows fills that one itself. The shape of a turn finds none either. The row ID
    // is left to the output.
    const int to = FindByAlias(output, elements[from].name);
    if (to >= 0 && from != elements.IdIndex()) copies.emplace_back(from, to);
  }
  return copies;
}

/// Gives the number of rows written.
int64_t CopyTraversedRows(IRZTraversalResult& result, Table& elements, Table& output, TrackCancel& cancel) {
  const auto copies = CopiedFields(*elements.GetFields(), *output.GetFields());
  const int source_id_field = elements.FieldIndex(kSourceIDField);
  const int name_field = FindByAlias(*output.GetFields(), kSourceNameField);
  const int type_field = FindByAlias(*output.GetFields(), kSourceTypeField);

  // Holds a label for each source met so far, so the result is asked once per source: for 10,000
  // edges from 3 sources, three times.
  std::map<int32_t, SourceLabel> labels;
  InsertCursor rows(output);
  int64_t count = 0;
  for (const Row& element : elements.Search()) {
    ThrowIfCancelled(&cancel);
    const int32_t source_id = element.Int(source_id_field, kNoSource);
    // A feature class leaves out the elements that have no source. In a plain table such a row
    // goes on to LabelOf, which throws if the result knows no source of that number.
    if (source_id == kNoSource && output.IsFeatureClass()) continue;
    if (!labels.contains(source_id)) labels[source_id] = LabelOf(result, source_id);
    // One buffer serves all rows. Each copied field and both labels are set for each row, so
    // nothing of the row before can remain.
    for (const auto& [from, to] : copies) rows.buffer().Set(to, element.Value(from));
    rows.buffer().Set(name_field, labels[source_id].name);
    rows.buffer().Set(type_field, labels[source_id].type);
    rows.Insert();
    ++count;
  }
  // Flushed before the count is given, so that a failure to write rows still held back comes out
  // as a failure of the copying.
  rows.Flush();
  return count;
}

/// The name is checked first, so that a refused one costs no data.
void MakeWayFor(std::wstring_view path, Workspace& workspace, const gp::Environment& environment) {
  const std::wstring name = SplitCatalogPath(path).name;
  if (!IsValidTableName(name)) {
    throw gp::ToolError(gp::Error(gp::msg::kNameHasInvalidCharacters, name.empty() ? L"?" : name), E_INVALIDARG);
  }
  // A table of a feature dataset's name would also hide the feature dataset from the paths that name it.
  const std::optional<CatalogEntry> taken = workspace.Find(name);
  if (!taken) return;
  // Stands ahead of the overwrite setting, so that an entry refused here is refused whatever that
  // setting says.
  RequireReplaceableTable(workspace, *taken, path);
  if (!environment.overwrite_outputs) throw gp::ToolError(gp::msg::kOutputExists, path);
  // The deletion comes last, after each test in this function that can turn the path down.
  workspace.OpenTable(taken->name)->Delete();
}

}  // namespace

std::vector<Field> BuildTraversedSourceFields(const Fields& element_fields, ElementType type,
                                              const Workspace* workspace) {
  std::vector<Field> fields;
  const auto add = [&](Field field) {
    // The argument is evaluated before the exchange takes place, so ValidFieldName still sees the
    // original name. That name then moves to the alias, and the accepted one takes its place.
    field.alias = std::exchange(field.name, ValidFieldName(field.name, workspace));
    field.required = false;
    fields.push_back(std::move(field));
  };
  for (const Field& field : element_fields) {
    if (field.type == FieldType::kGeometry && type == ElementType::kTurn) continue;
    // The name takes the number's place, and the type follows the object ID: SourceID, SourceOID,
    // FromPosition would become SourceName, SourceOID, SourceType, FromPosition.
    add(field.name == kSourceIDField ? Field{std::wstring(kSourceNameField), FieldType::kString, kSourceNameLength}
                                     : field);
    if (field.name == kSourceOIDField) add({std::wstring(kSourceTypeField), FieldType::kString, kSourceTypeLength});
  }
  return fields;
}

void WriteTraversedSourceClass(IRZTraversalResult& result, ElementType type, Workspace& workspace,
                               std::wstring_view path, gp::Execution& run) {
  const Ref<Table> elements =
      Get(Require<IRZTraversalResultQuery>(&result), &IRZTraversalResultQuery::get_ElementClass, type);
  // Must precede MakeWayFor: a solve that left no elements would otherwise cost the user the table
  // that lies at the path.
  if (!elements) throw HrException(E_UNEXPECTED, L"The solve has left no traversed elements.");
  MakeWayFor(path, workspace, run.environment);
  std::vector<Field> fields = BuildTraversedSourceFields(*elements->GetFields(), type, &workspace);
  const Ref<Table> output =
      type == ElementType::kTurn
          ? CreateOutputTable(path, std::move(fields))
          : CreateOutputFeatureClass(path, std::move(fields), GetOutputCoordinateSystem(run.environment));
  // An output without rows is kept and brings only a warning.
  if (CopyTraversedRows(result, *elements, *output, run.track_cancel) == 0) {
    run.messages.Add(gp::Warning(gp::msg::kEmptyOutput, output->Name()));
  }
}

}  // namespace kovu
