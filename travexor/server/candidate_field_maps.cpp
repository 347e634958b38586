/*
 * Carries the editable input fields of a context's classes, with their defaults and candidate
 * names, out of the context and back into it. BuildClassCandidateFieldMaps turns the input classes
 * into an array of class maps that hold field maps, and ApplyClassCandidateFieldMaps writes such
 * an array into the tables and class definitions. Nothing but class and field names ties a map to
 * its target, so they act as the keys. In between, the maps travel as a stream, where the order of
 * the values counts, or as XML, where the element names do.
 */
#include "travexor/server/candidate_field_maps.h"

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"
#include "platform/store/table.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/analysis_class.h"
#include "travexor/interfaces/context.h"
#include "travexor/server/value_arrays.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;
/// The usage bit of a field that inputs fill.
constexpr int32_t kInputFieldUsage = 1;

}  // namespace

void RZCandidateFieldMap::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  // Load reads the name, the default and then the object in exactly this order, so the two must
  // change together.
  stream.Write(field_name_, default_value_, candidate_names_.get());
}

void RZCandidateFieldMap::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(field_name_, default_value_);
  candidate_names_ = As<StringArray>(stream.ReadObject());
}

void RZCandidateFieldMap::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZCandidateFieldMap").Add(L"FieldName", field_name_);
  // A default without a value is left out. Deserialize starts from a fresh Variant, so the missing
  // element reads back as no default.
  if (default_value_.HasValue()) data.Add(L"DefaultValue", default_value_);
  if (candidate_names_) data.Add(L"CandidateFieldNames", candidate_names_->Items());
}

void RZCandidateFieldMap::Deserialize(const XMLSerializeData& data) {
  // Clears what an earlier use of the object left, since it would otherwise survive wherever the
  // document lacks the element.
  field_name_.clear();
  default_value_ = Variant();
  candidate_names_.reset();
  data.Read(L"FieldName", field_name_);
  data.Read(L"DefaultValue", default_value_);
  std::vector<std::wstring> names;
  // A missing element leaves the array null, while an element that is present makes an array, even
  // an empty one. Serialize keeps the same distinction.
  if (data.Read(L"CandidateFieldNames", names)) candidate_names_ = Make<StringArray>(std::move(names));
}

void RZClassCandidateFieldMap::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(class_name_, field_maps_.get());
}

void RZClassCandidateFieldMap::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(class_name_);
  field_maps_ = As<IRZCandidateFieldMapArray>(stream.ReadObject());
}

void RZClassCandidateFieldMap::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZClassCandidateFieldMap").Add(L"RZClassName", class_name_);
  if (field_maps_) data.Add(L"CandidateFieldMaps", static_cast<const IUnknown*>(field_maps_.get()));
}

void RZClassCandidateFieldMap::Deserialize(const XMLSerializeData& data) {
  class_name_.clear();
  field_maps_.reset();
  data.Read(L"RZClassName", class_name_);
  data.Read(L"CandidateFieldMaps", field_maps_, L"ArrayOfRZCandidateFieldMap");
}

Ref<IUnknown> BuildClassCandidateFieldMaps(IRZContext& context) {
  const auto classes = Make<RZClassCandidateFieldMapArray>();
  const auto helper = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_ClassHelper);
  for (const auto& member : MembersOf<Table>(Get(&context, &IRZContext::get_Classes))) {
    const Ref<IRZClassDefinition> definition = Get(helper, &IRZClassHelper::GetClassDefinition, member.object.get());
    // Classes without a definition and those that are not inputs get no entry, so the result can
    // be shorter than the context's set of classes.
    if (!definition || !Get(definition, &IRZClassDefinition::get_IsInput)) continue;
    const auto fields = Make<RZCandidateFieldMapArray>();
    for (const Field& field : *Get(definition, &IRZClassDefinition::get_Fields)) {
      // A field has to be editable and also carry the input bit. A usage of 3 passes, since 3 & 1
      // is 1, but a usage of 2 gives 0 and the field is skipped.
      if (!field.editable ||
          (Get(definition, &IRZClassDefinition::get_FieldType, field.name) & kInputFieldUsage) == 0) {
        continue;
      }
      const auto map = Make<RZCandidateFieldMap>();
      Check(map->put_FieldName(field.name));
      // Works on a copy, so the 1 for a sequence goes into the map alone and the table's field
      // keeps its own default.
      Variant value = field.default_value;
      // Stops without a sequence of their own come in the order in which they are given.
      if (EqualsNoCase(field.name, L"Sequence") && !value.HasValue()) value = Variant(int32_t{1});
      Check(map->put_DefaultValue(value));
      std::vector<std::wstring> candidates;
      Check(definition->get_FieldStringArray(field.name, &candidates));
      // Without candidates the map's array stays null, and its XML then has no CandidateFieldNames
      // element.
      if (!candidates.empty()) Check(map->putref_CandidateFieldNames(Make<StringArray>(std::move(candidates))));
      Check(fields->Add(map.get()));
    }
    // Made even when no field passed the test above, so such an input class still appears, with an
    // empty array of field maps.
    const auto class_map = Make<RZClassCandidateFieldMap>();
    Check(class_map->put_RZClassName(member.name));
    Check(class_map->putref_CandidateFieldMaps(fields));
    Check(classes->Add(class_map.get()));
  }
  return classes;
}

void ApplyClassCandidateFieldMaps(IUnknown* maps, IRZContext& context) {
  const auto classes = As<IRZClassCandidateFieldMapArray>(maps);
  if (!classes) return;
  const auto helper = Get(Require<IRZContextImpl>(&context), &IRZContextImpl::get_ClassHelper);
  const Ref<INamedSet> named = Get(&context, &IRZContext::get_Classes);
  for (int32_t i = 0, count = Get(classes, &IRZClassCandidateFieldMapArray::get_Count); i < count; ++i) {
    const Ref<IRZClassCandidateFieldMap> class_map = Get(classes, &IRZClassCandidateFieldMapArray::get_Element, i);
    // The lookup counts as a hit on S_OK alone. Another success code, such as S_FALSE, passes the
    // class over just as a failure does.
    Ref<IUnknown> found;
    if (!class_map ||
        named->get_ItemByName(Get(class_map, &IRZClassCandidateFieldMap::get_RZClassName), &found) != S_OK) {
      continue;
    }
    const Ref<Table> table = As<Table>(found);
    const Ref<IRZClassDefinition> definition =
        table ? Get(helper, &IRZClassHelper::GetClassDefinition, table.get()) : nullptr;
    const Ref<IRZCandidateFieldMapArray> fields = Get(class_map, &IRZClassCandidateFieldMap::get_CandidateFieldMaps);
    if (!definition || !fields) continue;
    const auto edit = Require<IRZClassDefinitionEdit>(definition);
    const Ref<Fields> table_fields = table->GetFields();
    for (int32_t f = 0, field_count = Get(fields, &IRZCandidateFieldMapArray::get_Count); f < field_count; ++f) {
      const Ref<IRZCandidateFieldMap> map = Get(fields, &IRZCandidateFieldMapArray::get_Element, f);
      const std::wstring name = map ? Get(map, &IRZCandidateFieldMap::get_FieldName) : std::wstring();
      const int index = table_fields->Find(name);
      if (index < 0) continue;
      // This is a copy of the field, so the new default reaches the table only through AlterField.
      Field field = (*table_fields)[index];
      const Variant value = Get(map, &IRZCandidateFieldMap::get_DefaultValue);
      // An empty default becomes Null, so a map without a default clears the one that the field
      // had.
      field.default_value = value.IsEmpty() ? Variant::Null() : value;
      table->AlterField(field);
      const Ref<StringArray> candidates = Get(map, &IRZCandidateFieldMap::get_CandidateFieldNames);
      // A map without names passes an empty list instead of skipping the call, so that the class
      // does not hold on to its former names.
      Check(edit->putref_FieldStringArray(field.name, candidates ? candidates->Items() : std::vector<std::wstring>()));
    }
  }
}

}  // namespace kovu
