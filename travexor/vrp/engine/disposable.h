#pragma once

#include <memory>
#include <memory_resource>
#include <new>
#include <utility>

namespace VRP {

/// An object that an engine made from its memory resource. It is released by `dispose`, never deleted.
class Disposable_base {
 public:
  virtual void dispose() noexcept = 0;

 protected:
  virtual ~Disposable_base() = default;
};

struct Disposer {
  void operator()(Disposable_base* object) const { object->dispose(); }
};

/// Owns an object made by an engine; empty when it could not be made.
template <typename T>
using Handle = std::unique_ptr<T, Disposer>;

/// Gives `Implementation` a factory that allocates from a memory resource and the `dispose` that matches it.
template <typename Implementation, typename Interface>
class Disposable : public Interface {
 public:
  using Interface::Interface;

  /// Empty when memory runs out.
  template <typename... Arguments>
  static Handle<Implementation> create(std::pmr::memory_resource* resource, Arguments&&... arguments) {
    try {
      auto* object =
          std::pmr::polymorphic_allocator<>(resource).new_object<Implementation>(std::forward<Arguments>(arguments)...);
      object->resource_ = resource;
      return Handle<Implementation>(object);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
  }

  void dispose() noexcept final {
    std::pmr::polymorphic_allocator<>(resource_).delete_object(static_cast<Implementation*>(this));
  }

 private:
  std::pmr::memory_resource* resource_ = nullptr;
};

}  // namespace VRP
