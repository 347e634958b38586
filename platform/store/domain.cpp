/*
 * Implements the two kinds of domain, a list of coded values and a numeric range, with their
 * membership tests and their storage. Both save the shared DomainInfo first, through one list of
 * members that serves the binary stream as well as XML, and then their own values. Loading follows
 * the same order.
 */
#include "platform/store/domain.h"

#include <algorithm>

#include "platform/framework/object_stream.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

// The order of the visits is the layout of the binary stream, so moving, adding or removing one
// makes streams already written unreadable under the same version. The names matter only to XML;
// the stream overloads ignore them. Info is deduced as const for writing and as mutable for
// reading, so one list serves both.
template <class Info, class Visit>
void ForEachMember(Info& info, Visit visit) {
  visit(L"DomainName", info.name);
  visit(L"FieldType", info.field_type);
  visit(L"Description", info.description);
  visit(L"Owner", info.owner);
  visit(L"DomainID", info.id);
  visit(L"MergePolicy", info.merge_policy);
  visit(L"SplitPolicy", info.split_policy);
}

void WriteInfo(ObjectStream& stream, const DomainInfo& info) {
  stream.WriteVersion(kVersion);
  ForEachMember(info, [&](auto, const auto& member) { stream.Write(member); });
}

void ReadInfo(ObjectStream& stream, DomainInfo& info) {
  stream.ReadVersion(kVersion);
  ForEachMember(info, [&](auto, auto& member) { stream.Read(member); });
}

void WriteInfo(XMLSerializeData& data, const DomainInfo& info) {
  ForEachMember(info, [&](auto name, const auto& member) { data.Add(name, member); });
}

void ReadInfo(const XMLSerializeData& data, DomainInfo& info) {
  ForEachMember(info, [&](auto name, auto& member) { data.Read(name, member); });
}

// A numeric code also matches by its value as a double, so a code stored as the integer 2 accepts
// a field value of 2.0. A code that is not a number matches only by plain equality. Lookup, adding
// and deleting share this test, so they agree on what counts as the same code.
bool IsSameCode(const Variant& code, const Variant& value) {
  return code == value || (code.IsNumber() && code.TryDouble() == value.TryDouble());
}

}  // namespace

CodedValueDomain::CodedValueDomain(DomainInfo info) : info_(std::move(info)) {}

CodedValueDomain::~CodedValueDomain() = default;

void CodedValueDomain::SetInfo(DomainInfo info) { info_ = std::move(info); }

Variant CodedValueDomain::CodeValue(int32_t index) const { return At(index).value; }

std::wstring CodedValueDomain::CodeName(int32_t index) const { return At(index).name; }

bool CodedValueDomain::MemberOf(const Variant& value) const {
  return std::ranges::any_of(codes_, [&](const Code& code) { return IsSameCode(code.value, value); });
}

void CodedValueDomain::AddCode(const Variant& value, std::wstring_view name) {
  auto code = std::ranges::find_if(codes_, [&](const Code& known) { return IsSameCode(known.value, value); });
  if (code == codes_.end()) code = codes_.insert(code, {value});
  code->name = name;
}

// Later codes move down by one index. A value that is not in the list changes nothing.
void CodedValueDomain::DeleteCode(const Variant& value) {
  std::erase_if(codes_, [&](const Code& code) { return IsSameCode(code.value, value); });
}

const CodedValueDomain::Code& CodedValueDomain::At(int32_t index) const {
  if (index < 0 || index >= CodeCount()) throw HrException(E_INVALIDARG);
  return codes_[index];
}

void CodedValueDomain::Save(ObjectStream& stream) const {
  WriteInfo(stream, info_);
  stream.WriteCount(codes_.size());
  for (const Code& code : codes_) stream.Write(code.value, code.name);
}

// Resizing to the stored count drops surplus old codes, and the loop overwrites the rest.
void CodedValueDomain::Load(ObjectStream& stream) {
  ReadInfo(stream, info_);
  codes_.resize(stream.ReadCount());
  for (Code& code : codes_) stream.Read(code.value, code.name);
}

void CodedValueDomain::Serialize(XMLSerializeData& data) const {
  WriteInfo(data, info_);
  XMLSerializeData list = data.AddElement(L"CodedValues");
  for (const Code& code : codes_) list.AddElement(L"CodedValue").Add(L"Name", code.name).Add(L"Code", code.value);
}

// Old codes are cleared before the early return, so XML without a CodedValues element gives an
// empty list. Going through AddCode merges repeated codes, with the last name winning.
void CodedValueDomain::Deserialize(const XMLSerializeData& data) {
  ReadInfo(data, info_);
  codes_.clear();
  if (!data.Has(L"CodedValues")) return;
  for (const XMLSerializeData& code : XMLSerializeData(data.Element().Child(L"CodedValues"), data.Version()).Items()) {
    AddCode(code.Get<Variant>(L"Code"), code.Get<std::wstring>(L"Name"));
  }
}

RangeDomain::RangeDomain(DomainInfo info, Variant min, Variant max)
    : info_(std::move(info)), min_(std::move(min)), max_(std::move(max)) {}

RangeDomain::~RangeDomain() = default;

void RangeDomain::SetInfo(DomainInfo info) { info_ = std::move(info); }

// A value that gives no number is never a member. A bound that gives none is open, since the
// number is then compared with itself: with a minimum of 0 and no maximum, 5 passes as 5 >= 0 and
// 5 <= 5, while -1 fails the first test.
bool RangeDomain::MemberOf(const Variant& value) const {
  const std::optional<double> number = value.TryDouble();
  return number && *number >= min_.TryDouble().value_or(*number) && *number <= max_.TryDouble().value_or(*number);
}

void RangeDomain::Save(ObjectStream& stream) const {
  WriteInfo(stream, info_);
  stream.Write(min_, max_);
}

void RangeDomain::Load(ObjectStream& stream) {
  ReadInfo(stream, info_);
  stream.Read(min_, max_);
}

void RangeDomain::Serialize(XMLSerializeData& data) const {
  WriteInfo(data, info_);
  data.Add(L"MinValue", min_).Add(L"MaxValue", max_);
}

void RangeDomain::Deserialize(const XMLSerializeData& data) {
  ReadInfo(data, info_);
  data.Read(L"MinValue", min_);
  data.Read(L"MaxValue", max_);
}

}  // namespace kovu
