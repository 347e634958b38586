// The non-overlapping mode: each facility's cells, then the cells between facilities handed to whichever reaches
// them first, then one polygon per facility and break.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <span>
#include <vector>

#include "engines/polygons/cell_polygon_builder.h"
#include "engines/polygons/share_out.h"
#include "platform/geometry/topology.h"

namespace kovu {
namespace {

constexpr int64_t kPollEvery = 16384;

void Inflate(Envelope& envelope, double dx, double dy) {
  if (envelope.IsEmpty()) return;
  envelope.xmin -= dx, envelope.xmax += dx;
  envelope.ymin -= dy, envelope.ymax += dy;
}

void SizeLike(CellSet& set, const CellWindow& window) {
  set.SetPaged(window.CellCount() >= 0x80000000LL);
  set.SetColumns(window.Width());
  set.Reset(window.CellCount());
}

/// The cells of an area that a wavefront from every facility's cells hands out, and the steps and the cost at which
/// it stops.
struct SpreadArea {
  CellSet& area;
  float orthogonal_step;
  float diagonal_step;
  float limit;
  /// Whether a cell takes the least distance at which the front of the facility that first queued it reaches it, as
  /// a trim must: a cell first reached by a diagonal step is queued again where a straight one of the same facility
  /// reaches it nearer, and so passes on the rest of the trim. Otherwise a cell keeps the distance at which it was
  /// first queued. Either way the first facility to queue a cell keeps it, whatever the others offer later.
  bool least = false;
};

/// The cells that a spread to the least distances has queued and not yet taken, each with the facility that first
/// queued it and the least distance at which that facility's front has reached it. It is looked up at every step of
/// the spread, and holds only the front, so it is an open-addressed table that stays small enough for the cache.
class Front {
 public:
  struct Reach {
    float distance;
    int32_t key;
  };

  Front() { slots_.resize(kFirstCapacity); }

  /// The cell's reach, or null when it is not in the front.
  Reach* Find(int64_t cell) {
    for (size_t i = Home(cell);; i = Next(i)) {
      if (slots_[i].cell == cell) return &slots_[i].reach;
      if (slots_[i].cell == kEmpty) return nullptr;
    }
  }

  /// The cell's reach, and whether it was added with `reach` just now.
  std::pair<Reach*, bool> Insert(int64_t cell, Reach reach) {
    if (2 * (count_ + 1) > slots_.size()) Grow();
    size_t i = Home(cell);
    for (; slots_[i].cell != kEmpty; i = Next(i)) {
      if (slots_[i].cell == cell) return {&slots_[i].reach, false};
    }
    slots_[i] = {cell, reach};
    ++count_;
    return {&slots_[i].reach, true};
  }

  /// Takes out a cell that is in the front, shifting back the cells that probed past it.
  void Erase(int64_t cell) {
    size_t hole = Home(cell);
    while (slots_[hole].cell != cell) hole = Next(hole);
    for (size_t i = Next(hole); slots_[i].cell != kEmpty; i = Next(i)) {
      // The cell at `i` may fill the hole unless its home lies cyclically within (hole, i].
      if (((i - Home(slots_[i].cell)) & Mask()) >= ((i - hole) & Mask())) {
        slots_[hole] = slots_[i];
        hole = i;
      }
    }
    slots_[hole].cell = kEmpty;
    --count_;
  }

  void Clear() {
    if (count_ == 0) return;
    for (Slot& slot : slots_) slot.cell = kEmpty;
    count_ = 0;
  }

 private:
  static constexpr int64_t kEmpty = -1;
  static constexpr size_t kFirstCapacity = 1024;
  struct Slot {
    int64_t cell = kEmpty;
    Reach reach{};
  };

  size_t Mask() const { return slots_.size() - 1; }
  size_t Home(int64_t cell) const {
    // Fibonacci hashing: neighbouring cells, which differ by one or by a row, land far apart.
    return static_cast<size_t>((static_cast<uint64_t>(cell) * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
  }
  size_t Next(size_t i) const { return (i + 1) & Mask(); }

  void Grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.cell == kEmpty) continue;
      size_t i = Home(slot.cell);
      while (slots_[i].cell != kEmpty) i = Next(i);
      slots_[i] = slot;
    }
  }

  std::vector<Slot> slots_;
  size_t count_ = 0;
};

/// Hands out the cells of an area to the facility whose wavefront arrives first; the first facility to queue a cell
/// decides. What `facility` takes joins `own`, and `highest` follows the highest cell it takes.
///
/// A cell takes the facility of the cell whose pop queued it, so once the queue holds no cell of `facility` nothing
/// more can join `own`, and the spread stops there: the other facilities' fronts would only share out the rest among
/// themselves. Until then every push and pop is the same as in a spread to the end, so the cells are too, ties
/// between equal distances included.
///
/// A cell leaves the area as it is queued, so that one look tells whether a neighbour may still be queued; what is
/// left of the area after a spread is of no use. A spread to the least distances instead keeps, for each cell of the
/// front, the facility that first queued it and its least distance, queues it again only for that facility and only
/// nearer, and passes over the entries that a nearer one has overtaken. There a cell leaves the area as it is taken,
/// and the facilities' own cells as the spread starts: nothing reaches those nearer, since the steps are positive and
/// cells are taken in order of distance, so the area alone refuses every later push to them.
class Wavefront {
 public:
  Wavefront(int64_t width, uint32_t facility, const std::vector<std::pair<uint32_t, std::vector<int64_t>>>& lists,
            CellSet& own, CellSet& near, int64_t& highest, LabelledCellHeap& heap)
      : orthogonal_{-1, 1, static_cast<int32_t>(width), -static_cast<int32_t>(width)},
        diagonal_{static_cast<int32_t>(width) - 1, static_cast<int32_t>(width) + 1, -static_cast<int32_t>(width) - 1,
                  1 - static_cast<int32_t>(width)},
        facility_(facility),
        lists_(lists),
        width_(width),
        own_(own),
        near_(near),
        highest_(highest),
        heap_(heap) {
    heap_.Clear();
  }

  /// False when `keep_going` answers false.
  template <class Poll>
  bool Spread(const SpreadArea& spread, Poll keep_going) {
    return spread.least ? SpreadTo<true>(spread, keep_going) : SpreadTo<false>(spread, keep_going);
  }

  /// Empties the queue, for a spread over another area.
  void Restart() {
    heap_.Clear();
    queued_own_ = 0;
    front_.Clear();
  }

 private:
  template <bool kLeast, class Poll>
  bool SpreadTo(const SpreadArea& spread, Poll keep_going) {
    if (!ReachesArea(spread)) return true;
    // Only the cells next to the area push any; the others are passed over at one look each. Those cells are found
    // a word at a time in a flat set; a paged one would be walked member by member, and the band outside a window of
    // that size holds nearly all its cells, so there each cell looks at its own neighbours.
    const bool sieved = !spread.area.IsPaged();
    if (sieved) {
      near_.ClearMembers();
      near_.AddNeighboursOf(spread.area, width_);
    }
    if constexpr (kLeast) {
      // The fronts set out from the facilities' own cells, at no distance, so these leave the area at once and none
      // of them is queued again.
      for (const auto& [key, cells] : lists_) {
        for (int64_t cell : cells) {
          if (spread.area.Contains(cell)) spread.area.Remove(cell);
        }
      }
    }
    for (const auto& [key, cells] : lists_) {
      for (int64_t cell : cells) {
        if (!sieved || near_.Contains(cell)) PushNeighbours<kLeast>(spread, cell, 0, static_cast<int32_t>(key));
      }
    }
    int64_t pops = 0;
    while (!heap_.Empty() && queued_own_ > 0) {
      const LabelledCell entry = heap_.Pop();
      if (pops++ % kPollEvery == 0 && !keep_going()) return false;
      const int32_t key = entry.Key();
      const bool mine = key == static_cast<int32_t>(facility_);
      if (mine) --queued_own_;
      int64_t cell = entry.cell;
      if constexpr (kLeast) {
        if (cell < 0) {
          // A cell queued by a diagonal step that the front has let go of was taken at a nearer entry, and one
          // still in it farther off waits for that.
          cell = ~cell;
          const Front::Reach* reach = front_.Find(cell);
          if (reach == nullptr || reach->distance < entry.Distance()) continue;
          front_.Erase(cell);
          spread.area.Remove(cell);
        }
      }
      if (mine) {
        own_.Add(cell);
        highest_ = std::max(highest_, cell);
      }
      PushNeighbours<kLeast>(spread, cell, entry.Distance(), key);
    }
    return true;
  }

  /// Whether a cell of `facility` has a neighbour in the area within the first step, so that it can take any.
  bool ReachesArea(const SpreadArea& spread) const {
    const bool orthogonal = spread.orthogonal_step <= spread.limit, diagonal = spread.diagonal_step <= spread.limit;
    for (const auto& [key, cells] : lists_) {
      if (key != facility_) continue;
      for (int64_t cell : cells) {
        for (int i = 0; i < 4; ++i) {
          if ((orthogonal && spread.area.Contains(cell + orthogonal_[i])) ||
              (diagonal && spread.area.Contains(cell + diagonal_[i]))) {
            return true;
          }
        }
      }
    }
    return false;
  }

  template <bool kLeast>
  void PushNeighbours(const SpreadArea& spread, int64_t cell, float distance, int32_t key) {
    const bool mine = key == static_cast<int32_t>(facility_);
    for (int32_t offset : orthogonal_)
      Queue<kLeast, true>(spread, cell + offset, distance + spread.orthogonal_step, key, mine);
    for (int32_t offset : diagonal_)
      Queue<kLeast, false>(spread, cell + offset, distance + spread.diagonal_step, key, mine);
  }

  /// Without least distances a cell is settled as it is queued. With them, a straight step settles it too, as no
  /// later step can reach it nearer: the cells are taken in order of distance and no step is shorter. A diagonal
  /// step leaves it in the front, where a nearer step of the same facility may still overtake it, and marks its
  /// entry by the cell's complement, so that taking it asks the front whether it still stands.
  template <bool kLeast, bool kStraight>
  void Queue(const SpreadArea& spread, int64_t n, float reached, int32_t key, bool mine) {
    if (reached > spread.limit || !spread.area.Contains(n)) return;
    int64_t queued = n;
    if constexpr (!kLeast) {
      spread.area.Remove(n);
    } else if constexpr (kStraight) {
      if (const Front::Reach* known = front_.Find(n)) {
        if (known->key != key || known->distance <= reached) return;
        front_.Erase(n);
      }
      spread.area.Remove(n);
    } else {
      const auto [known, first] = front_.Insert(n, {reached, key});
      if (!first) {
        if (known->key != key || known->distance <= reached) return;
        known->distance = reached;
      }
      queued = ~n;
    }
    heap_.Push({reached, key, queued});
    queued_own_ += mine;
  }

  const int32_t orthogonal_[4];
  const int32_t diagonal_[4];
  uint32_t facility_;
  const std::vector<std::pair<uint32_t, std::vector<int64_t>>>& lists_;
  int64_t width_;
  CellSet& own_;
  CellSet& near_;  ///< The cells next to the area, of which only the seeds are looked at.
  int64_t& highest_;
  LabelledCellHeap& heap_;
  int64_t queued_own_ = 0;  ///< Cells of `facility_` in the queue.
  Front front_;             ///< In a spread to the least distances, the cells queued and not yet taken.
};

}  // namespace

std::vector<uint32_t> CellPolygonBuilder::FindNeighbourFacilities(uint32_t facility) {
  std::vector<uint32_t> neighbours;
  double widths = 0, heights = 0;
  for (const auto& [key, envelope] : facility_envelopes_) widths += envelope.Width(), heights += envelope.Height();
  const double mean = std::max(widths, heights) / static_cast<double>(std::max<size_t>(facility_envelopes_.size(), 1));
  Envelope query = facility_envelopes_.at(facility);
  Inflate(query, mean, mean);
  std::vector<uint32_t> found;
  facility_index_.Query(query, found);
  for (const uint32_t key : found) {
    if (key == facility || query.Intersects(facility_envelopes_.at(key))) neighbours.push_back(key);
  }
  return neighbours;
}

bool CellPolygonBuilder::SettleSharedCells(Settler& settler, uint32_t facility, const std::vector<uint32_t>& neighbours,
                                           const std::vector<GlobalCell>& own_cells, std::vector<GlobalCell>& settled) {
  FacilityRange& range = ranges_.at(facility);
  Envelope envelope = facility_envelopes_.at(facility);
  for (uint32_t key : neighbours) envelope.Add(facility_envelopes_.at(key));
  Inflate(envelope, envelope.Width() / 20, envelope.Height() / 20);
  range.envelope = envelope;
  const CellWindow window = WindowAround(envelope, maxEdgeSpanCells_);
  const int64_t w = window.Width();
  auto& [own, all, filled, outlines, gap, outside, scratch] = settler.sets;
  for (CellSet* set : {&own, &all, &filled, &outlines, &gap, &outside, &scratch}) SizeLike(*set, window);

  std::vector<int64_t> mine = window.ToLocal(own_cells);
  if (mine.empty()) {
    settled.clear();
    return true;
  }
  std::sort(mine.begin(), mine.end());
  std::vector<int64_t> own_ring;
  int64_t highest = LoadFilledOuterRing(settler.tracer, own, window, own_cells, own_ring);

  FacilityCellLists lists;
  if (!ListNeighbourCells(facility, neighbours, mine, window, lists)) return false;
  FillEveryOutline(settler.tracer, lists, window, all, filled);
  OutlineEachList(settler.tracer, lists, window, outlines, scratch);
  if (trim_ > 0) {
    outside.Assign(filled);
    outside.Complement();
  }
  gap.Assign(filled);
  gap.XorWith(outlines);

  // Facilities in key order, so that equal arrivals go to the lower key.
  std::stable_sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  Wavefront wavefront(w, facility, lists, own, scratch, highest, settler.queue);
  const auto keep_going = [this] { return KeepGoing(); };
  if (!wavefront.Spread({gap, 1.0f, 1.41f, std::numeric_limits<float>::max()}, keep_going)) return false;
  if (trim_ > 0) {
    outside.UnionWith(own);
    wavefront.Restart();
    const float step = static_cast<float>(settings_.grid.cell_size);
    if (!wavefront.Spread({outside, step, step * 1.41f, static_cast<float>(trim_), true}, keep_going)) return false;
  }
  while (own.Contains(highest + w)) highest += w;
  settler.tracer.TraceRing(own, window, highest, {});
  settled = window.ToGlobal(settler.tracer.Cells());
  return true;
}

bool CellPolygonBuilder::ListNeighbourCells(uint32_t facility, const std::vector<uint32_t>& neighbours,
                                            const std::vector<int64_t>& mine, const CellWindow& window,
                                            FacilityCellLists& lists) const {
  for (uint32_t key : neighbours) {
    if (!KeepGoing()) return false;
    if (key == facility) {
      lists.emplace_back(key, mine);
    } else {
      const FacilityRange& other = ranges_.at(key);
      if (other.marked.empty()) continue;
      for (const auto& group : other.marked.back()) lists.emplace_back(key, window.ToLocal(group));
    }
  }
  return true;
}

void CellPolygonBuilder::FillEveryOutline(RingTracer& tracer, const FacilityCellLists& lists, const CellWindow& window,
                                          CellSet& all, CellSet& filled) {
  const int64_t w = window.Width();
  for (const auto& [key, cells] : lists) all.AddList(cells);
  // From the highest cell down; a part's highest cell starts its ring, and what the ring encloses is passed over.
  CellSetIterator down(false);
  down.Start(all, -1);
  std::vector<int64_t> ring;
  for (int64_t c = down.Next(); c >= 0; c = down.Next()) {
    if (filled.Contains(c) || all.Contains(c + w)) continue;
    tracer.TraceRing(all, window, c, {.visited = true});
    ring = tracer.Cells();
    FillRingInterior(filled, ring, tracer.Visited(), false);
  }
}

void CellPolygonBuilder::OutlineEachList(RingTracer& tracer, const FacilityCellLists& lists, const CellWindow& window,
                                         CellSet& outlines, CellSet& scratch) {
  // Scratch holds one list at a time, for its walk; the list's cells come out again after it.
  scratch.ClearMembers();
  std::vector<int64_t> ring;
  for (const auto& [key, cells] : lists) {
    if (cells.empty()) continue;
    scratch.AddList(cells);
    tracer.TraceRing(scratch, window, *std::max_element(cells.begin(), cells.end()), {.visited = true});
    scratch.RemoveList(cells);
    ring = tracer.Cells();
    FillRingInterior(outlines, ring, tracer.Visited(), false);
  }
}

std::vector<uint64_t> CellPolygonBuilder::SettledCornerKeys(uint32_t facility) const {
  const CellGrid& grid = settings_.grid;
  const double cs = grid.cell_size;
  std::vector<uint64_t> keys;
  for (const auto& list : ranges_.at(facility).settled) {
    for (GlobalCell cell : list) {
      const double x = grid.origin_x + ColumnOf(cell) * cs, y = grid.origin_y + RowOf(cell) * cs;
      for (const Vertex corner : {Vertex{x, y + cs}, Vertex{x + cs, y + cs}, Vertex{x + cs, y}, Vertex{x, y}}) {
        keys.push_back(VertexKey(corner));
      }
    }
  }
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

std::vector<uint64_t> CellPolygonBuilder::JunctionVertices(const std::vector<uint32_t>& neighbours,
                                                           const SettledCorners& corners) {
  std::vector<uint64_t> all, junctions;
  for (uint32_t key : neighbours) {
    const std::vector<uint64_t>& keys = corners.at(key);
    all.insert(all.end(), keys.begin(), keys.end());
  }
  std::sort(all.begin(), all.end());
  for (size_t i = 0; i < all.size();) {
    size_t j = i;
    while (j < all.size() && all[j] == all[i]) ++j;
    if (j - i >= 3) junctions.push_back(all[i]);
    i = j;
  }
  return junctions;
}

void CellPolygonBuilder::GenerateNonOverlapping(std::vector<ServiceAreaLineRecord>& records, bool rings,
                                                FacilityPolygonResults& results) {
  if (records.empty() || results.empty() || !drawable_) return;
  const uint32_t trim_cells = trimCells_;
  const double trim = trim_;
  trimCells_ = 0;
  trim_ = -1;
  // Cut at the breaks of every facility: those of one alone would cut short the ranges of a facility whose own breaks
  // go further.
  std::vector<double> breaks;
  for (const auto& [facility, result] : results)
    breaks.insert(breaks.end(), result.breaks.begin(), result.breaks.end());
  std::ranges::sort(breaks);
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  PrepareRecords(records, RecordUse::kShared, breaks);
  // A break that a facility's delay has passed before it sets out holds nothing of it; its later breaks still do.
  for (const auto& [facility, range] : ranges_) {
    const auto result = results.find(static_cast<int32_t>(facility));
    if (result == results.end()) continue;
    const std::span<const ServiceAreaLineRecord> own(records.data() + range.first, range.last - range.first + 1);
    result->second.breaks = BreaksAboveMinimumCost(own, result->second.breaks);
  }
  const bool grouped = !settings_.excluded_source_ids.empty();
  if (grouped) IndexRecords(records);
  MarkFacilitiesBreaks(records, grouped, results);
  record_extents_ = {};

  trimCells_ = trim_cells;
  trim_ = trim;
  if (!SettleLastBreaks()) return results.clear();
  if (!TraceFacilitiesPolygons(records, grouped, results)) return results.clear();
  ToMap(results);
  SeparateOverlaps(results, rings);
}

void CellPolygonBuilder::FindRecordExtents(const std::vector<ServiceAreaLineRecord>& records) {
  const size_t helpers = CellsReadableAtOnce() ? settings_.helper_threads : 0;
  if (helpers > 0) {
    for (const ServiceAreaLineRecord& record : records) Cells().KeepPart(record);
  }
  record_extents_.assign(records.size(), Envelope{});
  constexpr size_t kExtentsATask = 512;
  ShareOut((records.size() + kExtentsATask - 1) / kExtentsATask, helpers, [] { return false; },
           [&](size_t block, bool) {
             for (size_t i = block * kExtentsATask; i < std::min(records.size(), (block + 1) * kExtentsATask); ++i) {
               record_extents_[i] = Cells().PartExtent(records[i]);
             }
             return true;
           });
}

void CellPolygonBuilder::MarkFacilitiesBreaks(const std::vector<ServiceAreaLineRecord>& records, bool grouped,
                                              const FacilityPolygonResults& results) {
  struct Group {
    std::vector<size_t> chosen;
    CellWindow window;
  };
  struct Break {
    double value;
    double reached;
    std::vector<Group> groups;
  };
  struct Facility {
    FacilityRange* range;
    std::vector<Break> breaks;
  };
  const size_t helpers = trimCells_ == 0 && CellsReadableAtOnce() ? settings_.helper_threads : 0;
  // A marking's window is sized for the longest record that any marking before it took, in facility order, and what
  // a break reaches, which decides whether the next is marked, is the largest cost of its records: both are known
  // from the records and the extents of their parts, found as they were prepared, so the windows are laid out here
  // in that order, and the cells are marked after, each facility on any thread.
  const auto window_for = [&](const std::vector<size_t>& chosen) {
    Envelope envelope;
    double span = 0;
    for (const size_t i : chosen) {
      envelope.Add(record_extents_[i]);
      span = std::max(
          {span, std::abs(records[i].to_x - records[i].from_x), std::abs(records[i].to_y - records[i].from_y)});
    }
    maxEdgeSpanCells_ = std::max(maxEdgeSpanCells_, static_cast<uint32_t>(std::ceil(span / settings_.grid.cell_size)));
    return WindowAround(envelope, maxEdgeSpanCells_);
  };
  std::vector<Facility> facilities;
  for (auto& [facility, range] : ranges_) {
    const auto result = results.find(static_cast<int32_t>(facility));
    if (result == results.end()) continue;
    Facility& planned = facilities.emplace_back(Facility{.range = &range, .breaks = {}});
    for (const double break_value : result->second.breaks) {
      std::map<uint32_t, std::vector<size_t>> chosen;
      for (size_t i = range.first; i <= range.last; ++i) {
        if (records[i].from_cost <= break_value && records[i].to_cost <= break_value) {
          chosen[grouped ? records[i].sequence : 0].push_back(i);
        }
      }
      Break& marked = planned.breaks.emplace_back(Break{.value = break_value, .reached = -1, .groups = {}});
      for (auto& [group, members] : chosen) {
        for (size_t i : members) marked.reached = std::max(marked.reached, records[i].to_cost);
        const CellWindow window = window_for(members);
        marked.groups.push_back({.chosen = std::move(members), .window = window});
      }
      if (marked.reached != break_value) break;
    }
  }
  struct Marker {
    RingTracer tracer;
    TrimDiskOffsets disk;
    std::vector<int64_t> part_cells;
  };
  const auto mark = [&](size_t f, Marker& marker) {
    FacilityRange& range = *facilities[f].range;
    for (const Break& planned : facilities[f].breaks) {
      std::vector<std::vector<GlobalCell>> marked;
      for (const Group& group : planned.groups) {
        CellSet cells;
        SizeSet(cells, group.window);
        std::vector<int64_t> outline;
        // Filled, the marking keeps only the part round its highest cell; a group of a left-out source's pieces
        // keeps every part, each a list of its own.
        MarkRecordGroupCells(marker.tracer, marker.disk, marker.part_cells, cells, group.window, records, group.chosen,
                             planned.value, !grouped, outline, nullptr);
        if (grouped) {
          ListEveryPart(marker.tracer, cells, group.window, marked);
          continue;
        }
        std::vector<int64_t> members;
        CellSetIterator walk;
        walk.Start(cells, -1);
        for (int64_t cell = walk.Next(); cell >= 0; cell = walk.Next()) members.push_back(cell);
        marked.push_back(group.window.ToGlobal(members));
      }
      range.marked.push_back(std::move(marked));
      range.reached.push_back(planned.reached);
    }
    return true;
  };
  ShareOut(
      facilities.size(), helpers, [] { return Marker{}; }, mark);
}

void CellPolygonBuilder::ListEveryPart(RingTracer& tracer, const CellSet& cells, const CellWindow& window,
                                       std::vector<std::vector<GlobalCell>>& lists) {
  CellSet done;
  SizeSet(done, window);
  // From the highest cell down; a part's highest cell starts its ring, and what the ring encloses is passed over.
  CellSetIterator down(false);
  down.Start(cells, -1);
  std::vector<int64_t> ring;
  for (int64_t c = down.Next(); c >= 0; c = down.Next()) {
    if (done.Contains(c) || cells.Contains(c + window.Width())) continue;
    tracer.TraceRing(cells, window, c, {.visited = true});
    ring = tracer.Cells();
    FillRingInterior(done, ring, tracer.Visited(), false);
    std::ranges::sort(ring);
    ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
    lists.push_back(window.ToGlobal(ring));
  }
}

bool CellPolygonBuilder::SettleLastBreaks() {
  struct Settlement {
    uint32_t facility;
    FacilityRange* range;
    std::vector<uint32_t> neighbours;
  };
  std::vector<Settlement> settlements;
  for (auto& [facility, range] : ranges_) {
    if (range.marked.empty()) continue;
    settlements.push_back({facility, &range, FindNeighbourFacilities(facility)});
    range.settled = range.marked.back();
  }
  // A settlement reads only the marked cells of its facility's neighbours, never what another settles, so the
  // facilities are taken one by one by every thread, each with a settler of its own; the settlers and their queues
  // last until the settling ends, as the polygons need them no more.
  const auto settle = [&](size_t s, std::unique_ptr<Settler>& settler) {
    const Settlement& settlement = settlements[s];
    FacilityRange& range = *settlement.range;
    for (size_t group = 0; group < range.settled.size(); ++group) {
      if (!KeepGoing() || !SettleSharedCells(*settler, settlement.facility, settlement.neighbours,
                                             range.marked.back()[group], range.settled[group])) {
        return false;
      }
    }
    return true;
  };
  return ShareOut(
      settlements.size(), settings_.helper_threads, [] { return std::make_unique<Settler>(); }, settle);
}

bool CellPolygonBuilder::TraceFacilitiesPolygons(const std::vector<ServiceAreaLineRecord>& records, bool grouped,
                                                 FacilityPolygonResults& results) {
  struct Traced {
    uint32_t facility;
    FacilityRange* range;
    FacilityPolygonResult* result;
    std::vector<uint32_t> neighbours;
    std::vector<uint64_t> junctions;
    std::vector<RingAhead> rings;
  };
  std::vector<Traced> traced;
  SettledCorners corners;
  for (auto& [facility, range] : ranges_) {
    const auto found = results.find(static_cast<int32_t>(facility));
    if (found == results.end() || range.marked.empty()) continue;
    traced.push_back({facility, &range, &found->second, FindNeighbourFacilities(facility), {}, {}});
    for (uint32_t key : traced.back().neighbours) corners.try_emplace(key);
  }
  // The corners of every facility's settled cells, and where those of three or more of a facility's neighbours
  // meet, are found first on every thread, and so are each break's cells and the first ring of its outline, which
  // read only the facility's own cells; the vertices of the rings are then decided in turn, as each ring keeps what
  // the ones before it kept of the vertices that they share.
  std::vector<SettledCorners::value_type*> cornered;
  for (auto& entry : corners) cornered.push_back(&entry);
  const auto no_own = [] { return false; };
  if (!ShareOut(cornered.size(), settings_.helper_threads, no_own, [&](size_t k, bool) {
        cornered[k]->second = SettledCornerKeys(cornered[k]->first);
        return KeepGoing();
      })) {
    return false;
  }
  if (!ShareOut(traced.size(), settings_.helper_threads, no_own, [&](size_t k, bool) {
        traced[k].junctions = JunctionVertices(traced[k].neighbours, corners);
        return KeepGoing();
      })) {
    return false;
  }
  // A polygon with holes looks for the records that they enclose, in turn.
  struct Tracing {
    RingTracer tracer;
    TrimDiskOffsets disk;
  };
  if (!grouped && !ShareOut(
                      traced.size(), settings_.helper_threads, [] { return std::make_unique<Tracing>(); },
                      [&](size_t k, std::unique_ptr<Tracing>& tracing) {
                        Traced& each = traced[k];
                        each.rings.resize(each.range->marked.size());
                        for (size_t b = 0; b < each.rings.size(); ++b) {
                          if (!KeepGoing()) return false;
                          TraceRingAhead(tracing->tracer, tracing->disk, *each.range, b, each.rings[b]);
                        }
                        return true;
                      })) {
    return false;
  }
  for (Traced& each : traced) {
    const uint32_t facility = each.facility;
    FacilityRange& range = *each.range;
    FacilityPolygonResult& result = *each.result;
    result.facility = static_cast<int32_t>(facility);
    locked_vertices_.clear();
    locked_vertices_.insert(each.junctions.begin(), each.junctions.end());
    const CellWindow window = WindowAround(range.envelope, maxEdgeSpanCells_);
    for (size_t b = 0; b < range.marked.size(); ++b) {
      if (!KeepGoing()) return false;
      const bool last = b + 1 == range.marked.size();
      const RingAhead* ahead = grouped ? nullptr : &each.rings[b];
      Ref<Geometry> polygon;
      if (ahead && ahead->found) polygon = RingToPolygon(ahead->points, RingSimplification::kSimplified, nullptr);
      if (!ahead || (ahead->found && !HasArea(polygon))) {
        // The first ring is traced again in turn, and where it gave no area, the next ones.
        CellSet cells;
        SizeSet(cells, window);
        std::vector<int64_t> candidates;
        LoadBreakCells(tracer_, trim_disk_, last ? range.settled : range.marked[b], last, window, cells, candidates);
        polygon = grouped ? AssemblePolygonWithHoles(cells, window, result.breaks[b], records, candidates)
                          : TraceOuterPolygon(cells, window, candidates, ahead != nullptr);
      }
      result.polygons.push_back(polygon);
      // Where the facility's share ends before the break, the polygon is built to the largest cost it reached.
      result.polygon_breaks.push_back(range.reached[b] >= 0 ? range.reached[b] : result.breaks[b]);
    }
  }
  return true;
}

void CellPolygonBuilder::TraceRingAhead(RingTracer& tracer, TrimDiskOffsets& disk, const FacilityRange& range, size_t b,
                                        RingAhead& ahead) const {
  const bool last = b + 1 == range.marked.size();
  const CellWindow window = WindowAround(range.envelope, maxEdgeSpanCells_);
  CellSet cells;
  SizeSet(cells, window);
  std::vector<int64_t> candidates;
  LoadBreakCells(tracer, disk, last ? range.settled : range.marked[b], last, window, cells, candidates);
  // The first candidate from the highest down that lies in the cells, risen to the top of its column, as
  // `TraceOuterPolygon` takes it.
  for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
    int64_t cell = *candidate;
    if (!cells.Contains(cell)) continue;
    while (cells.Contains(cell + window.Width())) cell += window.Width();
    tracer.TraceRing(cells, window, cell, {.points = true});
    ahead.found = true;
    ahead.points = tracer.Points();
    return;
  }
}

void CellPolygonBuilder::LoadBreakCells(RingTracer& tracer, TrimDiskOffsets& disk,
                                        const std::vector<std::vector<GlobalCell>>& lists, bool last,
                                        const CellWindow& window, CellSet& cells,
                                        std::vector<int64_t>& candidates) const {
  for (const auto& list : lists) {
    // Each group's cells, filled round the part that holds their highest cell, and, before the last break,
    // grown by the trim; the last break's cells are settled and were grown then.
    CellSet part;
    SizeSet(part, window);
    std::vector<int64_t> local;
    const int64_t highest = LoadFilledOuterRing(tracer, part, window, list, local);
    if (highest < 0) continue;
    if (!last && trimCells_ > 0) {
      Marking marking;
      marking.markedCellCount = static_cast<uint64_t>(part.Count());
      marking.markedStartCell = marking.highest = highest;
      std::vector<int64_t> ring;
      int64_t start = highest;
      while (part.Contains(start + window.Width())) start += window.Width();
      GrowByTrim(tracer, disk, part, window, start, true, marking, ring, nullptr);
      local = ring;
    }
    cells.UnionWith(part);
    candidates.insert(candidates.end(), local.begin(), local.end());
  }
  std::sort(candidates.begin(), candidates.end());
}

void CellPolygonBuilder::SeparateOverlaps(FacilityPolygonResults& results, bool rings) const {
  // Only the last break is settled between facilities, and there cells that two outlines both hold stay with both:
  // of each pair of last polygons that share area, the larger gives it up, so that one enclosed by the other keeps
  // its own. The earlier breaks then keep only what lies within their facility's last polygon, which also makes
  // them nest.
  auto last = [](FacilityPolygonResult& result) -> Ref<Geometry>* {
    return result.polygons.empty() ? nullptr : &result.polygons.back();
  };
  std::vector<FacilityPolygonResult*> each;
  for (auto& [facility, result] : results) each.push_back(&result);
  std::vector<Ref<Geometry>*> lasts;
  for (FacilityPolygonResult* result : each) {
    Ref<Geometry>* polygon = last(*result);
    lasts.push_back(polygon && *polygon ? polygon : nullptr);
  }
  // Polygons whose bounds lie apart do not meet, which is what the test answers first, once it has copied `p`.
  const auto bounds_meet = [](const Geometry& p, const Geometry& q) {
    return p.Bounds().Expanded(p.Tolerance()).Intersects(q.Bounds());
  };
  const auto separate = [&](size_t a, size_t b) {
    Ref<Geometry>* p = lasts[a];
    Ref<Geometry>* q = lasts[b];
    if (!bounds_meet(**p, **q) || !Intersects(**p, **q)) return;
    Ref<Geometry>& larger = std::abs((*p)->Area()) >= std::abs((*q)->Area()) ? *p : *q;
    const Ref<Geometry>& smaller = &larger == p ? *q : *p;
    SubtractPolygon(larger, smaller, SliverWidth());
  };
  // The pairs are taken in turn, a facility's polygon with each after it. Taking out an overlap only shrinks the
  // larger polygon, so pairs whose bounds lie apart at first stay apart, and a pair reads and changes only its two
  // polygons. Each pair whose bounds meet therefore waits only for the pairs before it that share one of its
  // polygons: those of one step share none and are taken apart on every thread, a step after another.
  std::vector<Ref<Geometry>> before;
  std::vector<Envelope> bounds;
  std::vector<double> tolerances;
  for (Ref<Geometry>* polygon : lasts) {
    before.push_back(polygon ? *polygon : nullptr);
    bounds.push_back(polygon ? (*polygon)->Bounds() : Envelope{});
    tolerances.push_back(polygon ? (*polygon)->Tolerance() : 0);
  }
  std::vector<std::vector<std::pair<size_t, size_t>>> steps;
  std::vector<size_t> next_step(lasts.size(), 0);
  for (size_t a = 0; a < lasts.size(); ++a) {
    for (size_t b = a + 1; lasts[a] && b < lasts.size(); ++b) {
      if (!lasts[b] || !bounds_meet(**lasts[a], **lasts[b])) continue;
      const size_t step = std::max(next_step[a], next_step[b]);
      if (step == steps.size()) steps.emplace_back();
      steps[step].emplace_back(a, b);
      next_step[a] = next_step[b] = step + 1;
    }
  }
  // Should a polygon ever leave its first bounds, or its tolerance grow, the pairs are taken again in turn from the
  // polygons as they were.
  std::atomic<bool> grown = false;
  const auto kept_within = [&](size_t f) {
    const Geometry& polygon = **lasts[f];
    const Envelope now = polygon.Bounds();
    if ((!now.IsEmpty() && !bounds[f].Contains(now)) || polygon.Tolerance() > tolerances[f]) grown = true;
  };
  for (const auto& pairs : steps) {
    ShareOut(
        pairs.size(), settings_.helper_threads, [] { return false; },
        [&](size_t k, bool) {
          const auto [a, b] = pairs[k];
          separate(a, b);
          kept_within(a);
          kept_within(b);
          return true;
        });
  }
  if (grown) {
    for (size_t f = 0; f < lasts.size(); ++f) {
      if (lasts[f]) *lasts[f] = before[f];
    }
    for (size_t a = 0; a < lasts.size(); ++a) {
      for (size_t b = a + 1; lasts[a] && b < lasts.size(); ++b) {
        if (lasts[b]) separate(a, b);
      }
    }
  }
  // Each facility's breaks are cut by its own last polygon alone, and made rings, on every thread.
  const auto cut = [&](size_t f, bool) {
    FacilityPolygonResult& result = *each[f];
    Ref<Geometry>* outer = last(result);
    for (size_t i = 0; outer && *outer && i + 1 < result.polygons.size(); ++i) {
      if (result.polygons[i]) {
        result.polygons[i] =
            WithoutSlivers(*Simplified(*Intersection(*result.polygons[i], **outer, Dimension::kAreas)), SliverWidth());
      }
    }
    if (rings) SplitPolygonsAtBreaks(result, SliverWidth());
    return true;
  };
  ShareOut(
      each.size(), settings_.helper_threads, [] { return false; }, cut);
}

}  // namespace kovu
