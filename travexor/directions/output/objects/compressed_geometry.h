#pragma once

#include <string>
#include <string_view>

// A shape's vertices as a short text of signed base-32 numbers, such as "+0+1+1+2+0+0+6+2g|+a+0+5":
//
// - when the shape has Z or M, the header 0, 1 and flags (1 for Z plus 2 for M);
// - a factor, then for each vertex the change in x and in y, multiplied by that factor;
// - for Z and for M, "|", a factor, and the change at each vertex.
namespace kovu {

class Geometry;

namespace DirectionsX {

/// The finest steps that the text is to keep. Steps above 1 count as 1.
struct CompressionUnits {
  double xy = 0;
  double z = 0;
  double m = 0;
};

/// Empty for a shape that is null, empty, a point or an envelope. A missing Z or M repeats the one before it. Throws
/// E_INVALIDARG for an XY unit that is not positive and for a coordinate that does not fit 32 bits once it is scaled.
std::wstring CompressGeometry(const Geometry* shape, const CompressionUnits& units);

/// The form for older documents: no header, Z or M. Throws E_INVALIDARG for a broken header.
std::wstring_view WithoutZAndM(std::wstring_view compressed);

}  // namespace DirectionsX
}  // namespace kovu
