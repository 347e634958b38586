/*
 * Collects junctions and stretches of edges, and saves and loads them. Edges covered from end to
 * end are kept in a list of their own, which lets them be saved without positions, but callers see
 * both lists as one, with the full edges first. The Add methods check what they are given, and
 * Merge adds through them. A separate flag, located_, keeps ranges that are located but empty
 * apart from ranges that are not located.
 */
#include "travexor/locating/location_ranges.h"

#include <utility>

#include "platform/framework/base64.h"
#include "platform/framework/object_stream.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/messages.h"

namespace kovu {
namespace {

/// Stands for each of the three counts in ranges that are located and cover nothing.
constexpr int32_t kLocatedAndEmpty = -1;

int32_t CheckedElementId(ElementId id) {
  // IDs start at 1 and are kept in 32 bits. One above 2147483647 is refused, as cutting it down
  // could turn it into the ID of another element.
  if (id < 1 || !std::in_range<int32_t>(id))
    throw HrException(locating_error::kInvalidElement, Message::InvalidElementId);
  return static_cast<int32_t>(id);
}

}  // namespace

// Appends without looking for duplicates: a junction that both sides hold is listed twice
// afterwards. What was added before a failure stays.
void RZLocationRanges::Merge(IRZLocationRanges& other) {
  for (int32_t i = 0, count = Get(other, &IRZLocationRanges::get_JunctionCount); i < count; ++i) {
    Check(AddJunction(Get(other, &IRZLocationRanges::QueryJunction, i)));
  }
  for (int32_t i = 0, count = Get(other, &IRZLocationRanges::get_EdgeRangeCount); i < count; ++i) {
    ElementId edge = 0;
    EdgeRange range{};
    Check(other.QueryEdgeRange(i, &edge, &range.direction, &range.from, &range.to));
    Check(AddEdgeRange(edge, range.direction, range.from, range.to));
  }
}

HRESULT RZLocationRanges::AddJunction(ElementId junction) {
  return Guard([&] {
    junctions_.push_back(CheckedElementId(junction));
    SetModified();
  });
}

HRESULT RZLocationRanges::QueryJunction(int32_t index, ElementId* junction) {
  // A negative index becomes a huge unsigned number, so this one comparison refuses both ends of
  // the range.
  return static_cast<size_t>(index) < junctions_.size() ? Give(junction, junctions_[index]) : E_INVALIDARG;
}

HRESULT RZLocationRanges::AddEdgeRange(ElementId edge, EdgeDirection direction, double from, double to) {
  return Guard([&] {
    const int32_t id = CheckedElementId(edge);
    if (direction == EdgeDirection::kNone)
      throw HrException(locating_error::kInvalidDirection, Message::InvalidEdgeDirection);
    // Put as the negation of what is allowed so that NaN, for which every comparison is false, is
    // refused too. Equal ends pass, so 0.3 to 0.3 is a valid range. Then 0 to 1 goes to the full
    // edges, and 0 to 0.5 to the partial ones.
    if (!(0 <= from && from <= to && to <= 1))
      throw HrException(locating_error::kInvalidRange, Message::InvalidPositionRange);
    (from == 0 && to == 1 ? full_edges_ : partial_edges_).push_back({id, direction, from, to});
    SetModified();
  });
}

HRESULT RZLocationRanges::QueryEdgeRange(int32_t index, ElementId* edge, EdgeDirection* direction, double* from,
                                         double* to) {
  // Tested before anything is written, so a failing call leaves all four outputs as they were.
  if (!edge || !direction || !from || !to) return E_POINTER;
  const auto at = static_cast<size_t>(index);
  if (at >= full_edges_.size() + partial_edges_.size()) return E_INVALIDARG;
  // With 2 full and 3 partial edges, index 1 is the second full edge and index 3 is
  // partial_edges_[1]. The numbering is therefore not the order of adding, and another full edge
  // moves every partial one up by one.
  const EdgeRange& range = at < full_edges_.size() ? full_edges_[at] : partial_edges_[at - full_edges_.size()];
  *edge = range.edge;
  *direction = range.direction;
  *from = range.from;
  *to = range.to;
  return S_OK;
}

HRESULT RZLocationRanges::Clear() {
  junctions_.clear();
  full_edges_.clear();
  partial_edges_.clear();
  SetModified();
  return S_OK;
}

void RZLocationRanges::Save(ObjectStream& stream) const {
  // Three counts of zero would read back as not located, so this state is written as three counts
  // of -1.
  if (located_ && junctions_.empty() && full_edges_.empty() && partial_edges_.empty()) {
    return stream.Write(kLocatedAndEmpty, kLocatedAndEmpty, kLocatedAndEmpty);
  }
  stream.Write(junctions_);
  stream.WriteCount(full_edges_.size());
  // The positions are left out because everything in this list runs from 0 to 1.
  for (const EdgeRange& range : full_edges_) stream.Write(range.edge, range.direction);
  stream.WriteCount(partial_edges_.size());
  for (const EdgeRange& range : partial_edges_) stream.Write(range.edge, range.direction, range.from, range.to);
}

void RZLocationRanges::Load(ObjectStream& stream) {
  Clear();
  const auto read_count = [&] {
    const auto count = stream.Read<int32_t>();
    // Any count other than zero means located. A count of -1 sets the flag too, and the loops
    // below then read no items, as they run only while the count is above zero.
    located_ = located_ || count != 0;
    return count;
  };
  for (int32_t left = read_count(); left > 0; --left) junctions_.push_back(stream.Read<int32_t>());
  for (int32_t left = read_count(); left > 0; --left) {
    // The reads must happen in stream order. A braced list guarantees evaluation from left to
    // right, which the arguments of an ordinary function call do not.
    full_edges_.push_back({stream.Read<int32_t>(), stream.Read<EdgeDirection>()});
  }
  for (int32_t left = read_count(); left > 0; --left) {
    partial_edges_.push_back(
        {stream.Read<int32_t>(), stream.Read<EdgeDirection>(), stream.Read<double>(), stream.Read<double>()});
  }
  // Clear() marked the object as modified, which has to be undone after a load.
  ClearDirty();
}

Ref<IRZLocationRanges> LocationRangesFromValue(const Variant& value) {
  // A table without binary fields, as a CSV file, holds them in Base64, as exports write them.
  const Bytes decoded = value.IsText() ? FromBase64(value.Text()) : Bytes();
  // Points into `decoded` for a text, so that variable must live until the object is loaded.
  const Bytes* saved = value.IsText() ? &decoded : value.GetBytes();
  // A missing or empty value gives null and no error, which LocateRowRanges passes on as S_FALSE.
  return saved && !saved->empty() ? Require<IRZLocationRanges>(LoadObject(*saved)) : nullptr;
}

}  // namespace kovu
