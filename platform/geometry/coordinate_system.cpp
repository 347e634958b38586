#include "platform/geometry/coordinate_system.h"

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <utility>

#include "platform/com/error.h"
#include "platform/framework/text.h"
#include "platform/geometry/proj_session.h"
#include "platform/geometry/wkt_tree.h"

namespace kovu {
namespace {

using enum CoordinateSystemKind;

/// Systems that are used too often to open the database for, or that it lacks.
constexpr std::pair<int32_t, std::string_view> kBuiltInSystems[] = {
    {4326, R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
           R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)"
           R"(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],)"
           R"(AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]])"},
    {115700, R"(VERT_CS["WGS 84 ellipsoidal height",VERT_DATUM["WGS_1984",2002],UNIT["metre",1],AXIS["Up",UP],)"
             R"(AUTHORITY["KOVU","115700"]])"},
};

constexpr int32_t kWebMercator = 3857;
constexpr int32_t kWebMercatorAlias = 102100;

/// Units are told by their size, since definitions spell their names freely and often leave their codes out.
constexpr std::pair<int32_t, double> kUnitSizes[] = {
    {9001, 1},
    {9002, 0.3048},
    {9003, 1200.0 / 3937},
    {9030, 1852},
    {9036, 1000},
    {9102, std::numbers::pi / 180},
    {9105, std::numbers::pi / 200},
};

int32_t CodeOf(const wkt::Node& node) {
  const wkt::Node* authority = node.Child({"AUTHORITY", "ID"});
  const double code = authority ? authority->Number(1) : 0;
  return code > 0 && code <= INT32_MAX ? static_cast<int32_t>(code) : 0;
}

CoordinateSystemKind KindOf(const wkt::Node& node) {
  if (node.Is({"PROJCS", "PROJCRS", "PROJECTEDCRS"})) return kProjected;
  if (node.Is({"GEOGCS", "GEOGCRS", "GEOGRAPHICCRS"})) return kGeographic;
  if (node.Is({"VERT_CS", "VERTCS", "VERTCRS", "VERTICALCRS"})) return kVertical;
  const wkt::Node* axes = node.Is({"GEODCRS", "GEODETICCRS"}) ? node.Child({"CS"}) : nullptr;
  return axes && axes->Text(0) == "ellipsoidal" ? kGeographic : kUnknown;
}

CoordinateUnit UnitOf(const wkt::Node& system) {
  const std::initializer_list<std::string_view> keywords = {"UNIT", "LENGTHUNIT", "ANGLEUNIT"};
  const wkt::Node* node = system.Child(keywords);
  if (const wkt::Node* axis = system.Child({"AXIS"}); !node && axis) node = axis->Child(keywords);
  if (!node || !(node->Number(1) > 0)) throw HrException(E_INVALIDARG, L"The coordinate system has no unit.");
  CoordinateUnit unit{FromUtf8(node->Text(0)), CodeOf(*node), node->Number(1)};
  for (const auto& [code, size] : kUnitSizes) {
    if (std::abs(unit.factor / size - 1) < 1e-10) return {unit.name, code, size};
  }
  return unit;
}

/// `wkt` is the text that PROJ is to read: that of the node, or of a whole that binds it to WGS 84.
CoordinateSystem Describe(const wkt::Node& node, int32_t code, std::string_view wkt) {
  CoordinateSystem system{KindOf(node), code, FromUtf8(node.Text(0)), std::string(wkt), UnitOf(node)};
  if (const wkt::Node* ellipsoid = node.Descendant({"SPHEROID", "ELLIPSOID"})) {
    const wkt::Node* unit = ellipsoid->Child({"UNIT", "LENGTHUNIT"});
    system.semi_major_axis = ellipsoid->Number(1) * (unit ? unit->Number(1) : 1);
    system.flattening = ellipsoid->Number(2) > 0 ? 1 / ellipsoid->Number(2) : 0;
  }
  if (system.kind != kVertical && !(system.semi_major_axis > 0)) {
    throw HrException(E_INVALIDARG, L"The coordinate system has no ellipsoid.");
  }
  return system;
}

/// Every system read so far, by its code and its text. Shapes and references point into it for as long as they live.
struct InternedSystems {
  using Key = std::pair<int32_t, std::string>;
  std::mutex mutex;
  std::map<Key, CoordinateSystem> systems;
  /// What `systems` takes on the heap; changed only under `mutex`.
  std::atomic<size_t> bytes = 0;
};

/// Never destroyed: shapes held by other statics may outlive it.
InternedSystems& Interned() {
  static auto& interned = *new InternedSystems;
  return interned;
}

/// What a text takes on the heap beyond its own object: nothing while it fits within the object.
template <class Char>
size_t HeapBytes(const std::basic_string<Char>& text) {
  return text.capacity() > std::basic_string<Char>().capacity() ? (text.capacity() + 1) * sizeof(Char) : 0;
}

/// What one entry of the table takes: its node, with the links of the tree, and the texts that it holds.
size_t EntryBytes(const InternedSystems::Key& key, const CoordinateSystem& system) {
  constexpr size_t kTreeLinks = 4 * sizeof(void*);
  return kTreeLinks + sizeof(std::pair<const InternedSystems::Key, CoordinateSystem>) + HeapBytes(key.second) +
         HeapBytes(system.name) + HeapBytes(system.wkt) + HeapBytes(system.unit.name);
}

const CoordinateSystem* Intern(const wkt::Node& node, int32_t code, std::string_view wkt) {
  if (const int32_t own = CodeOf(node)) code = own;
  InternedSystems::Key key(code == kWebMercatorAlias ? kWebMercator : code, std::string(wkt));
  InternedSystems& interned = Interned();
  const std::lock_guard lock(interned.mutex);
  auto found = interned.systems.find(key);
  if (found == interned.systems.end()) {
    CoordinateSystem system = Describe(node, key.first, wkt);
    found = interned.systems.emplace(std::move(key), std::move(system)).first;
    interned.bytes += EntryBytes(found->first, found->second);
  }
  return &found->second;
}

/// The horizontal system that a BOUNDCRS binds to WGS 84 by a datum shift, which only the whole carries; or null.
const wkt::Node* BoundHorizontal(const wkt::Node& node) {
  const wkt::Node* source = node.Is({"BOUNDCRS"}) ? node.Child({"SOURCECRS"}) : nullptr;
  if (!source || source->children.size() != 1) return nullptr;
  const CoordinateSystemKind kind = KindOf(source->children.front());
  return kind == kGeographic || kind == kProjected ? &source->children.front() : nullptr;
}

void Collect(const wkt::Node& node, int32_t code, CoordinateSystems& systems) {
  const CoordinateSystemKind kind = KindOf(node);
  if (kind == kVertical) {
    systems.vertical = Intern(node, 0, node.text);
  } else if (kind != kUnknown) {
    systems.horizontal = Intern(node, code, node.text);
  } else if (const wkt::Node* bound = BoundHorizontal(node)) {
    systems.horizontal = Intern(*bound, code, node.text);
  } else if (node.Is({"COMPD_CS", "COMPOUNDCRS", "BOUNDCRS", "SOURCECRS"})) {
    // A code that the whole carries is not that of its horizontal half.
    for (const wkt::Node& child : node.children) Collect(child, CodeOf(node) == code ? 0 : code, systems);
  }
}

}  // namespace

const CoordinateSystem& UnknownCoordinateSystem() {
  static const auto& unknown = *new CoordinateSystem;
  return unknown;
}

CoordinateSystems ReadCoordinateSystems(std::string_view text, int32_t code) {
  CoordinateSystems systems{&UnknownCoordinateSystem()};
  for (const wkt::Node& node : wkt::Parse(text)) Collect(node, std::max(code, 0), systems);
  return systems;
}

size_t CoordinateSystemBytes() { return Interned().bytes; }

CoordinateSystems FindCoordinateSystems(int32_t code) {
  if (code == kWebMercatorAlias) code = kWebMercator;
  for (const auto& [known, text] : kBuiltInSystems) {
    if (known == code) return ReadCoordinateSystems(text);
  }
  static std::mutex mutex;
  static std::map<int32_t, CoordinateSystems> found;
  const std::lock_guard lock(mutex);
  if (const auto known = found.find(code); known != found.end()) return known->second;
  const std::string text = proj::LookUpWkt(code);
  if (text.empty()) throw HrException(E_INVALIDARG, L"No coordinate system has the ID " + std::to_wstring(code) + L".");
  return found[code] = ReadCoordinateSystems(text, code);
}

}  // namespace kovu
