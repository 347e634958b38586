/*
 * Wraps a std::vector so that growth, shrinking and the size limit follow fixed rules and not
 * those of the library. Adding and inserting make room through Grow first, so the vector never has
 * to reallocate by itself, and Remove gives memory back through Shrink once enough room stands
 * empty. Requested sizes go through Fits and RoundedReserve, which both count one spare element.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace kovu {

/// A growable array in one buffer of less than 2 GB. It grows by half and gives memory back as it empties. Running out
/// of memory throws std::bad_alloc and leaves the array as it was.
template <class T>
class BaseArray {
  // std::vector<bool> packs flags into bits and has no data() for the pointer access below.
  static_assert(!std::is_same_v<T, bool>, "Use uint8_t for flags.");

 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  explicit BaseArray(uint32_t reserved_elements = 0) {
    if (reserved_elements > kMaxBytes) throw std::out_of_range("value out of range of the long");
    if (!Fits(reserved_elements)) throw std::out_of_range("BaseArray cReservedElements");
    items_.reserve(RoundedReserve(reserved_elements));
  }

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Has no bounds check, and the pointer holds only until the buffer is next replaced or freed.
  T* ElementAt(int32_t index) { return data() + index; }
  const T* ElementAt(int32_t index) const { return data() + index; }

  // Taking the element by value lets a caller add one of the array's own, which Grow would
  // otherwise move away first.
  void Add(T element) {
    if (size() == capacity()) Grow();
    items_.push_back(std::move(element));
  }

  /// A negative index appends.
  void Insert(T element, int32_t index) {
    if (index < 0) index = Count();
    CheckBounds(index <= Count());
    if (size() == capacity()) Grow();
    items_.insert(items_.begin() + index, std::move(element));
  }

  /// A negative index removes the last element.
  void Remove(int32_t index) {
    if (empty()) throw std::out_of_range("Cannot call Remove on empty BaseArray");
    if (index < 0) index = Count() - 1;
    CheckBounds(index < Count());
    items_.erase(items_.begin() + index);
    // For 4-byte elements kThreshold is 256, so room for 256 or fewer is never given back, and
    // room for 1000 shrinks at 666 elements.
    if (size() + kThreshold < capacity() && size() * 3 / 2 < capacity()) Shrink();
  }

  /// Empties the array and gives it room for `count` elements. False, and no buffer, for a count out of range.
  bool SetSize(int32_t count) {
    Free();
    if (count < 0 || !Fits(count)) return false;
    items_.reserve(RoundedReserve(count));
    return true;
  }

  /// Within the reserve. New elements are zero.
  void SetCount(int32_t count) {
    CheckBounds(count >= 0 && static_cast<size_t>(count) <= capacity());
    items_.resize(count);
  }

  void RemoveAll() { items_.clear(); }
  void Free() { items_ = std::vector<T>(); }

  size_t size() const { return items_.size(); }
  size_t capacity() const { return items_.capacity(); }
  bool empty() const { return items_.empty(); }
  T* data() { return items_.data(); }
  const T* data() const { return items_.data(); }
  T* begin() { return data(); }
  T* end() { return data() + size(); }
  const T* begin() const { return data(); }
  const T* end() const { return data() + size(); }
  T& operator[](size_t index) { return items_[index]; }
  const T& operator[](size_t index) const { return items_[index]; }
  T& back() { return items_.back(); }
  const T& back() const { return items_.back(); }
  void push_back(T element) { Add(std::move(element)); }
  void pop_back() { Remove(-1); }
  void clear() { RemoveAll(); }

 private:
  static constexpr size_t kMaxBytes = std::numeric_limits<int32_t>::max();
  static constexpr size_t kSmallStep = 64;
  static constexpr size_t kLargeStep = 1024;
  static constexpr size_t kThreshold = kLargeStep / sizeof(T);

  static void CheckBounds(bool inside) {
    if (!inside) throw std::out_of_range("value outside of BaseArray bounds");
  }

  static bool Fits(size_t count) { return (count + 1) * sizeof(T) <= kMaxBytes; }

  // 20 elements of 4 bytes take 84 bytes with the spare one, rounded up to 128, so 32 fit. Near
  // the limit the unrounded bytes are used.
  static size_t RoundedReserve(size_t count) {
    const size_t bytes = (count + 1) * sizeof(T);
    const size_t step = count <= kThreshold ? kSmallStep : kLargeStep;
    const size_t rounded = (bytes + step - 1) / step * step;
    return (rounded > kMaxBytes ? bytes : rounded) / sizeof(T);
  }

  void Grow() {
    // One place for the new element and one spare, the same limit as in Fits. With 4-byte elements
    // the room goes from 0 to 16, 25 and 39; near the limit it grows by two at a time.
    const size_t least = capacity() + 2;
    if (least * sizeof(T) > kMaxBytes) throw std::bad_alloc();
    const size_t wanted = std::max({(capacity() + 1) * 3 / 2, kSmallStep / sizeof(T), least});
    items_.reserve(wanted * sizeof(T) > kMaxBytes ? least : wanted);
  }

  void Shrink() {
    std::vector<T> smaller;
    // Allocated before an element moves, so that a failure leaves items_ whole.
    smaller.reserve(RoundedReserve(size()));
    smaller.assign(std::make_move_iterator(items_.begin()), std::make_move_iterator(items_.end()));
    items_.swap(smaller);
  }

  std::vector<T> items_;
};

}  // namespace kovu
