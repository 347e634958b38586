/*
 * Adds one field to the table behind a sublayer, in two stages. Validate works on parameter
 * values: it checks them and, when it may update values, adds the field to the sublayer's data
 * element in the output layer, so that later steps can already see it. Execute works on the real
 * table, where the new field and the stored class definition belong to one edit. Both stages
 * describe the field through FieldOf, which keeps the announced field and the created one alike.
 */
#include "travexor/gptools/analysis/editing/add_field_to_analysis_layer.h"

#include "platform/store/name_rules.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/messages.h"
#include "travexor/gptools/analysis/editing/table_edits.h"
#include "travexor/gptools/framework/utilities.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/schema/words.h"

namespace kovu {
namespace {

// The parameters by the names that ParameterInfo gives them, which also fixes their order.
constexpr std::wstring_view kLayer = kEditedLayerName;
constexpr std::wstring_view kSubLayer = kSubLayerName;
constexpr std::wstring_view kName = L"field_name";
constexpr std::wstring_view kType = L"field_type";
constexpr std::wstring_view kPrecision = L"field_precision";
constexpr std::wstring_view kScale = L"field_scale";
constexpr std::wstring_view kLength = L"field_length";
constexpr std::wstring_view kAlias = L"field_alias";
constexpr std::wstring_view kNullable = L"field_is_nullable";
constexpr std::wstring_view kOutput = kModifiedLayerName;

constexpr int32_t kDefaultTextLength = 50;

// Needs a type that FieldTypeKeywords knows, since value() throws on an empty choice. An empty
// length becomes -1 and then falls to the default: TEXT without a length gives 50, TEXT with 0
// keeps 0, and LONG without a length gives 0. Precision and scale are not read.
Field FieldOf(const gp::Parameters& parameters) {
  const FieldType type = parameters[kType].Choice(FieldTypeKeywords).value();
  const int32_t length = parameters[kLength].Long().value_or(-1);
  return {.name = parameters[kName].Text(),
          .type = type,
          .length = length >= 0                  ? length
                    : type == FieldType::kString ? kDefaultTextLength
                                                 : 0,
          .nullable = parameters[kNullable].Bool(),
          .alias = parameters[kAlias].Text()};
}

// A name that is already there leaves the element as it is, just as Execute leaves the table.
// Otherwise the longer list goes into a new Fields object, and the old one is not altered.
void AddFieldToDataElement(gp::DataValue& sublayer, Field field) {
  if (sublayer.GetFields()->Find(field.name) >= 0) return;
  std::vector<Field> fields = sublayer.GetFields()->List();
  fields.push_back(std::move(field));
  sublayer.SetFields(Make<Fields>(std::move(fields)));
}

/// A name that a list of fields or an expression can name again: a letter, then letters, digits and underscores.
void CheckFieldName(gp::Parameter& parameter) {
  // The test for an empty name must come first, since front() needs at least one character. A
  // parameter that already has an error keeps that message.
  if (parameter.HasError() || parameter.IsEmpty()) return;
  const std::wstring name = parameter.Text();
  if (CanStartName(name.front()) && std::ranges::all_of(name, CanContinueName)) return;
  parameter.SetError(gp::msg::kNameHasInvalidCharacters, name);
}

/// The definition follows the fields of its table, and is stored with it.
void StoreClassDefinition(IRZContext& context, Table& table) {
  // The helper derives the definition from the table as it stands, so this has to run after the
  // field was added; earlier, the stored definition would lack it.
  const Ref<IRZClassHelper> helper = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_ClassHelper);
  Check(helper->PutClassDefinition(&table, Get(helper, &IRZClassHelper::GetClassDefinition, &table)));
}

}  // namespace

gp::Parameters GPRZAddFieldToAnalysisLayer::ParameterInfo() const {
  return {
      MakeEditedLayerParameter(),
      MakeSubLayerParameter(),
      {kName, Message::FieldNameParameter, gp::StringType()},
      {kType, Message::FieldTypeParameter, gp::StringType(), gp::kRequired, L"LONG",
       gp::Keywords(
           Split(L"TEXT,FLOAT,DOUBLE,SHORT,LONG,BIGINTEGER,DATE,TIMEONLY,DATEONLY,TIMESTAMPOFFSET,BLOB,GUID", L','))},
      {kPrecision, Message::FieldPrecisionParameter, gp::LongType(), gp::kOptional},
      {kScale, Message::FieldScaleParameter, gp::LongType(), gp::kOptional},
      {kLength, Message::FieldLengthParameter, gp::LongType(), gp::kOptional},
      {kAlias, Message::FieldAliasParameter, gp::StringType(), gp::kOptional},
      {kNullable, Message::FieldIsNullableParameter, gp::BooleanType(), gp::kOptional, L"NULLABLE",
       gp::MakeBooleanDomain(L"NULLABLE", L"NON_NULLABLE")},
      MakeModifiedLayerParameter(),
  };
}

// The sublayer's choices are cleared first, so that those of a former layer do not linger when the
// new layer fails its check. CheckFieldName follows the standard validation because it respects
// errors already set.
void GPRZAddFieldToAnalysisLayer::Validate(gp::Parameters& parameters, bool update_values,
                                           gp::Environment& environment) {
  parameters[kSubLayer].domain = {};
  if (ValidateLayerParameter(parameters, parameters.IndexOf(kLayer), environment)) {
    ValidateSubLayerParameter(parameters[kSubLayer], *Require<GPRZLayer>(parameters[kLayer].value), false);
  }
  parameters[kPrecision].enabled = parameters[kScale].enabled = false;
  parameters[kLength].enabled = parameters[kType].Choice(FieldTypeKeywords) == FieldType::kString;
  ValidateIntoMessages(parameters, environment);
  CheckFieldName(parameters[kName]);
  if (const auto length = parameters[kLength].Long(); length && *length < 0)
    parameters[kLength].SetError(gp::msg::kMustNotBeNegative);
  // Past this point the type and the sublayer are taken for granted: FieldOf and FindSublayerClass
  // are used without further tests, so a parameter in error has to end the call here.
  if (!update_values || parameters.HasError()) return;

  parameters[kOutput].CopyValue(parameters[kLayer]);
  const Ref<GPRZLayer> output = Require<GPRZLayer>(parameters[kOutput].value);
  AddFieldToDataElement(*FindSublayerClass(*output, parameters[kSubLayer].Text()).value, FieldOf(parameters));
}

void GPRZAddFieldToAnalysisLayer::Execute(gp::Parameters& parameters, gp::Execution& run) {
  const Ref<AnalysisMapLayer> layer = RequireAnalysisLayer(*parameters[kLayer].value, run.environment);
  const auto sublayer = FindSublayerClass(*Require<GPRZLayer>(parameters[kLayer].value), parameters[kSubLayer].Text());
  const Ref<Table> table = RequireClassTable(*layer, Get(sublayer.definition, &IRZClassDefinition::get_Name));
  const Field field = FieldOf(parameters);
  // Returns before an edit is opened, so a repeated run with the same name ends with a warning and
  // changes nothing.
  if (table->FindField(field.name) >= 0) return run.messages.Add(gp::Warning(gp::msg::kFieldExists, field.name));

  // The edit spans both the new field and the definition. KeepEdits comes last, so an exception
  // from either step leaves before the edit is kept.
  const std::unique_ptr<EditScope> edit = BeginEditing(*table, run.messages);
  AddFieldToTable(*table, field, run);
  StoreClassDefinition(layer->Context(), *table);
  KeepEdits(*edit, run.messages);
}

}  // namespace kovu
