#include "travexor/routeindex/arc_reader.h"

#include <algorithm>
#include <bit>
#include <cfloat>

#include "engines/search/prefetch.h"

namespace kovu::RouteIndex {

namespace {
/// An edge's first lines of arcs; the hardware follows on from there.
constexpr size_t kPrefetchedLines = 8;

/// Cuts a list of arcs written ahead of its end back to those written, on every way out.
template <class Arc>
struct CutBack {
  std::vector<Arc>& out;
  Arc*& at;
  ~CutBack() { out.resize(static_cast<size_t>(at - out.data())); }
};

/// Asks for the first lines of `count` kept items from `first` on.
template <class Item>
void PrefetchKept(const Item* first, size_t count) {
  const size_t lines = std::min<size_t>(count * sizeof(Item) / 64 + 1, kPrefetchedLines);
  for (size_t line = 0; line < lines; ++line) rz::prefetch(reinterpret_cast<const std::byte*>(first) + 64 * line);
}
}  // namespace

IndexArcReader::IndexArcReader(const RouteIndexBarrierView& view, std::span<const uint32_t> weights, ArcKeeping keeping)
    : view_(view),
      index_(view.index()),
      through_view_(view.BarriersChangedCosts()),
      weight_count_(std::min<size_t>(weights.size(), 3)),
      decoded_(view.index().Count(kEdge), keeping),
      keeps_at_first_ask_(keeping == ArcKeeping::kOverAllEdges),
      witness_ranges_(view.index().Count(kEdge), keeping) {
  for (size_t k = 0; k < weight_count_; ++k) request_.weightIds[k] = weights[k];
  request_.weightCount = static_cast<uint32_t>(weight_count_);
  const Memory_mapped_weight_storage& stored = index_.weights_;
  counts_ = index_.elements_.counts;
  for (size_t k = 0; k < weight_count_; ++k) {
    const uint32_t weight = weights[k];
    Require(weight < stored.weight_count, "get_element_weight invalid weight_id");
    for (uint32_t kind = 0; kind < kKindCount; ++kind) {
      CodeColumn& column = columns_[kind][k];
      column.constant = stored.constants[kind][weight];
      if (stored.varies[kind][weight]) column.codes = stored.varying[kind][weight].bytes();
    }
    if (weight < index_.path_weights_.groups.size()) {
      const auto& group = index_.path_weights_.groups[weight];
      path_weights_[k] = {group.bytes(), group.size(), true};
    }
  }
  const Memory_mapped_label_storage& labels = index_.labels_;
  const std::vector<uint32_t>& thresholds = labels.thresholds;
  const auto level = static_cast<uint64_t>(
      std::ranges::find_if(thresholds, [&](uint32_t at) { return at >= weights[0]; }) - thresholds.begin());
  has_label_level_ = level < labels.level_count;
  const int section = Memory_mapped_label_storage::SectionOf(kEdge);
  if (has_label_level_ && labels.section_counts[section] > 0) {
    edge_labels_ = labels.sections[section].bytes() + level;
    label_stride_ = labels.level_count;
    label_count_ = labels.section_counts[section];
  }
  records_.reserve(256);
  if (keeps_at_first_ask_) {
    // A matrix keeps nearly every edge that it reads, up to the bound. Room for that much is only address space until
    // it is used, and spares copying what was kept each time the lists would grow.
    decoded_arcs_.reserve(kMostDecodedArcs);
    decoded_costs_.reserve(kMostDecodedArcs * (weight_count_ - 1));
    witness_list_.reserve(kMostDecodedArcs);
  }
}

void IndexArcReader::MakeRoomToKeep() {
  // Room for all that may be kept is address space until used, and spares copying the kept arcs each time the lists
  // would grow; a reader that keeps little, as one for a single leg, never sets it aside.
  decoded_arcs_.reserve(kMostDecodedArcs);
  decoded_costs_.reserve(kMostDecodedArcs * (weight_count_ - 1));
}

IndexArcReader::RawList IndexArcReader::RawArcs(uint32_t edge, uint64_t storage) const {
  Require(edge < index_.elements_.counts[kEdge], "get_adjacencies invalid element_id");
  const Memory_mapped_adjacency_storage& adjacencies = index_.adjacencies_[storage == 0 ? 0 : 1];
  const uint64_t begin = adjacencies.offsets.At(edge, "get_adjacencies invalid element_id");
  const uint64_t end = edge + 1 == adjacencies.offset_count ? adjacencies.entry_count : adjacencies.offsets[edge + 1];
  Require(begin <= end && end <= adjacencies.entry_count, "Invalid Memory_mapped_adjacency_storage file!");
  const std::byte* entries = adjacencies.entries.bytes();
  if (entries == nullptr) return {nullptr, nullptr};
  return {entries + 8 * begin, entries + 8 * end};
}

void IndexArcReader::PrefetchArcs(uint32_t edge, bool forward) const {
  if (KeptArcRanges::Range kept; decoded_.Covers(edge) && decoded_.Find(edge, forward, kept)) {
    PrefetchKept(decoded_arcs_.data() + kept.begin, kept.count);
    return;
  }
  const Memory_mapped_adjacency_storage& adjacencies = index_.adjacencies_[0];
  const std::byte* entries = adjacencies.entries.bytes();
  if (entries == nullptr || edge >= adjacencies.offsets.size()) return;
  const uint64_t begin = adjacencies.offsets[edge];
  if (begin >= adjacencies.entry_count) return;
  const uint64_t end = std::min(begin + 8 * kPrefetchedLines, adjacencies.entry_count);
  for (uint64_t at = begin; at < end; at += 8) rz::prefetch(entries + 8 * at);
}

void IndexArcReader::PrefetchWitnesses(uint32_t edge, bool forward) const {
  if (KeptArcRanges::Range kept; witness_ranges_.Covers(edge) && witness_ranges_.Find(edge, forward, kept)) {
    PrefetchKept(witness_list_.data() + kept.begin, kept.count);
  }
}

IndexArcReader::LeadingCodes::LeadingCodes(const IndexArcReader& reader) {
  for (uint32_t kind = 0; kind < kKindCount; ++kind) constants[kind] = reader.columns_[kind][0].constant;
  const auto column = [&](uint32_t kind) {
    const std::byte* const codes = reader.columns_[kind][0].codes;
    return codes ? Column{codes, ~uint64_t{0}} : Column{reinterpret_cast<const std::byte*>(&constants[kind]), 0};
  };
  for (uint32_t bits = 0; bits < 4; ++bits) {
    const uint32_t kind = bits == 1 ? kShortcut : bits;
    via[bits] = column(kind);
    via_counts[bits] = reader.counts_[kind];
  }
  neighbours = column(kEdge);
}

std::span<const uint64_t> IndexArcReader::Going(RawList raw, uint32_t direction) {
  const auto count = static_cast<size_t>(raw.end - raw.begin) / 8;
  if (going_.size() < count) going_.resize(std::max(count, 2 * going_.size()));
  // Whether an arc goes the search's way is as good as random: each is written, and counted only where it does, so
  // that neither this loop nor those over what it keeps branch on it.
  uint64_t* const out = going_.data();
  size_t kept = 0;
  for (const std::byte* at = raw.begin; at != raw.end; at += 8) {
    const uint64_t entry = ReadUnaligned<uint64_t>(at);
    out[kept] = entry;
    kept += (entry >> 62 & direction) != 0 ? 1 : 0;
  }
  return {out, kept};
}

void IndexArcReader::Prefetch(std::span<const uint64_t> arcs, const LeadingCodes& codes) const {
  const std::byte* const labels = edge_labels_;
  const uint64_t label_stride = label_stride_;
  // Prefetching reads nothing, so an id past the end does no harm here; the reading loop checks it. A constant's code
  // is asked for as often as it is read, from the caller's stack.
  const auto ask = [&codes](uint64_t entry) {
    const auto high = static_cast<uint32_t>(entry >> 32);
    rz::prefetch(codes.via[high & 3u].At(static_cast<uint32_t>(entry)));
    rz::prefetch(codes.neighbours.At((high >> 2) & 0x0FFFFFFFu));
  };
  if (labels == nullptr) {
    for (const uint64_t entry : arcs) ask(entry);
    return;
  }
  for (const uint64_t entry : arcs) {
    ask(entry);
    rz::prefetch(labels + (static_cast<uint32_t>(entry >> 34) & 0x0FFFFFFFu) * label_stride);
  }
}

bool IndexArcReader::UpwardArcs(uint32_t edge, bool forward, KeptArcs& arcs) {
  // The same decisions, in the same order, as ForEachArc's for upward arcs.
  if (through_view_ || weight_count_ != 1 || edge >= counts_[kEdge] || !decoded_.Covers(edge)) return false;
  if (FindKept(edge, forward, arcs)) return true;
  const bool keeps =
      (keeps_at_first_ask_ || decoded_.AskedBefore(edge, forward)) && decoded_arcs_.size() < kMostDecodedArcs;
  if (keeps && decoded_arcs_.size() >= kKeptBeforeRoom && decoded_arcs_.capacity() < kMostDecodedArcs) MakeRoomToKeep();
  std::vector<DecodedArc>& list = keeps ? decoded_arcs_ : read_arcs_;
  if (!keeps) read_arcs_.clear();
  const auto begin = static_cast<uint32_t>(list.size());
  const RawList raw = RawArcs(edge, 0);
  const LeadingCodes codes(*this);
  // The codes are not asked for first, as ForEachArc asks for them: the loop that reads them does little else, so
  // the processor overlaps their misses itself, and the asks cost more than they spared.
  const std::span<const uint64_t> going = Going(raw, forward ? arc_reading::kLeaves : arc_reading::kArrives);
  if (!DecodeKept(going, codes, list)) {
    list.resize(begin);
    return false;
  }
  const KeptArcRanges::Range range{begin, static_cast<uint32_t>(list.size()) - begin};
  if (keeps) decoded_.Keep(edge, forward, range);
  arcs.arcs_ = std::span(list).subspan(range.begin, range.count);
  arcs.further_costs_ = nullptr;
  arcs.further_count_ = 0;
  return true;
}

bool IndexArcReader::DecodeKept(std::span<const uint64_t> going, const LeadingCodes& codes,
                                std::vector<DecodedArc>& out) const {
  const auto [edge_count, labels, label_stride, label_count, neighbour_bound] = Bounds();
  // Held apart, so that the stores of the arcs do not make each read them again.
  const LeadingCodes::Column neighbours = codes.neighbours;
  const std::array<LeadingCodes::Column, 4> vias = codes.via;
  const std::array<uint64_t, 4> via_counts = codes.via_counts;
  // An arc of a label-referenced via element is two, one for each transition label; the list is cut back to those
  // written, on every way out.
  const size_t begin = out.size();
  out.resize(begin + 2 * going.size());
  DecodedArc* at = out.data() + begin;
  const CutBack<DecodedArc> cut_back{out, at};
  for (const uint64_t entry : going) {
    const auto high = static_cast<uint32_t>(entry >> 32);
    const uint32_t neighbour = (high >> 2) & 0x0FFFFFFFu;
    const uint32_t via_code = high & 3u;
    const auto via = static_cast<uint32_t>(entry);
    if (neighbour >= neighbour_bound || via >= via_counts[via_code]) [[unlikely]] {
      // The checks in the order that reading the arc makes them, so that an arc that is passed over raises nothing.
      Require(neighbour < edge_count, "get_element_weight invalid element_id");
      if (neighbours[neighbour] == kImpassableCode) continue;
      Require(via < via_counts[via_code], "get_element_weight invalid element_id");
      if (vias[via_code][via] == kImpassableCode) continue;
      Require(neighbour < label_count, "get_element_label element does not exist");
    }
    if (neighbours[neighbour] == kImpassableCode) continue;
    const uint32_t code = vias[via_code][via];
    if (code == kImpassableCode) continue;
    const uint8_t label = ReadUnaligned<uint8_t>(labels + neighbour * label_stride);
    if (label >= 4) return false;
    if (!IsLabelReference(code)) {
      *at++ = {neighbour | LabelBits(label, kNeutralLabel) << kNeighbourBits, std::bit_cast<float>(code)};
      continue;
    }
    *at++ = {neighbour | LabelBits(label, 1) << kNeighbourBits, static_cast<float>(ViaCost(code, 0, 1))};
    if (ViaCost(code, 0, 0) == kImpassable) continue;
    *at++ = {neighbour | LabelBits(label, 0) << kNeighbourBits, static_cast<float>(ViaCost(code, 0, 0))};
  }
  return true;
}

std::span<const IndexArcReader::Witness> IndexArcReader::WitnessesOf(uint32_t edge, bool forward) const {
  if (edge >= counts_[kEdge]) return {};
  if (!witness_ranges_.Covers(edge)) return {};
  if (KeptArcRanges::Range kept; witness_ranges_.Find(edge, forward, kept)) {
    return std::span(witness_list_).subspan(kept.begin, kept.count);
  }
  if (!witness_ranges_.AskedBefore(edge, forward) || witness_list_.size() >= kMostDecodedArcs) return {};
  const uint32_t direction = forward ? arc_reading::kArrives : arc_reading::kLeaves;
  const RawList raw = RawArcs(edge, 0);
  const auto begin = static_cast<uint32_t>(witness_list_.size());
  for (const std::byte* at = raw.begin; at != raw.end; at += 8) {
    const uint64_t entry = ReadUnaligned<uint64_t>(at);
    const auto high = static_cast<uint32_t>(entry >> 32);
    if ((high >> 30 & direction) == 0) continue;
    const uint32_t via_code = high & 3u;
    const uint32_t kind = via_code == 1 ? kShortcut : via_code;
    const auto via = static_cast<uint32_t>(entry);
    if (via >= counts_[kind]) {
      // Read from the file each time, so that the fault shows only where it would.
      witness_list_.resize(begin);
      return {};
    }
    const uint32_t code = columns_[kind][0][via];
    if (code == kImpassableCode || IsLabelReference(code)) continue;
    const uint32_t neighbour = (high >> 2) & 0x0FFFFFFFu;
    // A neighbour past the last edge is never marked, so its cost is never asked for.
    const float neighbour_cost =
        neighbour < counts_[kEdge] ? std::bit_cast<float>(columns_[kEdge][0][neighbour]) : FLT_MAX;
    witness_list_.push_back({neighbour, static_cast<float>(CodeValue(code)), neighbour_cost});
  }
  const auto count = static_cast<uint32_t>(witness_list_.size()) - begin;
  witness_ranges_.Keep(edge, forward, {begin, count});
  return std::span(witness_list_).subspan(begin, count);
}

double IndexArcReader::ViaCost(uint32_t code, size_t k, int direction) const {
  if (!IsLabelReference(code)) return CodeValue(code);
  const uint64_t entry = LabelEntry(code);
  const PathWeights& group = path_weights_[k];
  Require(group.exists, "get_path_weight_for_label invalid weight id");
  Require(entry >= 1 && entry <= group.count, "get_path_weight_for_label invalid element id");
  const auto pair = ReadUnaligned<Memory_mapped_path_weight_storage::Pair>(group.pairs + 8 * (entry - 1));
  return direction == 0 ? pair.direction0 : pair.direction1;
}

}  // namespace kovu::RouteIndex
