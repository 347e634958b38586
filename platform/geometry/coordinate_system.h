#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kovu {

enum class CoordinateSystemKind { kUnknown, kGeographic, kProjected, kVertical };

/// A unit of length or of angle.
struct CoordinateUnit {
  std::wstring name;
  int32_t code = 0;   ///< EPSG: 9001 metre, 9002 foot, 9003 US survey foot, 9102 degree ...; 0 when not known.
  double factor = 0;  ///< Metres or radians per unit; 0 when there is no unit.
};

/// What the definition of a horizontal or a vertical coordinate system says. Equal definitions share one record,
/// which never changes and lives as long as the process.
struct CoordinateSystem {
  CoordinateSystemKind kind = CoordinateSystemKind::kUnknown;
  int32_t code = 0;  ///< The well-known ID; 0 when there is none.
  std::wstring name = L"Unknown";
  std::string wkt;  ///< UTF-8; empty for the unknown system.
  CoordinateUnit unit;
  double semi_major_axis = 0;  ///< Of the ellipsoid, in metres.
  double flattening = 0;
};

/// The two halves of a definition.
struct CoordinateSystems {
  const CoordinateSystem* horizontal = nullptr;  ///< Never null; the unknown system when there is none.
  const CoordinateSystem* vertical = nullptr;
};

const CoordinateSystem& UnknownCoordinateSystem();

/// Reads well-known text of version 1 or 2, without asking PROJ. `code` names the horizontal system when the text
/// does not. Throws E_INVALIDARG when the text is malformed.
CoordinateSystems ReadCoordinateSystems(std::string_view wkt, int32_t code = 0);

/// The bytes that the systems read so far take, which the process keeps for its life: the figure grows with each
/// definition of another text or code, and not when one is read again.
size_t CoordinateSystemBytes();

/// Looks a well-known ID up. All but WGS 84 open PROJ's database. Throws E_INVALIDARG when the ID is not known.
CoordinateSystems FindCoordinateSystems(int32_t code);

}  // namespace kovu
