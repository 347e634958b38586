#pragma once

#include <string>
#include <vector>

#include "platform/framework/persist.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/named_set.h"

namespace kovu {

template <class T>
struct NamedMember {
  std::wstring name;
  Ref<T> object;
};

/// Analysis classes, definitions or agents by name, in the order in which they were added. Names match without regard
/// to case.
class NamedSet final : public Implements<Unknown, INamedSet, IPersistStream, IDocumentVersionSupport> {
 public:
  static constexpr ClassInfo kClass{CLSID_NamedSet, L"NamedSet"};

  /// Null when there is none.
  IUnknown* Find(std::wstring_view name) const;

  HRESULT get_Count(int32_t* count) override { return Give(count, members_.size()); }
  HRESULT get_Name(int32_t index, std::wstring* name) override;
  HRESULT get_Item(int32_t index, Ref<IUnknown>* item) override;
  HRESULT get_ItemByName(std::wstring_view name, Ref<IUnknown>* item) override { return Give(item, Find(name)); }
  HRESULT Add(std::wstring_view name, IUnknown* item) override;
  HRESULT Remove(IUnknown* item) override;
  HRESULT RemoveAll() override;

  /// Leaves out the members that the stream's document cannot hold.
  void Save(ObjectStream& stream) const override;
  /// Adds to the members that are there, and replaces those of the same names.
  void Load(ObjectStream& stream) override;
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }

 private:
  using Member = NamedMember<IUnknown>;

  bool Has(int32_t index) const { return static_cast<size_t>(index) < members_.size(); }

  // A set holds a dozen members, for which a scan beats an index.
  std::vector<Member> members_;
};

/// The members of a set that are a `T`, in order. A null set has none.
template <class T>
std::vector<NamedMember<T>> MembersOf(INamedSet* set) {
  std::vector<NamedMember<T>> members;
  const int32_t count = set ? Get(set, &INamedSet::get_Count) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (Ref<T> object = As<T>(Get(set, &INamedSet::get_Item, i))) {
      members.push_back({Get(set, &INamedSet::get_Name, i), std::move(object)});
    }
  }
  return members;
}

/// The member of that name as a `T`; null when there is none, also in a null set.
template <class T>
Ref<T> FindMember(INamedSet* set, std::wstring_view name) {
  return set ? As<T>(Get(set, &INamedSet::get_ItemByName, name)) : nullptr;
}

}  // namespace kovu
