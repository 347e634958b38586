/*
 * Saves and reads the three forms in which a request can give its locations: property sets, a
 * record set, or a named data layer with an optional filter. Each has a binary form, read back in
 * the order written, and an XML form, read by name. They share the flag avoid_restricted_, which
 * older formats of the first two lack and which then reads as false. The file also turns a context
 * class into such a record set.
 */
#include "travexor/server/input_locations.h"

#include "platform/framework/object_stream.h"
#include "platform/framework/property_set.h"
#include "travexor/interfaces/class_ids/server.h"
#include "travexor/server/result_record_sets.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;
/// Namespaces up to this version know no DoNotLocateOnRestrictedElements.
constexpr DocumentVersion kOldestNamespaceWithFlag = 4;

/// A filter keeps its where clause, fields and order; a shape does not travel with it.
void WriteFilter(ObjectStream& stream, const std::optional<QueryFilter>& filter) {
  // The leading bool tells ReadFilter whether three more values follow; without it an absent
  // filter could not be told from an empty one.
  stream.Write(filter.has_value());
  if (filter) stream.Write(filter->where, filter->fields, filter->order_by);
}

std::optional<QueryFilter> ReadFilter(ObjectStream& stream) {
  if (!stream.Read<bool>()) return std::nullopt;
  QueryFilter filter;
  stream.Read(filter.where, filter.fields, filter.order_by);
  return filter;
}

}  // namespace

void RZServerPropertySets::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {-1, -1, 0, 0, 1}) == kNotSaved) return;
  stream.Write(sets_.get());
  // Tests the version of the target stream, not of this class. It has to agree with the table
  // above, where the last entry, 1, is the layout in which Load expects the flag.
  if (stream.Version() >= 4) stream.Write(avoid_restricted_);
}

void RZServerPropertySets::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  sets_ = As<ObjectArray>(stream.ReadObject());
  // The order of the operands matters: for version 0 the read is skipped, because the next bytes
  // in the stream would belong to something else.
  avoid_restricted_ = version >= 1 && stream.Read<bool>();
}

void RZServerPropertySets::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerPropertySets");
  if (sets_) data.Add(L"PropertySets", sets_);
  // Written even when false, as long as the namespace knows the element.
  if (data.Version() >= kOldestNamespaceWithFlag) data.Add(L"DoNotLocateOnRestrictedElements", avoid_restricted_);
}

void RZServerPropertySets::Deserialize(const XMLSerializeData& data) {
  // Both members go back to their defaults first, so nothing from an earlier use survives a
  // document that lacks an element.
  sets_.reset();
  avoid_restricted_ = false;
  Ref<IUnknown> sets;
  data.Read(L"PropertySets", sets, L"ArrayOfPropertySet");
  sets_ = As<ObjectArray>(sets);
  data.Read(L"DoNotLocateOnRestrictedElements", avoid_restricted_);
}

void RZServerRecordSet::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {-1, -1, 0, 0, 1}) == kNotSaved) return;
  stream.Write(records_.get());
  if (stream.Version() >= 4) stream.Write(avoid_restricted_);
}

void RZServerRecordSet::Load(ObjectStream& stream) {
  const int16_t version = stream.ReadVersion(kVersion);
  records_ = As<Table>(stream.ReadObject());
  avoid_restricted_ = version >= 1 && stream.Read<bool>();
}

void RZServerRecordSet::Serialize(XMLSerializeData& data) const {
  data.SetType(L"RZServerRecordSet");
  if (records_) data.Add(L"RecordSet", records_);
  if (data.Version() >= kOldestNamespaceWithFlag) data.Add(L"DoNotLocateOnRestrictedElements", avoid_restricted_);
}

void RZServerRecordSet::Deserialize(const XMLSerializeData& data) {
  records_.reset();
  avoid_restricted_ = false;
  Ref<IUnknown> records;
  // The first "RecordSet" is the element's name, the second its type.
  data.Read(L"RecordSet", records, L"RecordSet");
  records_ = As<Table>(records);
  data.Read(L"DoNotLocateOnRestrictedElements", avoid_restricted_);
}

void RZServerDataLayer::Save(ObjectStream& stream) const {
  // Has no layout for the older streams, where the other two classes still write one without the
  // flag. The flag can therefore be written below without a test.
  if (stream.WriteVersion(kVersion, {-1, -1, -1, -1, 1}) == kNotSaved) return;
  stream.Write(name_);
  WriteFilter(stream, filter_);
  stream.Write(avoid_restricted_);
}

void RZServerDataLayer::Load(ObjectStream& stream) {
  // The call is still needed to move past the version number; its result is unused because there
  // is just one layout.
  stream.ReadVersion(kVersion);
  name_ = stream.Read<std::wstring>();
  filter_ = ReadFilter(stream);
  avoid_restricted_ = stream.Read<bool>();
}

void RZServerDataLayer::Serialize(XMLSerializeData& data) const {
  // Returns before even the type is set, so older documents get nothing of a data layer.
  if (data.Version() < kOldestNamespaceWithFlag) return;
  data.SetType(L"RZServerDataLayer");
  data.Add(L"DataLayerName", name_);
  // XML carries only the where clause; the fields and order that the binary form keeps are lost on
  // this way.
  if (filter_) data.AddElement(L"QueryFilter").SetType(L"QueryFilter").Add(L"WhereClause", filter_->where);
  data.Add(L"DoNotLocateOnRestrictedElements", avoid_restricted_);
}

void RZServerDataLayer::Deserialize(const XMLSerializeData& data) {
  name_.clear();
  filter_.reset();
  avoid_restricted_ = false;
  data.Read(L"DataLayerName", name_);
  // Looks through the elements so that a missing filter stays unset, while one with an empty where
  // clause still counts as a filter. If there are several, the last one wins.
  for (const XMLSerializeData& member : data.Items()) {
    if (member.Element().Name() == L"QueryFilter")
      filter_ = QueryFilter{.where = member.Get<std::wstring>(L"WhereClause")};
  }
  data.Read(L"DoNotLocateOnRestrictedElements", avoid_restricted_);
}

Ref<IRZServerLocations> ReadClassIntoServerLocations(IRZContext& context, std::wstring_view class_name) {
  const auto rows = Make<RZServerRecordSet>();
  // Copies the class with its measures kept, no output spatial reference given and no field names
  // to omit.
  Check(rows->putref_RecordSet(
      BuildResultRecordSet(*GetContextClassTable(context, class_name), nullptr, Measures::kKeep, {})));
  return rows;
}

HRESULT RZServerObjectDescription::GetProxyClass(int32_t kind, Guid* class_id) const {
  if (!class_id) return E_POINTER;
  *class_id = Guid();
  // Kinds other than 1 and 2 fail, and the caller's id has by then been reset, so it holds no
  // leftover value.
  if (kind == 1) return Give(class_id, CLSID_RZServerLP);
  if (kind == 2) return Give(class_id, CLSID_RZServerIP);
  return E_FAIL;
}

}  // namespace kovu
