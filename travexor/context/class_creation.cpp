// Turning a class definition into a table of the context's workspace.

#include "platform/store/workspace.h"
#include "travexor/context/context.h"
#include "travexor/context/dataset_names.h"
#include "travexor/context/errors.h"
#include "travexor/context/group_field.h"
#include "travexor/context/messages.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/solver.h"

namespace kovu {
namespace {

using namespace context_error;

// Goes into each table description made here; CreateClass later tests the new table for the same
// interface.
const Guid kAnalysisClassMarker = RegisterMarker<IRZClass>();

/// One kind of row, in a plain table and in a feature class.
struct RowClasses {
  Guid object;
  Guid feature;
};

// RowClassFor uses these pairs both to reject a row class that does not fit the shape and to
// choose one when none is given.
constexpr RowClasses kLocationRows{CLSID_RZLocationObject, CLSID_RZLocationFeature};
constexpr RowClasses kRangeRows{CLSID_RZLocationRangesObject, CLSID_RZLocationRangesFeature};
constexpr RowClasses kPlainRows{CLSID_Row, CLSID_Feature};

/// Checks the fields of one definition, in order.
class FieldChecker {
 public:
  // Call it once for each field with one checker per definition, since the flags carry over from
  // field to field. The shape is checked first, so a second shape is reported as such even if it
  // also has a group or sequence role.
  void Check(const Field& field, int32_t usage) {
    const bool is_shape = field.type == FieldType::kGeometry;
    const bool is_group = usage & FieldUsage::kGroup;
    const bool is_sequence = usage & FieldUsage::kSequence;
    if (is_shape) CheckShape(field.geometry.type);
    if (is_shape && (is_group || is_sequence))
      throw HrException(kShapeAsGroupOrSequence, Message::ShapeAsGroupOrSequence);
    // One field cannot play both roles, though two separate fields may.
    if (is_group && is_sequence) throw HrException(kGroupAndSequenceField, Message::GroupAndSequenceField);
    if (is_sequence) {
      ClaimRole(has_sequence_);
      if (!CanBeSequenceField(field)) throw HrException(kSequenceFieldNotInteger, Message::SequenceFieldNotInteger);
    }
    if (is_group) {
      ClaimRole(has_group_);
      if (!CanBeGroupField(field)) throw HrException(kGroupFieldNotTextOrInteger, Message::GroupFieldNotTextOrInteger);
    }
  }

  bool has_shape() const { return has_shape_; }

 private:
  void CheckShape(GeometryType type) {
    // exchange sets the flag and returns its old value: false for the first shape, true for the
    // second, which throws.
    if (std::exchange(has_shape_, true)) throw HrException(kSecondShapeField, Message::SecondShapeField);
    if (type != GeometryType::kPoint && type != GeometryType::kPolyline && type != GeometryType::kPolygon) {
      throw HrException(kGeometryInvalid, Message::DefinitionGeometryInvalid);
    }
  }

  // Group and sequence each pass their own flag, so one of each is accepted and a second of either
  // throws.
  static void ClaimRole(bool& taken) {
    if (std::exchange(taken, true)) throw HrException(kSecondGroupOrSequenceField, Message::SecondGroupOrSequenceField);
  }

  bool has_shape_ = false;
  bool has_group_ = false;
  bool has_sequence_ = false;
};

// A row class given by the definition wins if it fits the shape; otherwise one is chosen from the
// location fields.
Guid RowClassFor(const RZClassDefinition& definition, bool has_shape) {
  const Guid& given = definition.RowClass();
  for (const RowClasses& kind : {kLocationRows, kRangeRows, kPlainRows}) {
    // A null Guid matches none of the pairs, so a definition without a row class passes through
    // this loop.
    if (has_shape && given == kind.object) throw HrException(kShapeInNonFeatureClass, Message::ShapeInNonFeatureClass);
    if (!has_shape && given == kind.feature)
      throw HrException(kFeatureClassWithoutShape, Message::FeatureClassWithoutShape);
  }
  // A row class outside the three pairs is accepted as it is.
  if (!given.IsNull()) return given;

  // Location fields take precedence over a ranges field. A definition with a shape and a ranges
  // field but no location fields gets CLSID_RZLocationRangesFeature; without the shape it gets
  // CLSID_RZLocationRangesObject.
  const RowClasses& unlocated = definition.LocationRangesFieldIndex() >= 0 ? kRangeRows : kPlainRows;
  const RowClasses& kind = definition.HasLocationFields() ? kLocationRows : unlocated;
  return has_shape ? kind.feature : kind.object;
}

/// Throws for a definition that makes no analysis class.
TableDefinition DescribeTable(const RZClassDefinition& definition) {
  if (definition.Name().empty()) throw HrException(kDefinitionWithoutName, Message::DefinitionWithoutName);
  const Ref<Fields> fields = definition.GetFields();
  if (!fields || fields->size() == 0) throw HrException(kDefinitionWithoutFields, Message::DefinitionWithoutFields);

  FieldChecker checker;
  // The loop must finish before has_shape is read below, as the shape may be the last field.
  for (const Field& field : *fields) checker.Check(field, definition.UsageOf(field.name));
  return {.name = definition.Name(),
          .fields = {fields->begin(), fields->end()},
          .row_class = RowClassFor(definition, checker.has_shape()),
          .marker = kAnalysisClassMarker};
}

}  // namespace

HRESULT RZContext::CreateClass(IRZClassDefinition* definition, Ref<Table>* analysis_class) {
  if (!definition || !analysis_class) return E_POINTER;
  // Cleared early, so that a later failure does not leave an old table in the caller's reference.
  analysis_class->reset();
  if (!workspace_) return SetError(kNotInitialized, Message::ContextNotInitialized, IRZContextEdit::kIid);
  return Guard([&] {
    const auto given = Require<RZClassDefinition>(definition);
    // Validation comes before the workspace is touched, so a bad definition creates nothing.
    TableDefinition description = DescribeTable(*given);
    // The chosen row class is written into the caller's own definition, and the copy made below
    // carries it too.
    given->putref_ClassCLSID(description.row_class);
    // In a workspace that the context does not own, names may clash with existing datasets; Place
    // changes description.name and, for a shape, sets the feature dataset.
    if (!owns_workspace_) Place(description);

    const Ref<Table> table = workspace_->CreateTable(description);
    // Pairs the definition's name with the table's actual name, which differ once Place has
    // renamed the table.
    class_names_.push_back({given->Name(), description.name});
    // A table without the interface is still created and recorded, but it gets no definition and
    // the result stays null.
    if (!Is<IRZClass>(table)) return;
    // The table gets a copy, so the caller's definition object is not the one attached to it.
    Check(class_helper_->PutClassDefinition(table, CloneOf(given)));
    *analysis_class = table;
  });
}

// Expects a workspace that the context does not own. The feature dataset is made on the first call
// and shared by later classes with a shape.
void RZContext::Place(TableDefinition& table) {
  const auto shape = std::ranges::find(table.fields, FieldType::kGeometry, &Field::type);
  const bool has_shape = shape != table.fields.end();
  if (!feature_dataset_) {
    // The first class must have a shape, which gives the feature dataset its spatial reference.
    if (!has_shape || !solver_) throw HrException(E_UNEXPECTED);
    // The solver is needed for its name alone, which becomes the base of the feature dataset's
    // name.
    const std::wstring solver_name = Get(solver_, &IRZSolver::get_Name);
    feature_dataset_ =
        workspace_->CreateFeatureDataset(MakeUniqueDatasetName(*workspace_, solver_name, DatasetType::kFeatureDataset),
                                         shape->geometry.spatial_reference);
  }
  // After the layer, so that a program that opens the database shows "Trip_Stops..." rather than "Stops...".
  const std::wstring base = name_.empty() ? table.name : Format(L"{}_{}", name_, table.name);
  // The dataset type passed along follows the shape, as does the choice below: a plain table stays
  // outside the feature dataset.
  table.name = MakeUniqueDatasetName(*workspace_, base, has_shape ? DatasetType::kFeatureClass : DatasetType::kTable);
  if (has_shape) table.feature_dataset = feature_dataset_->Name();
}

}  // namespace kovu
