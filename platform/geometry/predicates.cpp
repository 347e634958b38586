/*
 * Tells which way three points turn and whether a point lies in a circle, with a sign guarded
 * against rounding. Orient2d and InCircle first evaluate their determinant in plain doubles and
 * return it if it exceeds what rounding could account for. Otherwise they work it out again from
 * the same coordinates with Expansion, which keeps rounding errors as further components. Callers
 * should rely on the sign, as the size is approximate. The code needs strict IEEE arithmetic: a
 * compiler mode that reorders floating-point operations could cancel the error terms.
 */
#include "platform/geometry/predicates.h"

#include <cmath>
#include <vector>

namespace kovu {
namespace {

// Half an ulp of 1: the relative error of one rounded operation.
constexpr double kEpsilon = 0x1p-53;
// Bounds on the error of the plain formulas, as multiples of their permanents.
constexpr double kOrientBound = (3 + 16 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10 + 96 * kEpsilon) * kEpsilon;

/// A number as a sum of doubles that do not overlap, in order of increasing magnitude, without zeros. The sum is
/// exact, and its sign is the sign of the last component.
class Expansion {
 public:
  Expansion() = default;
  // The larger component is the rounded difference, the other what rounding lost. For a = 1 and b
  // = 2^-60, sum is 1 and the error term is -2^-60.
  static Expansion Difference(double a, double b) {
    const double sum = a - b;
    const double b_virtual = a - sum;
    const double a_virtual = sum + b_virtual;
    return Expansion({(a - a_virtual) + (b_virtual - b), sum});
  }
  static Expansion Product(double a, double b) {
    const double product = a * b;
    // fma rounds once, so it yields the exact error of product, barring underflow.
    return Expansion({std::fma(a, b, -product), product});
  }

  Expansion operator+(const Expansion& other) const {
    Expansion sum = *this;
    for (double part : other.parts_) sum.Grow(part);
    return sum;
  }
  Expansion operator-(const Expansion& other) const { return *this + other.Negated(); }
  Expansion operator*(const Expansion& other) const {
    Expansion product;
    for (double part : other.parts_) product = product + Scaled(part);
    return product;
  }

  /// The most significant component: the sign of the sum, and its value to within a relative error of an ulp.
  double Estimate() const { return parts_.empty() ? 0 : parts_.back(); }

 private:
  // Parts must come smallest first. Dropping zeros makes an empty list mean zero and keeps the
  // last component nonzero, as Estimate needs.
  explicit Expansion(std::initializer_list<double> parts) {
    for (double part : parts)
      if (part != 0) parts_.push_back(part);
  }

  // Works whichever of a and b is larger. Both are taken by value, so callers may pass the same
  // variable as an input and as sum.
  static void TwoSum(double a, double b, double& sum, double& error) {
    sum = a + b;
    const double b_virtual = sum - a;
    const double a_virtual = sum - b_virtual;
    error = (a - a_virtual) + (b - b_virtual);
  }

  void Grow(double value) {
    std::vector<double> grown;
    grown.reserve(parts_.size() + 1);
    double carry = value;
    // The carry climbs from the smallest component to the largest, leaving each step's error
    // behind; what remains at the end is the new largest.
    for (double part : parts_) {
      double error;
      TwoSum(carry, part, carry, error);
      if (error != 0) grown.push_back(error);
    }
    if (carry != 0) grown.push_back(carry);
    parts_ = std::move(grown);
  }

  Expansion Scaled(double factor) const {
    Expansion scaled;
    if (parts_.empty() || factor == 0) return scaled;
    auto& out = scaled.parts_;
    double carry = parts_[0] * factor;
    if (double low = std::fma(parts_[0], factor, -carry); low != 0) out.push_back(low);
    // Each product has a high and a low part. The low one joins the carry before the high one, so
    // that components come out in increasing magnitude.
    for (size_t i = 1; i < parts_.size(); ++i) {
      const double high = parts_[i] * factor;
      const double low = std::fma(parts_[i], factor, -high);
      double error;
      TwoSum(carry, low, carry, error);
      if (error != 0) out.push_back(error);
      TwoSum(high, carry, carry, error);
      if (error != 0) out.push_back(error);
    }
    if (carry != 0) out.push_back(carry);
    return scaled;
  }

  Expansion Negated() const {
    Expansion negated = *this;
    for (double& part : negated.parts_) part = -part;
    return negated;
  }

  std::vector<double> parts_;
};

double ExactOrient2d(const Vertex& a, const Vertex& b, const Vertex& c) {
  using E = Expansion;
  // The differences in Orient2d can round, so the determinant is multiplied out into products of
  // plain coordinates; c.x * c.y cancels.
  const E sum = E::Product(a.x, b.y) - E::Product(a.x, c.y) - E::Product(a.y, b.x) + E::Product(a.y, c.x) +
                E::Product(b.x, c.y) - E::Product(b.y, c.x);
  return sum.Estimate();
}

double ExactInCircle(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  using E = Expansion;
  const E adx = E::Difference(a.x, d.x), ady = E::Difference(a.y, d.y);
  const E bdx = E::Difference(b.x, d.x), bdy = E::Difference(b.y, d.y);
  const E cdx = E::Difference(c.x, d.x), cdy = E::Difference(c.y, d.y);
  const E alift = adx * adx + ady * ady;
  const E blift = bdx * bdx + bdy * bdy;
  const E clift = cdx * cdx + cdy * cdy;
  const E sum = alift * (bdx * cdy - bdy * cdx) + blift * (cdx * ady - cdy * adx) + clift * (adx * bdy - ady * bdx);
  return sum.Estimate();
}

}  // namespace

// Positive when a, b, c turn counter-clockwise, with y upwards: (0,0), (1,0), (0,1) gives left =
// 0, right = -1 and a result of 1.
double Orient2d(const Vertex& a, const Vertex& b, const Vertex& c) {
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double det = left - right;
  // A determinant of 0 goes on to the exact form even where the bound is 0 too, so a zero result
  // comes from there alone.
  if (std::abs(det) >= kOrientBound * (std::abs(left) + std::abs(right)) && det != 0) return det;
  return ExactOrient2d(a, b, c);
}

// For a, b, c counter-clockwise, positive means d is inside their circle: (1,0), (0,1), (-1,0) and
// d = (0,0) give 2. Clockwise order flips the sign.
double InCircle(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) {
  const double adx = a.x - d.x, ady = a.y - d.y;
  const double bdx = b.x - d.x, bdy = b.y - d.y;
  const double cdx = c.x - d.x, cdy = c.y - d.y;
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy;
  const double cdxady = cdx * ady, adxcdy = adx * cdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady;
  const double alift = adx * adx + ady * ady;
  const double blift = bdx * bdx + bdy * bdy;
  const double clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::abs(bdxcdy) + std::abs(cdxbdy)) * alift +
                           (std::abs(cdxady) + std::abs(adxcdy)) * blift +
                           (std::abs(adxbdy) + std::abs(bdxady)) * clift;
  if (std::abs(det) > kInCircleBound * permanent) return det;
  return ExactInCircle(a, b, c, d);
}

}  // namespace kovu
