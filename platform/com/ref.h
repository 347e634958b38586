#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

#include "platform/com/error.h"
#include "platform/com/unknown.h"

namespace kovu {

/// An owning pointer to a reference-counted object. It converts to and from `T*`, which is how objects are passed in.
/// `T` may be const, and need only be declared wherever a Ref is merely held, copied or dropped.
template <class T>
class Ref {
 public:
  constexpr Ref() = default;
  constexpr Ref(std::nullptr_t) {}
  Ref(T* object) : object_(object), counted_(CountedPart(object)) { Retain(); }
  Ref(const Ref& other) : object_(other.object_), counted_(other.counted_) { Retain(); }
  Ref(Ref&& other) noexcept { swap(other); }
  template <class U>
  requires std::is_convertible_v<U*, T*> Ref(Ref<U> other)
      : object_(std::exchange(other.object_, nullptr)), counted_(std::exchange(other.counted_, nullptr)) {}
  ~Ref() {
    if (counted_) counted_->Release();
  }

  Ref& operator=(Ref other) noexcept {
    swap(other);
    return *this;
  }

  /// Takes over a reference that the caller already owns.
  static Ref Adopt(T* object) {
    Ref ref;
    ref.object_ = object;
    ref.counted_ = CountedPart(object);
    return ref;
  }
  /// Hands the reference to the caller.
  [[nodiscard]] T* Detach() {
    counted_ = nullptr;
    return std::exchange(object_, nullptr);
  }

  T* get() const { return object_; }
  T* operator->() const { return object_; }
  T& operator*() const { return *object_; }
  operator T*() const { return object_; }

  void reset() { Ref().swap(*this); }
  void swap(Ref& other) noexcept {
    std::swap(object_, other.object_);
    std::swap(counted_, other.counted_);
  }

 private:
  template <class U>
  friend class Ref;

  static IUnknown* CountedPart(T* object) { return const_cast<std::remove_const_t<T>*>(object); }
  void Retain() {
    if (counted_) counted_->AddRef();
  }

  T* object_ = nullptr;
  IUnknown* counted_ = nullptr;
};

/// The object as a `T`, or null if it is none (or null). An interface is asked for; a class is tested for.
template <class T>
Ref<T> As(const IUnknown* object) {
  if (!object) return nullptr;
  auto* unknown = const_cast<IUnknown*>(object);
  if constexpr (Interface<T>) {
    void* result = nullptr;
    unknown->QueryInterface(T::kIid, &result);
    return Ref<T>::Adopt(static_cast<T*>(result));
  } else {
    if (T* found = dynamic_cast<T*>(unknown)) return found;
    // An aggregated part stands for its outer object.
    const Ref<IUnknown> outer = As<IUnknown>(unknown);
    return outer == unknown ? nullptr : dynamic_cast<T*>(outer.get());
  }
}

template <class T>
bool Is(const IUnknown* object) {
  return As<T>(object) != nullptr;
}

/// As, for an object that must be a `T`: throws E_POINTER for null and E_NOINTERFACE for anything else.
template <class T>
Ref<T> Require(const IUnknown* object) {
  Ref<T> result = As<T>(object);
  if (!result) throw HrException(object ? E_NOINTERFACE : E_POINTER);
  return result;
}

/// Whether both are parts of one object, aggregated parts included.
inline bool SameObject(const IUnknown* a, const IUnknown* b) { return As<IUnknown>(a).get() == As<IUnknown>(b).get(); }

}  // namespace kovu
