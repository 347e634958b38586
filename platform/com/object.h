#pragma once

#include <atomic>
#include <string_view>
#include <utility>

#include "platform/com/ref.h"

namespace kovu {

/// How much a class adds to the error info of its failures.
enum class ErrorSource { kNone, kName, kNameAndHelp };

/// What a creatable or persistable class says of itself, once, as its member `static constexpr ClassInfo kClass`.
struct ClassInfo {
  Guid id;
  std::wstring_view name;
  ErrorSource error_source = ErrorSource::kName;
};

/// The base of everything that is reference-counted. Create objects with Make; counting is thread-safe.
class Object : public virtual IUnknown {
 public:
  HRESULT QueryInterface(const Guid& iid, void** result) final;
  uint32_t AddRef() final;
  uint32_t Release() final;

  /// Null for a class without `kClass`, and while the constructor runs.
  const ClassInfo* Class() const { return class_; }
  /// Whether more than one reference to it is held.
  bool IsShared() const { return references_.load(std::memory_order_acquire) > 1; }

 protected:
  Object() = default;
  /// A copy is a new object of the same class.
  Object(const Object& other) : IUnknown(), class_(other.class_) {}
  Object& operator=(const Object&) { return *this; }
  ~Object() override = default;

  /// The part that implements `iid`, or null. Implements writes this; override it to answer conditionally.
  virtual void* FindInterface(const Guid& iid);
  /// For FindInterface of an outer object: the part that its aggregated `inner` has for `iid`, or null.
  static void* FindInnerInterface(IUnknown& inner, const Guid& iid);

 private:
  template <class T, class... Arguments>
  friend Ref<T> Make(Arguments&&... arguments);
  friend class InnerUnknown;

  std::atomic<uint32_t> references_ = 1;
  const ClassInfo* class_ = nullptr;
  IUnknown* outer_ = nullptr;
};

/// `Base` with the given interfaces added. List every interface that is to be answered, base interfaces included.
template <class Base, Interface... Interfaces>
class Implements : public Base, public virtual Interfaces... {
 protected:
  using Base::Base;

  void* FindInterface(const Guid& iid) override {
    void* part = nullptr;
    (void)((iid == Interfaces::kIid && (part = static_cast<Interfaces*>(this))) || ...);
    return part ? part : Base::FindInterface(iid);
  }
};

template <class T, class... Arguments>
Ref<T> Make(Arguments&&... arguments) {
  T* object = new T(std::forward<Arguments>(arguments)...);
  if constexpr (requires { T::kClass; }) static_cast<Object*>(object)->class_ = &T::kClass;
  return Ref<T>::Adopt(object);
}

/// The class record of an object, or null.
const ClassInfo* ClassOf(const IUnknown* object);

/// Makes a new object a part of `outer`: its interfaces count and answer as the outer object's from now on. The result
/// is the part's own unknown, which the outer object keeps and passes to FindInnerInterface.
Ref<IUnknown> Aggregate(Ref<Object> part, IUnknown& outer);

}  // namespace kovu
