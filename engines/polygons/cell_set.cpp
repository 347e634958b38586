/*
 * Keeps sets of numbered cells as bits and walks their members in order. Flat sets index one word
 * array directly; paged sets look pages up in a hash map and remember the last page found, so work
 * on nearby cells seldom searches the map. Writers that need an absent page get a zeroed one,
 * while readers take an absent page as empty. Released pages go to a pool that later writes draw
 * on first. Form and size must be set before members are added, and counting relies on the bits
 * past the size staying zero. A walk keeps a pointer to its set, which must outlive it.
 */
#include "engines/polygons/cell_set.h"

#include <algorithm>
#include <bit>
#include <new>

namespace kovu {
namespace {

constexpr uint32_t kAllOnes = 0xffffffffu;

// A cell number splits into page, word and bit; the shift by 13 matches the 8192 cells of a page.
// Cell 20005 lies in page 2, which starts at 16384, and the remaining 3621 give word 113 and bit
// 5.
int64_t PageOf(int64_t cell) { return cell >> 13; }
size_t WordInPage(int64_t cell) { return static_cast<size_t>((cell >> 5) & (CellSet::kPageWords - 1)); }
uint32_t BitOf(int64_t cell) { return 1u << (cell & 31); }

}  // namespace

// Only hits are remembered, so a page created after a miss is still found. The cache is written
// even by const reads, so one paged set must not be read on several threads at once.
CellSet::Page* CellSet::FindPage(int64_t page) const {
  if (page == cached_page_number_) return cached_page_;
  const auto found = pages_.find(page);
  if (found == pages_.end()) return nullptr;
  cached_page_number_ = page;
  cached_page_ = found->second.get();
  return cached_page_;
}

// The caller owns the returned page. Pooled pages still carry their old bits, hence the fill
// before reuse.
CellSet::Page* CellSet::TakePage() {
  if (pool_.empty()) return new Page{};
  Page* page = pool_.back().release();
  pool_.pop_back();
  page->fill(0);
  return page;
}

// The reference survives growth of the map, which holds pointers to the pages and not the pages
// themselves; it ends when the page is released.
CellSet::Page& CellSet::PageFor(int64_t page) {
  if (Page* found = FindPage(page)) return *found;
  Page* fresh = TakePage();
  pages_.emplace(page, std::unique_ptr<Page>(fresh));
  cached_page_number_ = page;
  cached_page_ = fresh;
  return *fresh;
}

void CellSet::ReleasePage(int64_t page) {
  const auto found = pages_.find(page);
  if (found == pages_.end()) return;
  pool_.push_back(std::move(found->second));
  pages_.erase(found);
  // The cache is dropped whichever page was released, since it may point at the one now in the
  // pool.
  cached_page_ = nullptr;
  cached_page_number_ = -1;
}

void CellSet::ReleasePages(int64_t last_page) {
  // When the map has no more entries than 0 .. last_page has numbers, it is emptied in one pass
  // instead of one lookup per number.
  if (pages_.size() <= static_cast<size_t>(last_page) + 1) {
    for (auto& [number, page] : pages_) pool_.push_back(std::move(page));
    pages_.clear();
  } else {
    for (int64_t page = 0; page <= last_page; ++page) ReleasePage(page);
  }
  cached_page_ = nullptr;
  cached_page_number_ = -1;
}

void CellSet::Reset(int64_t size) {
  size = std::max<int64_t>(size, 0);
  if (!paged_) {
    ReleasePages(PageOf(size_) + 1);
    pages_.clear();
    pool_.clear();
    // Rounds up to whole words: 8200 cells need 256 full words and one more for the last 8 cells.
    const size_t word_count = static_cast<size_t>(size / 32 + (size % 32 != 0));
    if (word_count <= words_.capacity()) {
      words_.assign(word_count, 0);
    } else {
      // A window too large for one flat array is a failure the caller must hear of, not an empty set.
      if (word_count > words_.max_size()) throw std::bad_alloc();
      // The new array is built before the old one is given up, so a failed allocation leaves
      // `words_` and `size_` matching each other.
      std::vector<uint32_t> fresh(word_count, 0);
      words_.swap(fresh);
    }
  } else {
    words_.clear();
    words_.shrink_to_fit();
    // Pages move to the pool here, where the flat form empties it, so a paged set that is reset
    // again and again reuses its memory.
    ReleasePages(PageOf(size_) + 1);
    pages_.clear();
  }
  size_ = size;
}

// The form is the one thing that stays: `paged_` is not touched, so a later `Reset` builds the
// same kind of set.
void CellSet::Clear() {
  words_.clear();
  words_.shrink_to_fit();
  pages_.clear();
  pool_.clear();
  runs_.clear();
  cached_page_ = nullptr;
  cached_page_number_ = -1;
  size_ = 0;
  columns_ = 0;
}

void CellSet::ClearMembers() {
  if (!paged_) {
    std::fill(words_.begin(), words_.end(), 0u);
  } else {
    ReleasePages(PageOf(size_));
  }
}

// The other must be a different set, because this one is cleared before anything is copied. Pages
// are copied deeply, and the cache stays empty until the first lookup here.
void CellSet::Assign(const CellSet& other) {
  Clear();
  paged_ = other.paged_;
  columns_ = other.columns_;
  size_ = other.size_;
  if (paged_) {
    pages_.reserve(other.pages_.size());
    for (const auto& [number, page] : other.pages_) pages_.emplace(number, std::make_unique<Page>(*page));
  } else {
    words_ = other.words_;
  }
}

void CellSet::SetRuns(std::deque<Span>& runs, int64_t columns) {
  Clear();
  columns_ = columns;
  std::sort(runs.begin(), runs.end(), [](const Span& a, const Span& b) { return a.first < b.first; });
  for (size_t i = 0; i < runs.size();) {
    Span merged = runs[i++];
    // The + 1 joins runs that merely touch: {1, 4}, {5, 9}, {12, 13} become {1, 9}, {12, 13}. The
    // maximum below keeps the longer end when a run lies inside the one before.
    while (i < runs.size() && runs[i].first <= merged.second + 1) {
      merged.second = std::max(merged.second, runs[i].second);
      ++i;
    }
    runs_.push_back(merged);
  }
}

bool CellSet::Bit(int64_t cell) const {
  if (cell < 0 || cell >= size_) return false;
  if (!paged_) return (words_[static_cast<size_t>(cell >> 5)] & BitOf(cell)) != 0;
  const Page* page = FindPage(PageOf(cell));
  return page && ((*page)[WordInPage(cell)] & BitOf(cell)) != 0;
}

// Relies on the runs being sorted and disjoint, as `SetRuns` leaves them. With {1, 9} and {12,
// 13}, cell 10 falls back to {1, 9} and is refused because it lies past 9.
bool CellSet::ContainsInPagesOrRuns(int64_t cell) const {
  if (runs_.empty()) return Bit(cell);
  // The last run that starts at or before the cell decides.
  auto after = std::upper_bound(runs_.begin(), runs_.end(), cell,
                                [](int64_t value, const Span& run) { return value < run.first; });
  if (after == runs_.begin()) return false;
  --after;
  return after->first <= cell && cell <= after->second;
}

// Words are counted whole without a check against the size, which is why `Complement` and
// `AddNeighboursOf` clear the tail of the last word.
int64_t CellSet::Count() const {
  int64_t count = 0;
  if (!paged_) {
    for (uint32_t word : words_) count += std::popcount(word);
  } else {
    for (const auto& [number, page] : pages_) {
      if (number * kPageCells >= size_) continue;
      for (uint32_t word : *page) count += std::popcount(word);
    }
  }
  return count;
}

int64_t CellSet::First() const {
  if (size_ < 1) return -1;
  if (!paged_) {
    for (size_t i = 0; i < words_.size(); ++i) {
      if (words_[i] != 0) return static_cast<int64_t>(i) * 32 + std::countr_zero(words_[i]);
    }
    return -1;
  }
  // The map has no order, so every page that could still hold a smaller cell is looked at. Within
  // a page the first nonzero word holds its smallest member, so the scan stops there.
  int64_t best = -1;
  for (const auto& [number, page] : pages_) {
    if (best >= 0 && number * kPageCells > best) continue;
    for (size_t i = 0; i < page->size(); ++i) {
      if ((*page)[i] != 0) {
        const int64_t cell = number * kPageCells + static_cast<int64_t>(i) * 32 + std::countr_zero((*page)[i]);
        if (cell < size_ && (best < 0 || cell < best)) best = cell;
        break;
      }
    }
  }
  return best;
}

void CellSet::AddToPage(int64_t cell) { PageFor(PageOf(cell))[WordInPage(cell)] |= BitOf(cell); }

void CellSet::Remove(int64_t cell) {
  if (cell < 0 || cell >= size_) return;
  if (!paged_) {
    words_[static_cast<size_t>(cell >> 5)] &= ~BitOf(cell);
  } else if (Page* page = FindPage(PageOf(cell))) {
    (*page)[WordInPage(cell)] &= ~BitOf(cell);
  }
}

void CellSet::AddRange(int64_t first, int64_t last) {
  if (first == last) return Add(first);
  if (first < 0 || last < 0 || first >= size_ || last >= size_ || first > last) return;
  // The masks cover the partial words at both ends. For 5 .. 40, `low` keeps bits 5 to 31 of word
  // 0 and `high` bits 0 to 8 of word 1; when both ends share a word, only the overlap of the masks
  // may be set.
  const uint32_t low = kAllOnes << (first & 31);
  const uint32_t high = kAllOnes >> (31 - (last & 31));
  if (!paged_) {
    const size_t a = static_cast<size_t>(first >> 5), b = static_cast<size_t>(last >> 5);
    if (a == b) {
      words_[a] |= low & high;
      return;
    }
    words_[a] |= low;
    words_[b] |= high;
    std::fill(words_.begin() + static_cast<ptrdiff_t>(a) + 1, words_.begin() + static_cast<ptrdiff_t>(b), kAllOnes);
    return;
  }
  const int64_t page_a = PageOf(first), page_b = PageOf(last);
  const size_t a = WordInPage(first), b = WordInPage(last);
  if (page_a == page_b) {
    Page& page = PageFor(page_a);
    if (a == b) {
      page[a] |= low & high;
      return;
    }
    page[a] |= low;
    page[b] |= high;
    std::fill(page.begin() + static_cast<ptrdiff_t>(a) + 1, page.begin() + static_cast<ptrdiff_t>(b), kAllOnes);
    return;
  }
  // Across pages, the first is filled to its end, those between entirely, and the last up to its
  // end word. 8190 .. 16390 sets the top two bits of page 0, all of page 1 and bits 0 to 6 of page
  // 2.
  Page& start = PageFor(page_a);
  start[a] |= low;
  std::fill(start.begin() + static_cast<ptrdiff_t>(a) + 1, start.end(), kAllOnes);
  for (int64_t middle = page_a + 1; middle < page_b; ++middle) PageFor(middle).fill(kAllOnes);
  Page& end = PageFor(page_b);
  end[b] |= high;
  std::fill(end.begin(), end.begin() + static_cast<ptrdiff_t>(b), kAllOnes);
}

// Entries outside the set are dropped along with members; duplicates among the kept ones remain.
void CellSet::KeepNonMembers(std::vector<int64_t>& cells) const {
  std::vector<int64_t> kept;
  kept.reserve(cells.size());
  for (int64_t cell : cells) {
    if (cell >= 0 && cell < size_ && !Bit(cell)) kept.push_back(cell);
  }
  cells.swap(kept);
}

void CellSet::Subtract(const CellSet& other) {
  if (!paged_) {
    const size_t n = std::min(words_.size(), other.words_.size());
    for (size_t i = 0; i < n; ++i) words_[i] &= ~other.words_[i];
    return;
  }
  // Pages the other lacks have nothing to take away, and pages emptied here stay in the map.
  for (auto& [number, page] : pages_) {
    if (const Page* theirs = other.FindPage(number)) {
      for (size_t i = 0; i < kPageWords; ++i) (*page)[i] &= ~(*theirs)[i];
    }
  }
}

void CellSet::IntersectWith(const CellSet& other) {
  if (!paged_) {
    for (size_t i = 0; i < words_.size(); ++i) words_[i] &= i < other.words_.size() ? other.words_[i] : 0u;
    return;
  }
  // Pages the other lacks lose all members. They are released after the loop, because erasing the
  // current entry would invalidate the iterator the loop stands on.
  std::vector<int64_t> missing;
  for (auto& [number, page] : pages_) {
    if (const Page* theirs = other.FindPage(number)) {
      for (size_t i = 0; i < kPageWords; ++i) (*page)[i] &= (*theirs)[i];
    } else {
      missing.push_back(number);
    }
  }
  for (int64_t number : missing) ReleasePage(number);
}

void CellSet::UnionWith(const CellSet& other) {
  if (!paged_) {
    const size_t n = std::min(words_.size(), other.words_.size());
    for (size_t i = 0; i < n; ++i) words_[i] |= other.words_[i];
    return;
  }
  for (const auto& [number, theirs] : other.pages_) {
    // A page missing here starts as zeros, so combining it with theirs yields a plain copy.
    Page& page = PageFor(number);
    for (size_t i = 0; i < kPageWords; ++i) page[i] |= (*theirs)[i];
  }
}

void CellSet::XorWith(const CellSet& other) {
  if (!paged_) {
    const size_t n = std::min(words_.size(), other.words_.size());
    for (size_t i = 0; i < n; ++i) words_[i] ^= other.words_[i];
    return;
  }
  for (const auto& [number, theirs] : other.pages_) {
    Page& page = PageFor(number);
    for (size_t i = 0; i < kPageWords; ++i) page[i] ^= (*theirs)[i];
  }
}

void CellSet::AddNeighboursOf(const CellSet& other, int64_t width) {
  const int64_t offsets[] = {0, -1, 1, width - 1, width, width + 1, -width - 1, -width, -width + 1};
  if (paged_ || other.paged_ || !other.runs_.empty() || other.size_ != size_) {
    CellSetIterator walk;
    walk.Start(other, -1);
    for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) {
      // A member m of the other makes n = m - d a neighbour; `Add` drops results outside the
      // window.
      for (const int64_t d : offsets) Add(cell - d);
    }
    return;
  }
  // Bit n of the result is bit n + d of the other's words.
  const auto count = static_cast<int64_t>(words_.size());
  // The other must not be this set: bits written for one offset would be read again for the next.
  const std::vector<uint32_t>& from = other.words_;
  for (const int64_t d : offsets) {
    // An offset is q whole words and r bits. For d = 33, both are 1, so word i joins word i + 1
    // shifted right by 1 with word i + 2 shifted left by 31. When r is 0 the second part is
    // skipped, as shifting 32 bits by 32 is undefined.
    const int64_t shift = d >= 0 ? d : -d, q = shift >> 5;
    const int r = static_cast<int>(shift & 31);
    for (int64_t i = 0; i < count; ++i) {
      uint32_t word = 0;
      if (d >= 0) {
        if (i + q < count) word = from[static_cast<size_t>(i + q)] >> r;
        if (r != 0 && i + q + 1 < count) word |= from[static_cast<size_t>(i + q + 1)] << (32 - r);
      } else {
        if (i - q >= 0) word = from[static_cast<size_t>(i - q)] << r;
        if (r != 0 && i - q - 1 >= 0) word |= from[static_cast<size_t>(i - q - 1)] >> (32 - r);
      }
      words_[static_cast<size_t>(i)] |= word;
    }
  }
  // Shifting can push bits past the size: with 40 cells, member 39 also yields 40, which the mask
  // of the low 8 bits removes.
  if (size_ % 32 != 0 && !words_.empty()) words_.back() &= (1u << (size_ % 32)) - 1;
}

void CellSet::Complement() {
  if (!paged_) {
    for (uint32_t& word : words_) word = ~word;
    if (size_ % 32 != 0 && !words_.empty()) words_.back() &= (1u << (size_ % 32)) - 1;
    return;
  }
  // Without this return an empty set would get a page numbered -1 below.
  if (size_ == 0) return;
  const int64_t last_page = PageOf(size_ - 1);
  for (int64_t number = 0; number <= last_page; ++number) {
    if (Page* page = FindPage(number)) {
      for (uint32_t& word : *page) word = ~word;
    } else {
      PageFor(number).fill(kAllOnes);
    }
  }
  Page& last = PageFor(last_page);
  // The last page was flipped whole, so the cells past the size are cleared again: for size 10000
  // these are 10000 .. 16383.
  for (int64_t cell = size_; cell < (last_page + 1) * kPageCells; ++cell) last[WordInPage(cell)] &= ~BitOf(cell);
}

// In a flat set `from` itself is not visited, as the first step moves off it: -1 starts an upward
// walk at cell 0 and the size starts a downward walk at the last cell. The page list is fixed
// here, so pages created later are not walked.
void CellSetIterator::Start(const CellSet& set, int64_t from) {
  set_ = &set;
  page_list_.clear();
  cursor_ = -1;
  position_ = from;
  if (from < 0 || from > set.size_) position_ = forward_ ? -1 : set.size_;
  if (!set.paged_) return;
  for (const auto& [number, page] : set.pages_) {
    if (number * CellSet::kPageCells < set.size_) page_list_.push_back(number);
  }
  if (forward_) {
    std::sort(page_list_.begin(), page_list_.end());
  } else {
    std::sort(page_list_.begin(), page_list_.end(), std::greater<>());
  }
  if (page_list_.empty()) {
    set_ = nullptr;
    return;
  }
  cursor_ = 0;
  // One cell outside the first listed page, so that the first step lands on its first or last
  // cell.
  position_ = forward_ ? page_list_[0] * CellSet::kPageCells - 1 : (page_list_[0] + 1) * CellSet::kPageCells;
}

int64_t CellSetIterator::Next() {
  if (!set_) return -1;
  const int64_t step = forward_ ? 1 : -1;
  const int64_t candidate = position_ + step;
  return set_->paged_ ? NextInPages(candidate, step) : NextInWords(candidate, step);
}

int64_t CellSetIterator::NextInWords(int64_t candidate, int64_t step) {
  for (; candidate >= 0 && candidate < set_->size_; candidate += step) {
    const uint32_t word = set_->words_[static_cast<size_t>(candidate >> 5)];
    if (word == 0) {
      // Skip the rest of an empty word.
      candidate = forward_ ? (candidate | 31) : (candidate & ~int64_t{31});
      continue;
    }
    if (word & (1u << (candidate & 31))) return position_ = candidate;
  }
  return -1;
}

int64_t CellSetIterator::NextInPages(int64_t candidate, int64_t step) {
  while (cursor_ >= 0 && static_cast<size_t>(cursor_) < page_list_.size()) {
    const int64_t page_number = page_list_[static_cast<size_t>(cursor_)];
    const int64_t first = page_number * CellSet::kPageCells, last = first + CellSet::kPageCells - 1;
    // Happens after a member at the page's edge was returned, such as 8191 on an upward walk,
    // whose next candidate 8192 belongs to another page.
    if (candidate < first || candidate > last) {
      // Walked off the listed page: the next listed page starts afresh.
      const bool ahead = forward_ ? candidate < first : candidate > last;
      if (!ahead) {
        ++cursor_;
        if (static_cast<size_t>(cursor_) >= page_list_.size()) break;
        const int64_t next = page_list_[static_cast<size_t>(cursor_)] * CellSet::kPageCells;
        candidate = forward_ ? next : next + CellSet::kPageCells - 1;
        continue;
      }
      candidate = forward_ ? first : last;
    }
    // Null if the page was released since `Start`; the walk then passes on to the next listed
    // page.
    const CellSet::Page* page = set_->FindPage(page_number);
    for (; page && candidate >= first && candidate <= last; candidate += step) {
      if (candidate >= set_->size_) {
        // Upward, nothing further on this page can count; downward, the walk steps on until it
        // comes below the size.
        if (forward_) break;
        continue;
      }
      const uint32_t word = (*page)[WordInPage(candidate)];
      if (word == 0) {
        candidate = forward_ ? (candidate | 31) : (candidate & ~int64_t{31});
        continue;
      }
      if (word & BitOf(candidate)) return position_ = candidate;
    }
    ++cursor_;
    if (static_cast<size_t>(cursor_) < page_list_.size()) {
      candidate = forward_ ? page_list_[static_cast<size_t>(cursor_)] * CellSet::kPageCells
                           : page_list_[static_cast<size_t>(cursor_)] * CellSet::kPageCells + CellSet::kPageCells - 1;
    }
  }
  return -1;
}

}  // namespace kovu
