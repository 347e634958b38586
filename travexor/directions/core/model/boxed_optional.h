#pragma once

#include <memory>
#include <utility>

namespace kovu::travexor::directions {

/// An optional value kept apart from its owner, for a large member that few owners have: an empty one takes the room
/// of a pointer, where `std::optional` would take that of the whole value in every owner. It copies its value, as
/// `std::optional` does.
template <class T>
class boxed_optional {
 public:
  boxed_optional() = default;
  boxed_optional(const boxed_optional& other) : value_(other ? std::make_unique<T>(*other) : nullptr) {}
  boxed_optional(boxed_optional&&) noexcept = default;
  boxed_optional& operator=(const boxed_optional& other) {
    if (this != &other) value_ = other ? std::make_unique<T>(*other) : nullptr;
    return *this;
  }
  boxed_optional& operator=(boxed_optional&&) noexcept = default;
  boxed_optional& operator=(T value) {
    if (value_) {
      *value_ = std::move(value);
    } else {
      value_ = std::make_unique<T>(std::move(value));
    }
    return *this;
  }

  explicit operator bool() const { return value_ != nullptr; }
  bool has_value() const { return value_ != nullptr; }
  void reset() { value_.reset(); }

  /// Only when it has a value.
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return value_.get(); }
  const T* operator->() const { return value_.get(); }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace kovu::travexor::directions
