/*
 * Writes and reads a solver as a binary stream, as XML and as JSON, working from lists of settings
 * that refer to its members. A stream holds the version, then the common definition with a
 * property set inside it, then the kind's own fields. XML and JSON hold the definition, the
 * directions settings and the kind's own settings, and are read back through one shared routine.
 * Each way of reading resets the properties before it takes in any values, and afterwards derives
 * the way of following the clock where the source is too old or gives none.
 */
#include "travexor/solvers/framework/persistent_solver.h"

#include "platform/framework/object_stream.h"
#include "travexor/base/enum_names.h"
#include "travexor/solvers/framework/definition/definition_forms.h"

namespace kovu {
namespace {

constexpr DocumentVersion kFirstXmlWithSolvers = 5;
constexpr DocumentVersion kFirstXmlWithDirections = 204;
constexpr int16_t kFirstBaseWithDirections = 4;
/// Its true lines always have measures, as do those of stream version 0.
constexpr DocumentVersion kDocumentWithOneTrueLine = 1;

// Writing and reading both go through this table, so a word changed here would make the reader
// throw for documents that hold the old one.
constexpr Keyword<OutputLineType> kLineShapeKeywords[] = {
    {L"NO_LINES", OutputLineType::kNone},
    {L"STRAIGHT_LINES", OutputLineType::kStraight},
    {L"TRUE_LINES", OutputLineType::kTrueShape},
    {L"TRUE_LINES_WITH_MEASURES", OutputLineType::kTrueShapeWithMeasure},
};

}  // namespace

// Both lambdas keep a reference to `lines`, so the setting must not outlive the member it stands
// for.
Setting PersistentSolver::LineShapeProperty(std::wstring_view name, OutputLineType& lines, StreamVersions versions) {
  using enum OutputLineType;
  const auto get = [&lines, versions] {
    // For document version 1 a shape with measures is written as "TRUE_LINES"; for document
    // version 2 the same value is written as "TRUE_LINES_WITH_MEASURES".
    const bool is_plain = lines == kTrueShapeWithMeasure && versions.document == kDocumentWithOneTrueLine;
    return Variant(KeywordOf(kLineShapeKeywords, is_plain ? kTrueShape : lines));
  };
  const auto set = [&lines, versions](const Variant& word) {
    const auto* keyword = std::ranges::find(kLineShapeKeywords, word.Text(), &Keyword<OutputLineType>::word);
    if (keyword == std::end(kLineShapeKeywords)) throw HrException(E_UNEXPECTED, Message::UnexpectedError);
    // In a stream of solver version 0, "TRUE_LINES" is read as the shape with measures; from
    // solver version 1 on it keeps its plain meaning.
    lines = keyword->value == kTrueShape && versions.solver == 0 ? kTrueShapeWithMeasure : keyword->value;
  };
  return {name, VT_BSTR, get, set};
}

Settings PersistentSolver::WithTimeOfDay(Settings settings) {
  settings.insert(settings.end(), {{L"TimeOfDay", time_.time_of_day},
                                   {L"TimeOfDayUsage", time_.usage, kTimeOfDayUsageEnumNames},
                                   {L"TimeOfDayIsUTC", time_.is_utc},
                                   {L"DateTimeSynchronizeUsage", time_.synchronize, kDateTimeSynchronizeEnumNames}});
  return settings;
}

// With `since` 3, the first two fields are there from version 3 and the last from version 4. A
// version 3 stream thus lacks the last one, and Load derives it.
Settings PersistentSolver::WithTimeOfDayFields(Settings fields, int16_t since) {
  fields.insert(fields.end(),
                {Setting(L"TimeOfDay", time_.time_of_day).Since(since),
                 Setting::Code(L"TimeOfDayUsage", time_.usage).Since(since),
                 Setting::Code(L"DateTimeSynchronizeUsage", time_.synchronize).Since(static_cast<int16_t>(since + 1))});
  return fields;
}

// The version written here decides everything after it. When it is kNotSaved, nothing else follows
// in the stream.
void PersistentSolver::Save(ObjectStream& stream) const {
  const int16_t version = stream.WriteVersion(SolverSaveVersion(traits().stream_versions, stream.Version()));
  if (version == kNotSaved) return;
  // The solver's version is an index into its list of stream versions, and each entry names the
  // version of the common part that goes with it.
  const int16_t base_version = traits().stream_versions.begin()[version].common;
  const StreamLayout layout = Listed().StreamSettings({version, stream.Version()});
  const Ref<PropertySet> properties = Make<PropertySet>();
  WriteSettings(layout.properties, *properties);
  if (base_version >= kFirstBaseWithDirections) WriteSettings(Listed().DirectionsSettingList(), *properties);
  // The property set goes out inside the common part, so it must be completely filled before this
  // call. The loose fields follow it, and Load relies on that order.
  SaveDefinition(stream, base_version, definition_, properties);
  WriteSettings(layout.fields, stream, version);
}

void PersistentSolver::Load(ObjectStream& stream) {
  const int16_t version = stream.Read<int16_t>();
  // This must come before the version is used as an index. With three stream versions, 0 to 2 pass
  // and 3 is refused, and the solver still has its old values then.
  if (version < 0 || version > CurrentVersion()) throw HrException(E_FAIL, Message::GeneralFailure);
  ResetProperties();
  const int16_t base_version = traits().stream_versions.begin()[version].common;
  const Ref<PropertySet> properties = LoadDefinition(stream, base_version, definition_);
  if (!properties) throw HrException(E_INVALIDARG, Message::InvalidArgument);
  if (base_version >= kFirstBaseWithDirections) {
    // Optional, so that a set without one of the directions settings still loads.
    for (const Setting& setting : DirectionsSettingList()) setting.Optional().Read(*properties);
  }
  const StreamLayout layout = StreamSettings({version, stream.Version()});
  ReadSettings(layout.properties, *properties);
  ReadSettings(layout.fields, stream, version);
  // Runs after the fields are read, so that it works from the loaded time settings and not from
  // the reset ones.
  if (version < CurrentVersion()) time_.DeriveSynchronizeUsage();
  // Last, so that a load that throws does not reach it.
  ClearDirty();
}

// Versions below 5 get nothing at all, 5 to 203 get the definition and the kind's settings, and
// 204 onwards get the directions settings between them.
void PersistentSolver::Serialize(XMLSerializeData& data) const {
  if (data.Version() < kFirstXmlWithSolvers) return;
  WriteSettings(DefinitionSettings(Listed().definition_), data);
  if (data.Version() >= kFirstXmlWithDirections) WriteSettings(Listed().DirectionsSettingList(), data);
  WriteSettings(Listed().DocumentSettings(), data);
}

// JSON has no version to go by, so every list is written. The type written here is the one that
// DeserializeJSON compares.
void PersistentSolver::SerializeJSON(Json& object, const PropertySet*) const {
  object.Set(L"type", GetClassName()).Set(L"appliedTravelModeJSON", nullptr);
  WriteSettings(DefinitionSettings(Listed().definition_), object);
  WriteSettings(Listed().DirectionsSettingList(), object);
  WriteSettings(Listed().DocumentSettings(), object);
}

template <class Form>
void PersistentSolver::ReadDocument(const Form& form) {
  ResetProperties();
  // Read aside, so that a failure never leaves a hierarchy with levels that have no values.
  SolverDefinition read = definition_;
  ReadSettings(DefinitionSettings(read), form);
  // Has to precede the move, as the member must receive only a hierarchy whose levels are
  // complete.
  read.hierarchy.CompleteLevels();
  definition_ = std::move(read);
  ReadSettings(DirectionsSettingList(), form);
  ReadSettings(DocumentSettings(), form);
  // A document that gives a usage keeps it. There is no comparison with a current version here as
  // in Load; the value itself shows whether to derive.
  if (time_.synchronize == DateTimeSynchronizeUsage::kNone) time_.DeriveSynchronizeUsage();
}

void PersistentSolver::Deserialize(const XMLSerializeData& data) { ReadDocument(data); }

void PersistentSolver::DeserializeJSON(const Json& object, const PropertySet*) {
  // Compared before anything is reset, so an object of another type leaves the solver as it was.
  // Letter case does not matter.
  if (!EqualsNoCase(object.Get<std::wstring>(L"type"), GetClassName())) {
    throw HrException(E_FAIL, Format(L"The JSON object is not that of {}.", GetClassName()));
  }
  ReadDocument(object);
}

}  // namespace kovu
