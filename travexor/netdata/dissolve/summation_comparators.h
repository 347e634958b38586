#pragma once

// Rules for costs that grow with the edge, such as minutes or metres: the joined edge gets the sum, which is only right
// where the values are consistent along it.

#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/units.h"
#include "travexor/netdata/dissolve/comparators.h"

namespace kovu {

/// Where the dissolve keeps its per-user settings.
inline constexpr std::wstring_view kDissolveSettingsKey = L"Software\\KOVU\\Loomstore\\NetworkDataset";

/// A maximum error of exactly this value means that none is set: the comparator then compares values per metre by a
/// ratio.
inline constexpr double kNoMaximumError = 2.220446049250313e-16;

/// What the summation comparators share: the consistency test, its tolerance and the marker of a missing value.
///
/// In ratio mode two pieces join when neither's value per metre exceeds the other's times the ratio. In absolute mode
/// a running error adds up, piece after piece, how far each first piece's value lies from its share of the sum by
/// length; the pieces are refused once it leaves [-maximum error, maximum error]. The running error is kept also when
/// a pair is refused, until SetMaxError resets it at the start of the next joined edge.
class SummationComparator : public DissolveComparator {
 public:
  double MaxError() const { return max_error_; }
  /// Also resets the running errors. Throws E_INVALIDARG for a negative value.
  void SetMaxError(double max_error);
  double ToleranceRatio() const { return ratio_; }
  /// Throws E_INVALIDARG below 1.
  void SetToleranceRatio(double ratio);
  /// The value that stands for a missing one; pieces that carry it are not summed.
  void SetNoValue(Variant marker);
  const Variant& NoValue() const { return marker_; }
  void SetMergeNoValues(bool merge) { merge_no_values_ = merge; }
  bool MergeNoValues() const { return merge_no_values_; }

 protected:
  /// Whether values a over a_meters and b over b_meters are consistent; advances the running error in absolute mode.
  bool Tolerates(double a, double a_meters, double b, double b_meters, double& running_error) const;
  /// The test of one direction of a directed pair, or of the undirected field.
  bool CheckDirection(const Variant& a, double a_meters, const Variant& b, double b_meters,
                      double& running_error) const;
  bool IsMarker(const Variant& value) const { return has_marker_ && value == marker_; }
  /// Checks the type for Bind: dates and objects cannot be summed.
  static void CheckSummable(VarType type, std::wstring_view field);

  double ratio_ = 1.01;
  double max_error_ = kNoMaximumError;
  double running_errors_[2] = {0, 0};
  bool has_marker_ = false;
  Variant marker_;
  bool merge_no_values_ = true;
  VarType type_ = static_cast<VarType>(0xFFFF);
};

/// The sum of two values of the first one's type; a text joins the two with a blank. Nothing when the type cannot be
/// summed or an integer sum leaves the type's range.
std::optional<Variant> SumValues(const Variant& a, const Variant& b);

class UndirectedSummationComparator final : public SingleFieldComparator<SummationComparator> {
 public:
  explicit UndirectedSummationComparator(std::wstring field) : SingleFieldComparator(std::move(field)) {}

  std::wstring_view ClassName() const override { return L"UndirectedSummationComparator"; }
  void Bind(const Fields& fields) override;
  bool Compare(const MergePiece& first, const MergePiece& second) override;
};

class DirectedSummationComparator final : public FieldPairComparator<SummationComparator> {
 public:
  DirectedSummationComparator(std::wstring from_to, std::wstring to_from)
      : FieldPairComparator(std::move(from_to), std::move(to_from)) {}

  std::wstring_view ClassName() const override { return L"DirectedSummationComparator"; }
  void Bind(const Fields& fields) override;
  bool Compare(const MergePiece& first, const MergePiece& second) override;

 private:
  bool CompareWithMarkers(const Variant& f1, const Variant& b1, const Variant& f2, const Variant& b2,
                          const MergePiece& first, const MergePiece& second);
};

/// The maximum error of an attribute in its units, from the user's settings; nothing for units that are neither time
/// nor distance.
std::optional<double> DissolveMaxError(Units units);
/// The ratio of the ratio mode, from the user's settings.
double DissolveToleranceRatio();

/// Sets a new summation comparator up as the attribute rules do: the marker -1, its merging, the ratio and, for time
/// and distance units, the maximum error.
void SetUpSummation(SummationComparator& comparator, Units units);

}  // namespace kovu
