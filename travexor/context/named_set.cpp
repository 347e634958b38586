/*
 * Keeps named objects in one vector and finds them by scanning it. Add and Load both keep names
 * unique, Add by refusing a taken name and Load by replacing its member.
 */
#include "travexor/context/named_set.h"

#include <algorithm>

#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

auto Named(std::wstring_view name) {
  return [name](const NamedMember<IUnknown>& member) { return EqualsNoCase(member.name, name); };
}

}  // namespace

// The set keeps its reference to the object, so the plain pointer should be used only while the
// member stays.
IUnknown* NamedSet::Find(std::wstring_view name) const {
  const auto member = std::ranges::find_if(members_, Named(name));
  return member == members_.end() ? nullptr : member->object.get();
}

HRESULT NamedSet::get_Name(int32_t index, std::wstring* name) {
  return Has(index) ? Give(name, members_[index].name) : E_INVALIDARG;
}

HRESULT NamedSet::get_Item(int32_t index, Ref<IUnknown>* item) {
  return Has(index) ? Give(item, members_[index].object) : E_INVALIDARG;
}

HRESULT NamedSet::Add(std::wstring_view name, IUnknown* item) {
  // Find ignores case, so "stops" is refused once "Stops" is there.
  if (!item || Find(name)) return E_INVALIDARG;
  return Guard([&] { members_.push_back({std::wstring(name), item}); });
}

HRESULT NamedSet::Remove(IUnknown* item) {
  const auto member = std::ranges::find_if(members_, [&](const Member& m) { return SameObject(m.object, item); });
  if (member == members_.end()) return S_FALSE;
  members_.erase(member);
  return S_OK;
}

HRESULT NamedSet::RemoveAll() {
  members_.clear();
  return S_OK;
}

void NamedSet::Save(ObjectStream& stream) const {
  if (stream.WriteVersion(kVersion, {-1, 0, 1}) == kNotSaved) return;
  // One test both counts and writes, as Load reads exactly as many members as the count says.
  const auto is_kept = [&](const Member& member) { return IsSupportedAt(member.object, stream.Version()); };
  stream.WriteCount(std::ranges::count_if(members_, is_kept));
  for (const Member& member : members_) {
    if (is_kept(member)) stream.Write(member.name, member.object);
  }
}

void NamedSet::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  for (size_t count = stream.ReadCount(); count > 0; --count) {
    Member member;
    stream.Read(member.name, member.object);
    // The member has been read by now, so passing over a null object leaves the stream at the next
    // one.
    if (!member.object) continue;
    // A replaced member moves to the end: loading "a" into A, B gives B, a.
    std::erase_if(members_, Named(member.name));
    members_.push_back(std::move(member));
  }
}

}  // namespace kovu
