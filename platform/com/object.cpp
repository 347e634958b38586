#include "platform/com/object.h"

#include <cassert>

namespace kovu {

HRESULT Object::QueryInterface(const Guid& iid, void** result) {
  if (outer_) return outer_->QueryInterface(iid, result);
  if (!result) return E_POINTER;
  *result = FindInterface(iid);
  if (!*result) return E_NOINTERFACE;
  AddRef();
  return S_OK;
}

uint32_t Object::AddRef() {
  return outer_ ? outer_->AddRef() : references_.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t Object::Release() {
  if (outer_) return outer_->Release();
  const uint32_t left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
  if (left == 0) {
    // A destructor that briefly holds a Ref to its own object must not destroy it a second time.
    references_.store(1, std::memory_order_relaxed);
    delete this;
  }
  return left;
}

void* Object::FindInterface(const Guid& iid) { return iid == IUnknown::kIid ? static_cast<IUnknown*>(this) : nullptr; }

/// The non-delegating unknown of an aggregated object, and its only owner.
class InnerUnknown final : public Object {
 public:
  InnerUnknown(Ref<Object> part, IUnknown& outer) : part_(std::move(part)) {
    assert(part_->references_ == 1);
    part_->outer_ = &outer;
  }
  ~InnerUnknown() override { part_->outer_ = nullptr; }

  void* FindPart(const Guid& iid) const { return part_->FindInterface(iid); }

 private:
  Ref<Object> part_;
};

void* Object::FindInnerInterface(IUnknown& inner, const Guid& iid) {
  return iid == IUnknown::kIid ? nullptr : dynamic_cast<InnerUnknown&>(inner).FindPart(iid);
}

const ClassInfo* ClassOf(const IUnknown* object) {
  const auto* whole = dynamic_cast<const Object*>(object);
  return whole ? whole->Class() : nullptr;
}

Ref<IUnknown> Aggregate(Ref<Object> part, IUnknown& outer) { return Make<InnerUnknown>(std::move(part), outer); }

}  // namespace kovu
