#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kovu {

/// A set of cell numbers 0 .. size - 1 of one raster window, or of element numbers. It is either one flat bit array or,
/// for windows too large for that, pages of 8192 cells that exist only where members are or were; released pages are
/// pooled and reused. The owner chooses the form before `Reset` and the set never changes it, except through `Assign`.
/// A set built from runs answers `Contains` only.
///
/// Numbers outside 0 .. size - 1 are never members, and adding or removing them does nothing.
class CellSet {
 public:
  static constexpr int64_t kPageCells = 8192;
  static constexpr int64_t kPageWords = kPageCells / 32;
  using Page = std::array<uint32_t, kPageWords>;
  using Span = std::pair<int64_t, int64_t>;

  CellSet() = default;
  CellSet(const CellSet& other) { Assign(other); }
  CellSet& operator=(const CellSet& other) {
    if (this != &other) Assign(other);
    return *this;
  }
  CellSet(CellSet&&) noexcept = default;
  CellSet& operator=(CellSet&&) noexcept = default;

  /// Paged sets suit windows of more than `kPagedFrom` cells.
  void SetPaged(bool paged) { paged_ = paged; }
  bool IsPaged() const { return paged_; }
  void SetColumns(int64_t columns) { columns_ = columns; }
  int64_t Columns() const { return columns_; }
  int64_t Size() const { return size_; }

  /// Empties the set and makes it cover 0 .. size - 1. Throws `std::bad_alloc` when the flat array cannot be had.
  void Reset(int64_t size);
  /// Gives all memory back; the set covers nothing.
  void Clear();
  /// Removes every member and keeps size and form.
  void ClearMembers();
  /// A copy of the other's form, size, columns and members; runs are not copied.
  void Assign(const CellSet& other);
  /// Empties the set and keeps the runs, merged where they touch or overlap. The caller's queue is sorted.
  void SetRuns(std::deque<Span>& runs, int64_t columns);
  const std::deque<Span>& Runs() const { return runs_; }

  bool Contains(int64_t cell) const {
    // The flat array is by far the most common form, and walks and wavefronts ask it for every neighbour.
    if (!paged_ && runs_.empty()) {
      return cell >= 0 && cell < size_ && (words_[static_cast<size_t>(cell >> 5)] >> (cell & 31) & 1u) != 0;
    }
    return ContainsInPagesOrRuns(cell);
  }
  int64_t Count() const;
  /// The smallest member, or -1.
  int64_t First() const;

  void Add(int64_t cell) {
    if (cell < 0 || cell >= size_) return;
    if (!paged_) {
      words_[static_cast<size_t>(cell >> 5)] |= 1u << (cell & 31);
    } else {
      AddToPage(cell);
    }
  }
  void AddList(const std::vector<int64_t>& cells) {
    for (int64_t cell : cells) Add(cell);
  }
  void AddOffsets(int64_t base, const std::vector<int32_t>& offsets) {
    for (int32_t offset : offsets) Add(base + offset);
  }
  /// Both ends included; nothing when either lies outside or first > last.
  void AddRange(int64_t first, int64_t last);
  void Remove(int64_t cell);
  void RemoveList(const std::vector<int64_t>& cells) {
    for (int64_t cell : cells) Remove(cell);
  }
  /// Keeps, in order, the entries that lie inside and are no members.
  void KeepNonMembers(std::vector<int64_t>& cells) const;

  // Both sets in the same form and of the same size.
  void Subtract(const CellSet& other);
  void IntersectWith(const CellSet& other);
  void UnionWith(const CellSet& other);
  void XorWith(const CellSet& other);
  /// Every cell of 0 .. size - 1 flips.
  void Complement();
  /// Adds each cell n of 0 .. size - 1 for which n + d is a member of the other set, for d in 0, -1, +1 and those
  /// moved a row of `width` up or down: the cells next to the other's members, counted by number, so that the end of
  /// a row touches the start of the next. Two flat sets of one size are combined a word at a time; otherwise the
  /// other's members are walked one by one.
  void AddNeighboursOf(const CellSet& other, int64_t width);

  void ReleasePage(int64_t page);

 private:
  friend class CellSetIterator;

  Page* FindPage(int64_t page) const;
  Page& PageFor(int64_t page);
  Page* TakePage();
  void ReleasePages(int64_t last_page);
  bool Bit(int64_t cell) const;
  bool ContainsInPagesOrRuns(int64_t cell) const;
  void AddToPage(int64_t cell);

  int64_t size_ = 0;
  int64_t columns_ = 0;
  bool paged_ = false;
  std::vector<uint32_t> words_;
  std::unordered_map<int64_t, std::unique_ptr<Page>> pages_;
  std::vector<std::unique_ptr<Page>> pool_;
  mutable Page* cached_page_ = nullptr;
  mutable int64_t cached_page_number_ = -1;
  std::deque<Span> runs_;
};

/// Walks the members of a set upward or downward. A walk over a paged set covers all members, wherever it starts.
class CellSetIterator {
 public:
  explicit CellSetIterator(bool forward = true) : forward_(forward) {}
  void Start(const CellSet& set, int64_t from);
  /// The next member in the walk's direction, or -1.
  int64_t Next();

 private:
  /// The next member of a set of plain words from `candidate` on, stepping by `step`; -1 when none is left.
  int64_t NextInWords(int64_t candidate, int64_t step);
  /// The same over the listed pages of a paged set.
  int64_t NextInPages(int64_t candidate, int64_t step);
  const CellSet* set_ = nullptr;
  bool forward_ = true;
  int64_t position_ = -1;
  std::vector<int64_t> page_list_;
  int64_t cursor_ = -1;
};

}  // namespace kovu
