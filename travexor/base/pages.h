#pragma once

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace kovu {

/// A random-access iterator over a container that has operator[].
template <class Container, class T>
class IndexIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = std::remove_const_t<T>;
  using difference_type = std::ptrdiff_t;
  using pointer = T*;
  using reference = T&;

  IndexIterator() = default;
  IndexIterator(Container* container, size_t index)
      : container_(container), index_(static_cast<difference_type>(index)) {}

  T& operator*() const { return (*container_)[index_]; }
  T* operator->() const { return &**this; }
  T& operator[](difference_type offset) const { return (*container_)[index_ + offset]; }

  IndexIterator& operator+=(difference_type offset) {
    index_ += offset;
    return *this;
  }
  IndexIterator& operator-=(difference_type offset) { return *this += -offset; }
  IndexIterator& operator++() { return *this += 1; }
  IndexIterator& operator--() { return *this -= 1; }
  IndexIterator operator++(int) { return std::exchange(*this, *this + 1); }
  IndexIterator operator--(int) { return std::exchange(*this, *this - 1); }

  friend IndexIterator operator+(IndexIterator at, difference_type offset) { return at += offset; }
  friend IndexIterator operator+(difference_type offset, IndexIterator at) { return at += offset; }
  friend IndexIterator operator-(IndexIterator at, difference_type offset) { return at -= offset; }
  difference_type operator-(const IndexIterator& other) const { return index_ - other.index_; }
  auto operator<=>(const IndexIterator&) const = default;

 private:
  Container* container_ = nullptr;
  difference_type index_ = 0;
};

/// A sequence kept in pages, so that its elements never move as it grows. The storage of the paged containers.
template <class T, size_t kPageSize>
class Pages {
 public:
  using value_type = T;
  using iterator = IndexIterator<Pages, T>;
  using const_iterator = IndexIterator<const Pages, const T>;

  Pages() = default;
  Pages(Pages&& other) noexcept : pages_(std::move(other.pages_)), size_(std::exchange(other.size_, 0)) {}
  Pages& operator=(Pages&& other) noexcept {
    pages_.swap(other.pages_);
    std::swap(size_, other.size_);
    return *this;
  }

  size_t size() const { return size_; }
  size_t capacity() const { return pages_.size() * kPageSize; }
  bool empty() const { return size_ == 0; }

  T& operator[](size_t index) { return pages_[index / kPageSize][index % kPageSize]; }
  const T& operator[](size_t index) const { return pages_[index / kPageSize][index % kPageSize]; }
  T& back() { return (*this)[size_ - 1]; }
  const T& back() const { return (*this)[size_ - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size_}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size_}; }

  /// Makes room for one more element.
  void Grow() {
    if (size_ == capacity()) pages_.push_back(std::make_unique<T[]>(kPageSize));
  }

  void push_back(T element) {
    Grow();
    (*this)[size_++] = std::move(element);
  }
  void pop_back() { (*this)[--size_] = T(); }

  /// Frees the pages. Elements that own something are released from the last to the first.
  void clear() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      while (!empty()) pop_back();
    }
    pages_.clear();
    size_ = 0;
  }

 private:
  std::vector<std::unique_ptr<T[]>> pages_;
  size_t size_ = 0;
};

}  // namespace kovu
