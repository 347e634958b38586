/*
 * Gives a SolverDefinition two stored forms: a table of named settings and a binary stream. The
 * settings refer to the definition's members, so it must outlive the table. In the stream a value
 * is known only by its position, so SaveDefinition and LoadDefinition must keep the same order and
 * the same version tests. Parts that came with a later stream version stand at the end, each
 * behind its test.
 */
#include "travexor/solvers/framework/definition/definition_forms.h"

#include "platform/framework/object_stream.h"
#include "platform/framework/unit_names.h"
#include "platform/network/network_keywords.h"
#include "travexor/solvers/framework/errors.h"
#include "travexor/solvers/framework/messages.h"

namespace kovu {
namespace {

/// The stream versions that brought something new.
enum : int16_t { kWithResetOnBind = 1, kWithParameters, kWithPrecision, kWithTravelMode, kWithOverrides };

constexpr DocumentVersion kFirstDocumentWithIntersectionUTurns = 4;
// Stands in the stream for an absent precision, since a plain double has no null there.
constexpr double kNoPrecision = std::numeric_limits<double>::max();
// The lists in memory hold no entry for the last level. This and the next constant are written in
// its place, and ReadLevels drops them.
constexpr int32_t kLastLevelMaxValue = std::numeric_limits<int32_t>::max();
constexpr int32_t kLastLevelTransitions = 1;

// Empty text stands for no travel mode, both in the settings and in the stream.
std::wstring TravelModeText(const SolverDefinition& definition) {
  return definition.applied_travel_mode ? definition.applied_travel_mode->ToJson().ToString() : L"";
}

void TakeTravelModeText(SolverDefinition& definition, std::wstring_view text) {
  // Empty text leaves the definition's present travel mode as it is; it does not clear it.
  if (!text.empty()) definition.applied_travel_mode = Make<TravelMode>(TravelModeSettings::FromJson(Json::Parse(text)));
}

// The getter wraps the list in a new array object each time and the setter replaces the whole
// list, so the list itself is never shared with a caller. It is captured by reference and must
// outlive the setting.
template <class Array>
Setting ListSetting(std::wstring_view name, std::vector<typename Array::value_type>& list,
                    std::wstring_view type_name) {
  return Setting(
             name, VT_UNKNOWN, [&list] { return Variant(Make<Array>(list)); },
             [&list](const Variant& array) { list = Require<Array>(array.GetObject())->Items(); })
      .OfType(type_name)
      .UnlessEmpty();
}

/// An object's own data after a flag that says whether there is one.
void WriteInline(ObjectStream& stream, const IPersistStream* object) {
  stream.Write(object != nullptr);
  if (object) object->Save(stream);
}

// Does not read the flag that WriteInline puts first; the caller has to take it beforehand. The
// cost attribute names are stored without one.
template <class T>
Ref<T> ReadInline(ObjectStream& stream) {
  const Ref<T> object = Make<T>();
  object->Load(stream);
  return object;
}

void WriteLevels(ObjectStream& stream, int32_t count, const std::vector<int32_t>& values, int32_t last_value) {
  stream.Write(count);
  // With a count of 3 and the values 10 and 20 the stream gets 3, 1, 10, 2, 20, 3 and
  // `last_value`. The index is not checked, so the list needs at least count - 1 entries.
  for (int32_t level = 1; level <= count; ++level) stream.Write(level, level < count ? values[level - 1] : last_value);
}

std::vector<int32_t> ReadLevels(ObjectStream& stream, int32_t count) {
  // The count and the level numbers carry nothing new; they are compared with what is expected, so
  // that a stream that has slipped out of step fails here instead of yielding wrong levels.
  const auto expect = [&](int32_t number) {
    if (stream.Read<int32_t>() != number)
      throw HrException(solver_error::kHierarchySettings, Message::HierarchySettingsError);
  };
  expect(count);
  std::vector<int32_t> values;
  for (int32_t level = 1; level <= count; ++level) {
    expect(level);
    const auto value = stream.Read<int32_t>();
    // The last level's value is read to move past it but not kept, so a count of 3 returns two
    // values.
    if (level < count) values.push_back(value);
  }
  return values;
}

void ReadHierarchyLevels(ObjectStream& stream, HierarchySettings& hierarchy) {
  // Works on a copy, so an exception from ReadLevels leaves the definition's hierarchy as it was.
  HierarchySettings read = hierarchy;
  stream.Read(read.attribute, read.level_count);
  read.max_values = ReadLevels(stream, read.level_count);
  read.num_transitions = ReadLevels(stream, read.level_count);
  read.CompleteLevels();
  hierarchy = std::move(read);
}

UTurnPolicy PolicyForDocument(UTurnPolicy policy, DocumentVersion document) {
  const bool is_too_new =
      policy == UTurnPolicy::kAtDeadEndsAndIntersections && document < kFirstDocumentWithIntersectionUTurns;
  // A version 3 document gets kAlways in place of the intersection policy, and one from version 4
  // on keeps it. Other policies pass unchanged.
  return is_too_new ? UTurnPolicy::kAlways : policy;
}

}  // namespace

// The names are part of the stored format: after a rename, the value in an existing document is no
// longer found. Entries marked UnlessEmpty are left out when they have nothing to say.
Settings DefinitionSettings(SolverDefinition& definition) {
  HierarchySettings& hierarchy = definition.hierarchy;
  return {
      Setting(
          L"AppliedTravelModeJSON", VT_BSTR, [&] { return Variant(TravelModeText(definition)); },
          [&](const Variant& text) { TakeTravelModeText(definition, text.Text()); })
          .UnlessEmpty(),
      {L"ImpedanceAttributeName", definition.impedance},
      Setting::Object(L"AccumulateAttributeNames", definition.accumulate_names, L"ArrayOfString"),
      ListSetting<StringArray>(L"AttributeNames", definition.cost_attribute_names, L"ArrayOfString"),
      Setting::Object(L"RestrictionAttributeNames", definition.restriction_names, L"ArrayOfString").UnlessEmpty(),
      {L"UseHierarchy", hierarchy.use},
      {L"RestrictUTurns", definition.u_turns, kUTurnPolicyNames},
      {L"HierarchyAttributeName", hierarchy.attribute},
      {L"HierarchyLevelCount", hierarchy.level_count},
      ListSetting<LongArray>(L"HierarchyMaxValues", hierarchy.max_values, L"ArrayOfInt"),
      ListSetting<LongArray>(L"HierarchyNumTransitions", hierarchy.num_transitions, L"ArrayOfInt"),
      {L"IgnoreInvalidLocations", definition.ignore_invalid_locations},
      {L"ResetHierarchyRangesOnBind", hierarchy.reset_ranges_on_bind},
      Setting::Object(L"AttributeParameterValues", definition.parameter_values, L"ArrayOfRZAttributeParameterValue"),
      Setting::Limit(L"OutputGeometryPrecision", definition.output_precision, VT_R8),
      {L"OutputGeometryPrecisionUnits", definition.output_precision_units, kUnitsEnumNames},
      Setting(L"NetworkBuildHash", definition.network_build_hash).UnlessEmpty(),
      Setting::Object(L"SolverOverrides", definition.overrides, L"PropertySet"),
  };
}

void SaveDefinition(ObjectStream& stream, int16_t version, const SolverDefinition& definition,
                    const PropertySet* kind_properties) {
  const HierarchySettings& hierarchy = definition.hierarchy;
  stream.Write(definition.impedance);
  WriteInline(stream, definition.accumulate_names);
  Make<StringArray>(definition.cost_attribute_names)->Save(stream);
  // Two versions are at work here: the document version of the stream decides the U-turn policy,
  // while `version` decides which of the later parts are written.
  stream.Write(definition.restriction_names, hierarchy.use, PolicyForDocument(definition.u_turns, stream.Version()));
  stream.Write(hierarchy.attribute, hierarchy.level_count);
  WriteLevels(stream, hierarchy.level_count, hierarchy.max_values, kLastLevelMaxValue);
  WriteLevels(stream, hierarchy.level_count, hierarchy.num_transitions, kLastLevelTransitions);
  // These properties are not part of the definition. The caller supplies them, and LoadDefinition
  // hands them back as its result.
  stream.Write(kind_properties, definition.ignore_invalid_locations);
  if (version >= kWithResetOnBind) stream.Write(hierarchy.reset_ranges_on_bind);
  if (version >= kWithParameters) stream.Write(definition.parameter_values);
  if (version >= kWithPrecision) {
    // A precision that is null or does not read as a number is written as kNoPrecision.
    stream.Write(definition.output_precision.TryDouble().value_or(kNoPrecision), definition.output_precision_units);
  }
  if (version >= kWithTravelMode) stream.Write(TravelModeText(definition), definition.network_build_hash);
  if (version >= kWithOverrides) WriteInline(stream, definition.overrides);
}

// Parts later than `version` keep what the definition already holds: version 2 reads the reset
// flag and the parameters but leaves precision, travel mode and overrides alone. The definition is
// filled in place, so an exception can leave it partly read.
Ref<PropertySet> LoadDefinition(ObjectStream& stream, int16_t version, SolverDefinition& definition) {
  stream.Read(definition.impedance);
  if (stream.Read<bool>()) definition.accumulate_names = ReadInline<StringArray>(stream);
  definition.cost_attribute_names = ReadInline<StringArray>(stream)->Items();
  stream.Read(definition.restriction_names, definition.hierarchy.use, definition.u_turns);
  // A policy that no search knows fails the solve with no word of where it came from.
  if (KeywordOf(kUTurnPolicyNames, definition.u_turns).empty()) ObjectStream::ThrowDamaged();
  ReadHierarchyLevels(stream, definition.hierarchy);
  // Has to be read at this point to keep the stream in step, although it is only returned at the
  // end.
  const auto kind_properties = stream.Read<Ref<PropertySet>>();
  stream.Read(definition.ignore_invalid_locations);
  if (version >= kWithResetOnBind) stream.Read(definition.hierarchy.reset_ranges_on_bind);
  if (version >= kWithParameters) stream.Read(definition.parameter_values);
  if (version >= kWithPrecision) {
    const auto precision = stream.Read<double>();
    // An exact comparison is enough, because the constant is written and read as the same double.
    definition.output_precision = precision == kNoPrecision ? Variant::Null() : Variant(precision);
    stream.Read(definition.output_precision_units);
  }
  if (version >= kWithTravelMode) {
    TakeTravelModeText(definition, stream.Read<std::wstring>());
    stream.Read(definition.network_build_hash);
  }
  // The version is tested first, because an older stream has no flag here and reading one would
  // run past its data.
  if (version >= kWithOverrides && stream.Read<bool>()) definition.overrides = ReadInline<PropertySet>(stream);
  return kind_properties;
}

}  // namespace kovu
