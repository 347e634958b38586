#pragma once

// The dissolve rules: each decides whether two neighbouring pieces of a chain may become one edge, and what the
// joined edge holds in its field or fields.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/variant.h"
#include "platform/store/fields.h"

namespace kovu {

/// One side of a merge test: the values of a row by position in the working edge fields, whether it lies along the
/// chain (the direction in which the joined edge is digitized), and its length in metres.
struct MergePiece {
  std::span<const Variant> values;
  bool forward = true;
  double meters = 0;
};

/// A dissolve rule on one field or a pair. The first piece is the edge joined so far, the second the next feature.
/// After a Compare that answers true, MergedValue holds what the joined edge gets, until the next Compare.
class DissolveComparator {
 public:
  virtual ~DissolveComparator() = default;

  virtual std::wstring_view ClassName() const = 0;
  /// Finds the fields by name; throws E_INVALIDARG when one is missing.
  virtual void Bind(const Fields& fields) = 0;
  /// 1, or 2 for a pair of fields.
  virtual int32_t FieldCount() const = 0;
  /// For a pair, 0 is the from-to (or from-end) field and any other value the second.
  virtual int FieldIndex(int32_t which) const = 0;
  virtual const Variant& MergedValue(int32_t which) const = 0;
  virtual bool Compare(const MergePiece& first, const MergePiece& second) = 0;
  /// The names of the fields, in FieldIndex order.
  virtual std::vector<std::wstring> FieldNames() const = 0;
};

using DissolveComparators = std::vector<std::unique_ptr<DissolveComparator>>;

/// Values compared as they are stored, without conversion: another type is another value, NaN matches nothing and
/// 0 matches -0.
bool RecordsEqual(const Variant& a, const Variant& b);

/// Finds a field or throws E_INVALIDARG with its name.
int BindField(const Fields& fields, std::wstring_view name);

/// What a comparator of one field holds: the field's name, its place among the bound fields and the joined edge's
/// value.
template <class Base>
class SingleFieldComparator : public Base {
 public:
  int32_t FieldCount() const override { return 1; }
  int FieldIndex(int32_t) const override { return index_; }
  const Variant& MergedValue(int32_t) const override { return merged_; }
  std::vector<std::wstring> FieldNames() const override { return {name_}; }

 protected:
  explicit SingleFieldComparator(std::wstring field) : name_(std::move(field)) {}

  std::wstring name_;
  int index_ = -1;
  Variant merged_;
};

/// What a comparator of a pair of fields holds: the from-to (or from-end) field first, then the other.
template <class Base>
class FieldPairComparator : public Base {
 public:
  int32_t FieldCount() const override { return 2; }
  int FieldIndex(int32_t which) const override { return which == 0 ? first_index_ : second_index_; }
  const Variant& MergedValue(int32_t which) const override { return which == 0 ? merged_[0] : merged_[1]; }
  std::vector<std::wstring> FieldNames() const override { return {first_, second_}; }

 protected:
  FieldPairComparator(std::wstring first, std::wstring second) : first_(std::move(first)), second_(std::move(second)) {}

  std::wstring first_;
  std::wstring second_;
  int first_index_ = -1;
  int second_index_ = -1;
  Variant merged_[2];
};

/// The two pieces may join when the field holds one value on both; the joined edge keeps it.
class UndirectedDuplicationComparator final : public SingleFieldComparator<DissolveComparator> {
 public:
  explicit UndirectedDuplicationComparator(std::wstring field) : SingleFieldComparator(std::move(field)) {}

  std::wstring_view ClassName() const override { return L"UndirectedDuplicationComparator"; }
  void Bind(const Fields& fields) override;
  bool Compare(const MergePiece& first, const MergePiece& second) override;
};

/// A from-to and a to-from field, turned to the chain's direction before they are compared: a piece that lies against
/// the chain has its from-to value as the chain's to-from value.
class DirectedDuplicationComparator final : public FieldPairComparator<DissolveComparator> {
 public:
  DirectedDuplicationComparator(std::wstring from_to, std::wstring to_from)
      : FieldPairComparator(std::move(from_to), std::move(to_from)) {}

  std::wstring_view ClassName() const override { return L"DirectedDuplicationComparator"; }
  void Bind(const Fields& fields) override;
  bool Compare(const MergePiece& first, const MergePiece& second) override;
};

/// Values at a feature's start and end, such as elevations: the pieces join where the first leaves on the level where
/// the second enters, and the joined edge starts as the first and ends as the second.
class DirectedEndpointDuplicationComparator final : public FieldPairComparator<DissolveComparator> {
 public:
  DirectedEndpointDuplicationComparator(std::wstring from_end, std::wstring to_end)
      : FieldPairComparator(std::move(from_end), std::move(to_end)) {}

  std::wstring_view ClassName() const override { return L"DirectedEndpointDuplicationComparator"; }
  void Bind(const Fields& fields) override;
  bool Compare(const MergePiece& first, const MergePiece& second) override;
};

/// A field of one-way codes such as "FT" and "TF": a code names a direction, so a piece that lies against the chain
/// matches the opposite code, and the joined edge gets the code of the first piece turned to the chain's direction.
/// Values that are not codes must be equal.
class DirectedParsedValueComparator final : public SingleFieldComparator<DissolveComparator> {
 public:
  /// The codes at one position of the two lists name opposite directions.
  DirectedParsedValueComparator(std::wstring field, std::vector<std::wstring> from_to_codes,
                                std::vector<std::wstring> to_from_codes);

  std::wstring_view ClassName() const override { return L"DirectedParsedValueComparator"; }
  void Bind(const Fields& fields) override;
  bool Compare(const MergePiece& first, const MergePiece& second) override;

 private:
  struct Code {
    bool from_to;
    size_t position;
  };
  std::optional<Code> FindCode(const Variant& value) const;

  std::vector<std::wstring> from_to_codes_;
  std::vector<std::wstring> to_from_codes_;
};

}  // namespace kovu
