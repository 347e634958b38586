/*
 * Writes the vertices of a shape as changes in whole steps, and cuts the Z and M part off such a
 * text again. CompressGeometry asks each axis how many steps away the next vertex is, decides
 * whether the vertex is kept, and then writes it to all axes together. An axis remembers the
 * position it has written in steps, not the exact value, so rounding errors do not add up along a
 * line. X and y alternate in the main text, while Z and M gather in texts of their own that are
 * appended at the end.
 */
#include "travexor/directions/output/objects/compressed_geometry.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "platform/geometry/geometry.h"

namespace kovu::DirectionsX {
namespace {

constexpr double kLargest = std::numeric_limits<int32_t>::max();
constexpr double kSmallest = std::numeric_limits<int32_t>::min();
constexpr std::wstring_view kSigns = L"+-";
constexpr std::wstring_view kDigits = L"0123456789abcdefghijklmnopqrstuv";
constexpr wchar_t kPartSeparator = L'|';
constexpr int kFormatVersion = 1;
constexpr int kZFlag = 1;
constexpr int kMFlag = 2;

// The sign is written for zero and positive numbers too, because it is what separates one number
// from the next. 80 is 2 * 32 + 16 and becomes "+2g". A 64-bit magnitude needs at most 13 digits
// of five bits, so the buffer suffices.
void AppendNumber(std::wstring& text, int64_t number) {
  char digits[16];
  char* end = std::to_chars(digits, std::end(digits), std::abs(number), static_cast<int>(kDigits.size())).ptr;
  text += number < 0 ? L'-' : L'+';
  text.append(digits, end);
}

// A unit of 0.001 gives the factor 1000, and a unit of 5 gives 1. The result is at least 1, which
// keeps a leading 0 free to mark a header.
int32_t FactorOf(double unit) {
  const double factor = 1 / unit;
  return factor >= 1 ? static_cast<int32_t>(std::min(factor, kLargest)) : 1;
}

/// The unit, coarsened until every value and every step between two values fits 32 bits.
double FittedUnit(double unit, std::span<const Vertex> vertices, double Vertex::*ordinate) {
  // Starts at 0 because an axis does too: the first change is the distance from 0.
  double previous = 0;
  for (const Vertex& vertex : vertices) {
    const double value = vertex.*ordinate;
    for (const double size : {std::abs(value), std::abs(value - previous)}) {
      // The half leaves room for rounding. With a size of 5000 and a unit of 0.000001 the quotient
      // is 5,000,000,000, so the unit becomes 1 / 429496.2294; the factor is then 429496 and the
      // value scales to 2,147,480,000. A NaN compares false and leaves the unit alone.
      if (size / unit > kLargest) unit = 1 / (kLargest / size - 0.5);
    }
    previous = value;
  }
  return unit;
}

/// One coordinate of successive vertices, in whole steps.
class Axis {
 public:
  explicit Axis(double unit) : factor_(FactorOf(unit)) {}

  /// The steps from the last vertex that was written to this value.
  int64_t StepsTo(double value) const {
    const double scaled = value * factor_;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused as
    // well.
    if (!(scaled >= kSmallest && scaled <= kLargest)) {
      throw HrException(E_INVALIDARG, L"A coordinate is out of the range of a compressed geometry.");
    }
    // Negative values come out up to one and a half steps too high, and readers expect that.
    return static_cast<int64_t>(scaled + 0.5) - position_;
  }

  void Write(int64_t steps, std::wstring& text) {
    AppendNumber(text, steps);
    // Moves only when a vertex is written. After a skipped vertex the next change is therefore
    // measured from the last one in the text.
    position_ += steps;
  }

  int32_t factor() const { return factor_; }

 private:
  int32_t factor_;
  int64_t position_ = 0;
};

/// The part of the text that holds Z or M. It stays empty for a shape without them.
class OrdinatePart {
 public:
  OrdinatePart(bool present, double unit, std::span<const Vertex> vertices, double Vertex::*ordinate)
      : present_(present), ordinate_(ordinate), axis_(FittedUnit(unit, vertices, ordinate)) {
    if (!present_) return;
    text_ = kPartSeparator;
    AppendNumber(text_, axis_.factor());
  }

  int64_t StepsTo(const Vertex& vertex) const {
    // A missing value counts as no movement, so the next real value is still measured from the
    // last one written.
    return present_ && !std::isnan(vertex.*ordinate_) ? axis_.StepsTo(vertex.*ordinate_) : 0;
  }

  void Write(int64_t steps) {
    if (present_) axis_.Write(steps, text_);
  }

  const std::wstring& text() const { return text_; }

 private:
  bool present_;
  double Vertex::*ordinate_;
  Axis axis_;
  std::wstring text_;
};

std::wstring HeaderOf(const Geometry& shape) {
  std::wstring header;
  if (const int flags = shape.HasZ() * kZFlag + shape.HasM() * kMFlag) {
    // A shape with Z and M gets "+0+1+3"; one with neither gets no header, and its text begins
    // with the factor.
    for (const int number : {0, kFormatVersion, flags}) AppendNumber(header, number);
  }
  return header;
}

/// Takes a signed number off the text and gives its digits; nothing when no such number comes next.
std::optional<std::wstring_view> TakeNumber(std::wstring_view& text) {
  if (text.find_first_of(kSigns) != 0) return std::nullopt;
  const size_t end = std::min(text.find_first_of(kSigns, 1), text.size());
  const std::wstring_view digits = text.substr(1, end - 1);
  // The separator is not a digit either, so a number that runs straight into "|" is refused. The
  // text is left untouched whenever nothing is returned.
  if (digits.find_first_not_of(kDigits) != digits.npos) return std::nullopt;
  text.remove_prefix(end);
  return digits;
}

}  // namespace

std::wstring CompressGeometry(const Geometry* shape, const CompressionUnits& units) {
  // Tested before the shape, so a bad unit throws even when the shape is null.
  if (units.xy <= 0) throw HrException(E_INVALIDARG, L"The unit of a compressed geometry must be positive.");
  if (!shape || shape->IsEmpty() || shape->IsPoint() || shape->Type() == GeometryType::kEnvelope) return {};
  const std::span<const Vertex> vertices = shape->Vertices();
  Axis x(units.xy);
  Axis y(units.xy);
  OrdinatePart z(shape->HasZ(), units.z, vertices, &Vertex::z);
  OrdinatePart m(shape->HasM(), units.m, vertices, &Vertex::m);
  std::wstring text = HeaderOf(*shape);
  AppendNumber(text, x.factor());
  for (const Vertex& vertex : vertices) {
    const int64_t dx = x.StepsTo(vertex.x);
    const int64_t dy = y.StepsTo(vertex.y);
    const int64_t dz = z.StepsTo(vertex);
    const int64_t dm = m.StepsTo(vertex);
    const bool is_end = &vertex == &vertices.front() || &vertex == &vertices.back();
    // A change in M alone does not keep a vertex; its M change is carried into the next vertex
    // that is written. The first and last vertices stay even if nothing moves.
    if (dx == 0 && dy == 0 && dz == 0 && !is_end) continue;
    x.Write(dx, text);
    y.Write(dy, text);
    z.Write(dz);
    m.Write(dm);
  }
  return text + z.text() + m.text();
}

std::wstring_view WithoutZAndM(std::wstring_view compressed) {
  std::wstring_view rest = compressed;
  const std::optional<std::wstring_view> first = TakeNumber(rest);
  // A factor is never 0, so a first number that is not 0 means there is no header, and the text is
  // returned whole.
  if (!first || first->find_first_not_of(L'0') != first->npos) return compressed;
  const bool has_version = TakeNumber(rest).has_value();
  if (!has_version || !TakeNumber(rest)) throw HrException(E_INVALIDARG, L"A compressed geometry has a broken header.");
  // The example in the header file comes out as "+2+0+0+6+2g". The result is a view into the
  // caller's text, which must outlive it.
  return rest.substr(0, rest.find(kPartSeparator));
}

}  // namespace kovu::DirectionsX
