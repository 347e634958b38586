/*
 * Makes spatial references from codes, well-known text or typed text, and writes and compares
 * them. FromText sorts out which kind of input it has and hands over to FromCode or FromWkt, which
 * fetch the coordinate systems and let MakeReference add a precision that suits the horizontal
 * unit. Objects hold plain pointers to the system records, so the With functions share them and
 * Equals can often settle the matter by address.
 */
#include "platform/geometry/spatial_reference.h"

#include <numbers>
#include <utility>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"
#include "platform/geometry/proj_session.h"

namespace kovu {
namespace {

/// A tolerance of a millimetre on the ground and a resolution about ten times as fine.
Precision DefaultPrecision(const CoordinateSystem& system) {
  Precision precision;
  if (system.kind == CoordinateSystemKind::kProjected) {
    // The defaults are in metres and the factor is metres per unit: in feet, 0.001 becomes 0.001 /
    // 0.3048, about 0.0033.
    precision.xy_tolerance /= system.unit.factor;
    precision.xy_resolution /= system.unit.factor;
  } else if (system.kind == CoordinateSystemKind::kGeographic) {
    // The factor of a geographic system is radians per unit, so this is 1 for degrees and about
    // 1.11 for gons.
    const double units_per_degree = std::numbers::pi / 180 / system.unit.factor;
    const double limit = 400 * units_per_degree;
    // Divides by the length of one unit along the equator. With a radius of 6378137 m a degree is
    // about 111319 m, so a millimetre is about 9e-9 degrees.
    precision.xy_tolerance /= system.semi_major_axis * system.unit.factor;
    precision.xy_resolution = 1e-9 * units_per_degree;
    precision.domain = {-limit, -limit, limit, limit, precision.domain.z, precision.domain.m};
  }
  return precision;
}

Ref<SpatialReference> MakeReference(CoordinateSystems systems) {
  return Make<SpatialReference>(systems, DefaultPrecision(*systems.horizontal));
}

[[noreturn]] void ThrowWrongKind(int32_t code, std::wstring_view kind) {
  throw HrException(E_INVALIDARG, Format(L"The ID {} is not that of a {} coordinate system.", code, kind));
}

/// One code of `whole`, which the message names as it was given: a PROJ string such as "+proj=utm +zone=32" would
/// otherwise be refused as "" before its first plus.
int32_t ParseCode(std::wstring_view text, std::wstring_view whole) {
  // Cuts after the last colon, so "EPSG::4326" is read as 4326 too.
  if (StartsWithNoCase(text, L"EPSG:")) text.remove_prefix(text.rfind(L':') + 1);
  const std::optional<int64_t> code = ParseInteger(text);
  // The range check comes before the cast, which would otherwise turn a number too large for 32
  // bits into some other code.
  if (!code || !std::in_range<int32_t>(*code)) {
    throw HrException(E_INVALIDARG,
                      Format(L"\"{}\" is not the ID of a coordinate system, such as EPSG:4326, nor its WKT.", whole));
  }
  return static_cast<int32_t>(*code);
}

}  // namespace

SpatialReference::SpatialReference() : systems_{&UnknownCoordinateSystem()} {}

SpatialReference::SpatialReference(CoordinateSystems systems, const Precision& precision)
    : systems_(systems), precision_(precision) {}

Ref<SpatialReference> SpatialReference::Unknown() {
  static const Ref<SpatialReference> unknown = Make<SpatialReference>();
  return unknown;
}

Ref<SpatialReference> SpatialReference::Wgs84() {
  // Made once, at the first call. If FromCode throws, nothing is stored and the next call tries
  // again.
  static const Ref<SpatialReference> wgs84 = FromCode(kWgs84Code);
  return wgs84;
}

Ref<SpatialReference> SpatialReference::FromCode(int32_t code) {
  const CoordinateSystems systems = FindCoordinateSystems(code);
  if (systems.horizontal->kind == CoordinateSystemKind::kUnknown) ThrowWrongKind(code, L"geographic or projected");
  return MakeReference(systems);
}

Ref<SpatialReference> SpatialReference::FromWkt(std::string_view wkt, int32_t code) {
  if (wkt.empty() || wkt == "undefined") return code > 0 ? FromCode(code) : Unknown();
  return MakeReference(ReadCoordinateSystems(wkt, code));
}

Ref<SpatialReference> SpatialReference::FromText(std::wstring_view text) {
  text = Trim(text);
  // Well-known text has brackets and codes have none. Empty text goes the same way and gives the
  // unknown system.
  if (text.empty() || text.find_first_of(L"[(") != text.npos) return FromWkt(ToUtf8(text));
  const size_t plus = text.find(L'+');
  // "EPSG:32632+5773" splits into "EPSG:32632" and "5773". Without a plus, `plus` is npos and
  // substr takes the whole text.
  const Ref<SpatialReference> horizontal = FromCode(ParseCode(text.substr(0, plus), text));
  return plus == text.npos ? horizontal : horizontal->WithVertical(ParseCode(text.substr(plus + 1), text));
}

Ref<SpatialReference> SpatialReference::WithPrecision(const Precision& precision) const {
  return Make<SpatialReference>(systems_, precision);
}

Ref<SpatialReference> SpatialReference::WithVertical(int32_t code) const {
  const CoordinateSystem* vertical = FindCoordinateSystems(code).vertical;
  if (!vertical) ThrowWrongKind(code, L"vertical");
  // Keeps the present precision; the vertical unit does not rescale the z values in it.
  return Make<SpatialReference>(CoordinateSystems{systems_.horizontal, vertical}, precision_);
}

std::string SpatialReference::Wkt() const {
  if (!Vertical()) return Horizontal().wkt;
  if (IsUnknown()) return Vertical()->wkt;
  // Well-known text writes a quote inside a quoted name as two.
  const std::string name = ToUtf8(ReplaceAll(Name() + L" + " + Vertical()->name, L"\"", L"\"\""));
  return "COMPD_CS[\"" + name + "\"," + Horizontal().wkt + "," + Vertical()->wkt + "]";
}

bool SpatialReference::Equals(const SpatialReference& other) const {
  const CoordinateSystem& a = Horizontal();
  const CoordinateSystem& b = other.Horizontal();
  if (&a == &b) return true;
  if (a.kind != b.kind) return false;
  // Two codes settle it without PROJ, so 4326 and 4269 differ at once. If either system lacks a
  // code, PROJ compares the definitions.
  return a.code > 0 && b.code > 0 ? a.code == b.code : proj::AreEquivalent(a, b);
}

}  // namespace kovu
