/*
 * Tests whether two neighbouring pieces of a chain agree under a dissolve rule, and works out what
 * the joined edge gets. Bind has to run first, since it finds the positions by which Compare reads
 * the values of a piece. Each Compare replaces the merged value of the one before and leaves it
 * empty when the pieces may not join. The rules on pairs of fields first turn both pieces to the
 * chain's direction.
 */
#include "travexor/netdata/dissolve/comparators.h"

#include "platform/com/error.h"

namespace kovu {

int BindField(const Fields& fields, std::wstring_view name) {
  const int index = fields.Find(name);
  // Compare casts the position to size_t without a check, so a negative one must not leave here.
  if (index < 0) throw HrException(E_INVALIDARG, L"The dissolve rule's field " + std::wstring(name) + L" is missing.");
  return index;
}

bool RecordsEqual(const Variant& a, const Variant& b) {
  if (a.Type() != b.Type()) return false;
  switch (a.Type()) {
    case VT_EMPTY:
    case VT_NULL:
      // Two nulls agree, but a null and an empty value do not: the type test above has already
      // told them apart.
      return true;
    case VT_I2:
    case VT_I4:
    case VT_I8:
    case VT_BOOL:
      return a.ToInt64() == b.ToInt64();
    case VT_R4:
      return a.ToFloat() == b.ToFloat();
    case VT_R8:
    case VT_DATE:
      return a.ToDouble() == b.ToDouble();
    case VT_BSTR:
      return a.Text() == b.Text();
    case VT_UNKNOWN:
      return a.GetObject() == b.GetObject();
    default:
      // A type not listed above does not even match itself, so a field of that type keeps its
      // pieces apart.
      return false;
  }
}

void UndirectedDuplicationComparator::Bind(const Fields& fields) { index_ = BindField(fields, name_); }

bool UndirectedDuplicationComparator::Compare(const MergePiece& first, const MergePiece& second) {
  const Variant& value = first.values[static_cast<size_t>(index_)];
  if (!RecordsEqual(value, second.values[static_cast<size_t>(index_)])) {
    merged_ = Variant();
    return false;
  }
  merged_ = value;
  return true;
}

void DirectedDuplicationComparator::Bind(const Fields& fields) {
  first_index_ = BindField(fields, first_);
  second_index_ = BindField(fields, second_);
}

namespace {

/// A piece's pair of values in the chain's direction: forward, then backward.
std::pair<const Variant*, const Variant*> InChainDirection(const MergePiece& piece, int from_to, int to_from) {
  const Variant* along = &piece.values[static_cast<size_t>(from_to)];
  const Variant* against = &piece.values[static_cast<size_t>(to_from)];
  return piece.forward ? std::pair{along, against} : std::pair{against, along};
}

}  // namespace

// A first piece along the chain with the pair 50, 30 matches a second one against it with 30, 50,
// since both read 50 forward and 30 backward. The joined edge lies along the chain and gets 50,
// 30.
bool DirectedDuplicationComparator::Compare(const MergePiece& first, const MergePiece& second) {
  const auto [forward1, backward1] = InChainDirection(first, first_index_, second_index_);
  const auto [forward2, backward2] = InChainDirection(second, first_index_, second_index_);
  if (!RecordsEqual(*forward1, *forward2) || !RecordsEqual(*backward1, *backward2)) {
    merged_[0] = merged_[1] = Variant();
    return false;
  }
  merged_[0] = *forward1;
  merged_[1] = *backward1;
  return true;
}

void DirectedEndpointDuplicationComparator::Bind(const Fields& fields) {
  first_index_ = BindField(fields, first_);
  second_index_ = BindField(fields, second_);
}

bool DirectedEndpointDuplicationComparator::Compare(const MergePiece& first, const MergePiece& second) {
  // Entry and exit in the chain's direction.
  const auto [entry1, exit1] = InChainDirection(first, first_index_, second_index_);
  const auto [entry2, exit2] = InChainDirection(second, first_index_, second_index_);
  // Only the levels where the pieces touch are compared. A first piece along the chain from 0 to 1
  // joins one against it that is stored as 2 to 1, as that one is entered at 1; the result runs
  // from 0 to 2 and the inner level is dropped.
  if (!(*exit1 == *entry2)) {
    merged_[0] = merged_[1] = Variant();
    return false;
  }
  merged_[0] = *entry1;
  merged_[1] = *exit2;
  return true;
}

DirectedParsedValueComparator::DirectedParsedValueComparator(std::wstring field,
                                                             std::vector<std::wstring> from_to_codes,
                                                             std::vector<std::wstring> to_from_codes)
    : SingleFieldComparator(std::move(field)),
      from_to_codes_(std::move(from_to_codes)),
      to_from_codes_(std::move(to_from_codes)) {}

void DirectedParsedValueComparator::Bind(const Fields& fields) { index_ = BindField(fields, name_); }

// Text found in both lists counts as a from-to code, because that list is searched first. A value
// that is not text is no code.
std::optional<DirectedParsedValueComparator::Code> DirectedParsedValueComparator::FindCode(const Variant& value) const {
  if (value.Type() != VT_BSTR) return std::nullopt;
  for (size_t i = 0; i < from_to_codes_.size(); ++i) {
    if (value.Text() == from_to_codes_[i]) return Code{true, i};
  }
  for (size_t i = 0; i < to_from_codes_.size(); ++i) {
    if (value.Text() == to_from_codes_[i]) return Code{false, i};
  }
  return std::nullopt;
}

bool DirectedParsedValueComparator::Compare(const MergePiece& first, const MergePiece& second) {
  const Variant& value1 = first.values[static_cast<size_t>(index_)];
  const Variant& value2 = second.values[static_cast<size_t>(index_)];
  const std::optional<Code> code1 = FindCode(value1);
  const std::optional<Code> code2 = FindCode(value2);
  merged_ = Variant();
  if (code1 && code2) {
    const bool same_orientation = first.forward == second.forward;
    const bool same_list = code1->from_to == code2->from_to;
    // Pieces that lie the same way need codes of one list, and pieces that lie opposite ways need
    // codes of different lists. With "FT" and "TF", "FT" along the chain joins "TF" against it,
    // but not "TF" along it. The positions in the lists are not compared.
    if (same_list != same_orientation) return false;
    if (first.forward) {
      merged_ = value1;
    } else {
      // The first piece's code, turned to the chain's direction.
      const std::vector<std::wstring>& other = code1->from_to ? to_from_codes_ : from_to_codes_;
      merged_ = code1->position < other.size() ? Variant(other[code1->position]) : value1;
    }
    return true;
  }
  // Reached when at least one value is not a code; such a value names no direction, so it is
  // compared and kept without being turned.
  if (!(value1 == value2)) return false;
  merged_ = value1;
  return true;
}

}  // namespace kovu
