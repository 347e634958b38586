/*
 * Decides whether the costs of two neighbouring pieces may be added, and forms the sum.
 * SetUpSummation configures a comparator from the user's settings, Bind finds the fields and
 * checks their type, and Compare then takes one pair of pieces at a time. For numbers it weighs
 * the values against the lengths in Tolerates, adds them in SumValues and leaves the result in
 * merged_. The running errors carry over from pair to pair, so the result depends on the order of
 * the calls.
 */
#include "travexor/netdata/dissolve/summation_comparators.h"

#include <cmath>
#include <limits>

#include "platform/com/error.h"
#include "platform/framework/number_text.h"
#include "platform/framework/settings.h"

namespace kovu {

void SummationComparator::SetMaxError(double max_error) {
  if (max_error < 0) throw HrException(E_INVALIDARG);
  max_error_ = max_error;
  running_errors_[0] = running_errors_[1] = 0;
}

void SummationComparator::SetToleranceRatio(double ratio) {
  // Negated so that NaN is refused as well, which a plain ratio < 1.0 would let through.
  if (!(ratio >= 1.0)) throw HrException(E_INVALIDARG);
  ratio_ = ratio;
}

void SummationComparator::SetNoValue(Variant marker) {
  marker_ = std::move(marker);
  has_marker_ = true;
}

bool SummationComparator::Tolerates(double a, double a_meters, double b, double b_meters, double& running_error) const {
  if (max_error_ == kNoMaximumError) {
    const double a_rate = a / a_meters;
    const double b_rate = b / b_meters;
    // Multiplying the rates instead of dividing them lets two zero costs pass. With a ratio of
    // 1.1, costs 10 and 12 over 100 m each are refused, as 0.12 exceeds 0.11.
    return !(a_rate > ratio_ * b_rate) && !(b_rate > ratio_ * a_rate);
  }
  // The first piece's share of the sum by length.
  const double expected = a_meters / ((a_meters + b_meters) / (a + b));
  // For 2 over 100 m and 4 over 300 m the expected share is 100 / (400 / 6) = 1.5, so the error
  // grows by 0.5. Deviations of opposite sign in later pairs cancel out.
  running_error += a - expected;
  return running_error <= max_error_ && running_error >= -max_error_;
}

namespace {

// 64-bit integers are what a GeoPackage's plain INTEGER columns hold.
bool IsSummableNumber(VarType type) {
  return type == VT_I2 || type == VT_I4 || type == VT_I8 || type == VT_R4 || type == VT_R8;
}

}  // namespace

// Two nulls agree whatever the lengths, but a null beside a value is refused. Zero lengths are
// turned away before Tolerates would divide by them. Text passes untested and leaves the running
// error alone.
bool SummationComparator::CheckDirection(const Variant& a, double a_meters, const Variant& b, double b_meters,
                                         double& running_error) const {
  if (b.IsNull()) return a.IsNull();
  if (a.IsNull() || a_meters == 0 || b_meters == 0) return false;
  if (a.Type() == VT_BSTR) return true;
  if (!IsSummableNumber(a.Type())) return false;
  const std::optional<double> b_value = b.TryDouble();
  if (!b_value) return false;
  return Tolerates(a.ToDouble(), a_meters, *b_value, b_meters, running_error);
}

void SummationComparator::CheckSummable(VarType type, std::wstring_view field) {
  if (type == VT_DATE || type == VT_UNKNOWN) {
    throw HrException(E_INVALIDARG, L"The field " + std::wstring(field) + L" cannot be summed.");
  }
}

std::optional<Variant> SumValues(const Variant& a, const Variant& b) {
  if (a.IsNull() && b.IsNull()) return Variant::Null();
  switch (a.Type()) {
    case VT_I2:
    case VT_I4: {
      const std::optional<int64_t> second = b.TryInt64();
      if (!second) return std::nullopt;
      // Added in 64 bits and then checked against the field's own range: two VT_I2 values of 20000
      // make 40000, above 32767, which gives no result instead of a wrapped one.
      const int64_t sum = a.ToInt64() + *second;
      if (a.Type() == VT_I2) {
        if (sum < std::numeric_limits<int16_t>::min() || sum > std::numeric_limits<int16_t>::max()) return std::nullopt;
        return Variant(static_cast<int16_t>(sum));
      }
      if (sum < std::numeric_limits<int32_t>::min() || sum > std::numeric_limits<int32_t>::max()) return std::nullopt;
      return Variant(static_cast<int32_t>(sum));
    }
    case VT_I8: {
      const std::optional<int64_t> second = b.TryInt64();
      int64_t sum = 0;
      // No wider integer is left to add in, so the addition itself has to report the overflow.
      if (!second || __builtin_add_overflow(a.ToInt64(), *second, &sum)) return std::nullopt;
      return Variant(sum);
    }
    case VT_R4: {
      const std::optional<double> second = b.TryDouble();
      if (!second) return std::nullopt;
      return Variant(a.ToFloat() + static_cast<float>(*second));
    }
    case VT_R8: {
      const std::optional<double> second = b.TryDouble();
      if (!second) return std::nullopt;
      return Variant(a.ToDouble() + *second);
    }
    case VT_BSTR:
      return Variant(std::wstring(a.Text()) + L" " + std::wstring(b.IsNull() ? std::wstring_view() : b.Text()));
    default:
      return std::nullopt;
  }
}

void UndirectedSummationComparator::Bind(const Fields& fields) {
  index_ = BindField(fields, name_);
  type_ = fields[index_].ValueType();
  CheckSummable(type_, name_);
  merged_ = Variant(0).ChangeType(type_ == VT_BSTR ? VT_BSTR : type_);
}

// The order of the cases matters: text, marker, null and zero length are settled before any
// arithmetic. A refusal leaves merged_ as it was, though the running error may have moved.
bool UndirectedSummationComparator::Compare(const MergePiece& first, const MergePiece& second) {
  const Variant& a = first.values[static_cast<size_t>(index_)];
  const Variant& b = second.values[static_cast<size_t>(index_)];
  if (type_ == VT_BSTR) {
    if (!(a == b)) return false;
    merged_ = a;
    return true;
  }
  if (IsMarker(a) || IsMarker(b)) {
    // Caught before Tolerates, or the marker would count as a cost. One of the two is the marker,
    // so equality means both are.
    if (!merge_no_values_ || !(a == b)) return false;
    merged_ = marker_;
    return true;
  }
  if (a.IsNull()) {
    if (!b.IsNull()) return false;
    merged_ = Variant::Null();
    return true;
  }
  if (b.IsNull() || first.meters == 0 || second.meters == 0) return false;
  if (!IsSummableNumber(a.Type()) && a.Type() != VT_BSTR) return false;
  if (a.Type() != VT_BSTR) {
    const std::optional<double> b_value = b.TryDouble();
    if (!b_value || !Tolerates(a.ToDouble(), first.meters, *b_value, second.meters, running_errors_[0])) return false;
  }
  std::optional<Variant> sum = SumValues(a, b);
  if (!sum) return false;
  merged_ = std::move(*sum);
  return true;
}

void DirectedSummationComparator::Bind(const Fields& fields) {
  second_index_ = BindField(fields, second_);
  first_index_ = BindField(fields, first_);
  const VarType from_to_type = fields[first_index_].ValueType();
  const VarType to_from_type = fields[second_index_].ValueType();
  // Compare swaps the two fields for a piece that is not forward, so a value of one may be added
  // to a value of the other.
  if (from_to_type != to_from_type) {
    throw HrException(E_INVALIDARG, L"The fields " + first_ + L" and " + second_ + L" differ in type.");
  }
  CheckSummable(from_to_type, first_);
  type_ = from_to_type;
  const Variant zero = Variant(0).ChangeType(type_);
  merged_[0] = merged_[1] = zero;
  if (has_marker_) {
    // A marker that cannot take the fields' type is switched off, and IsMarker then answers false
    // for every value.
    if (HRESULT converted = marker_.TryChangeType(type_); Failed(converted)) has_marker_ = false;
  }
}

// Treats each direction on its own. With the marker -1, forward values -1 and -1 and backward
// values 2 and 3 give -1 and 5, if the backward pair is consistent. A marker beside another value
// refuses the whole pair.
bool DirectedSummationComparator::CompareWithMarkers(const Variant& f1, const Variant& b1, const Variant& f2,
                                                     const Variant& b2, const MergePiece& first,
                                                     const MergePiece& second) {
  if (!merge_no_values_) return false;
  const auto one_direction = [&](const Variant& v1, const Variant& v2, double& running_error, Variant& merged) {
    const bool marked1 = IsMarker(v1);
    const bool marked2 = IsMarker(v2);
    if (marked1 && marked2) {
      merged = marker_;
      return true;
    }
    if (marked1 || marked2) return false;
    if (!CheckDirection(v1, first.meters, v2, second.meters, running_error)) return false;
    std::optional<Variant> sum = SumValues(v1, v2);
    if (!sum) return false;
    merged = std::move(*sum);
    return true;
  };
  return one_direction(f1, f2, running_errors_[0], merged_[0]) && one_direction(b1, b2, running_errors_[1], merged_[1]);
}

bool DirectedSummationComparator::Compare(const MergePiece& first, const MergePiece& second) {
  // Orders the values by the direction of the joined edge: a piece that is not forward, with 3 in
  // the first field and 4 in the second, yields 4 forward and 3 backward.
  const auto turned = [&](const MergePiece& piece) {
    const Variant& along = piece.values[static_cast<size_t>(first_index_)];
    const Variant& against = piece.values[static_cast<size_t>(second_index_)];
    return piece.forward ? std::pair<const Variant&, const Variant&>(along, against)
                         : std::pair<const Variant&, const Variant&>(against, along);
  };
  const auto [f1, b1] = turned(first);
  const auto [f2, b2] = turned(second);
  if (type_ == VT_BSTR) {
    // Only the backward values are truth-tested, as stored networks expect.
    if (!(f1 == f2) || !b1.TryBool().value_or(false) || !b2.TryBool().value_or(false)) return false;
    merged_[0] = f1;
    merged_[1] = b1;
    return true;
  }
  if (IsMarker(f1) || IsMarker(b1) || IsMarker(f2) || IsMarker(b2)) {
    return CompareWithMarkers(f1, b1, f2, b2, first, second);
  }
  // Backward, the second piece comes first. Both directions advance their running errors.
  const bool forward_ok = CheckDirection(f1, first.meters, f2, second.meters, running_errors_[0]);
  const bool backward_ok = CheckDirection(b2, second.meters, b1, first.meters, running_errors_[1]);
  if (!forward_ok || !backward_ok) return false;
  // Both sums are made before either is stored, so a failed one leaves merged_ untouched.
  std::optional<Variant> forward_sum = SumValues(f1, f2);
  std::optional<Variant> backward_sum = SumValues(b2, b1);
  if (!forward_sum || !backward_sum) return false;
  merged_[0] = std::move(*forward_sum);
  merged_[1] = std::move(*backward_sum);
  return true;
}

namespace {

// An empty text or a number not above zero gives the fallback, so a setting cannot bring a
// tolerance down to 0.
double ReadPositiveSetting(std::wstring_view name, double fallback) {
  const std::wstring text = GetRegString(kDissolveSettingsKey, name);
  if (text.empty()) return fallback;
  const double value = LeadingDouble(text);
  return value > 0 ? value : fallback;
}

// The factor is how many of the units make one minute or one kilometre, so a limit from the
// settings is multiplied by it.
struct UnitFactor {
  Units units;
  double factor;
};

constexpr UnitFactor kMinuteFactors[] = {
    {Units::kSeconds, 60}, {Units::kMinutes, 1}, {Units::kHours, 1.0 / 60}, {Units::kDays, 1.0 / 1440}};
constexpr UnitFactor kKilometreFactors[] = {
    {Units::kKilometers, 1},       {Units::kMeters, 1000},         {Units::kDecimeters, 10000},
    {Units::kCentimeters, 100000}, {Units::kMillimeters, 1000000}, {Units::kInches, 39370.07},
    {Units::kFeet, 3280.8},        {Units::kMiles, 0.62137119},    {Units::kNauticalMiles, 0.5399568}};

}  // namespace

// With the fallback settings, seconds get 0.25 * 60 = 15 and metres get 0.1 * 1000 = 100.
std::optional<double> DissolveMaxError(Units units) {
  for (const UnitFactor& entry : kMinuteFactors) {
    if (entry.units == units) {
      return ReadPositiveSetting(L"DissolveSummationTimeUnitsMaxErrorInMinutes", 0.25) * entry.factor;
    }
  }
  for (const UnitFactor& entry : kKilometreFactors) {
    if (entry.units == units) {
      return ReadPositiveSetting(L"DissolveSummationDistanceUnitsMaxErrorInKilometers", 0.1) * entry.factor;
    }
  }
  return std::nullopt;
}

double DissolveToleranceRatio() { return ReadPositiveSetting(L"DissolveSummationToleranceAsRatio", 1.1); }

void SetUpSummation(SummationComparator& comparator, Units units) {
  comparator.SetNoValue(-1.0);
  comparator.SetMergeNoValues(true);
  const double ratio = DissolveToleranceRatio();
  // DissolveToleranceRatio only ensures a positive number. A setting of 0.5 would make
  // SetToleranceRatio throw, so the comparator keeps its default instead.
  if (ratio >= 1.0) comparator.SetToleranceRatio(ratio);
  // Units without a maximum error leave the comparator in ratio mode. For the others, Tolerates
  // works with the running error and not the ratio.
  if (const std::optional<double> max_error = DissolveMaxError(units)) comparator.SetMaxError(*max_error);
}

}  // namespace kovu
