/*
 * Keeps for each thread the transformations, equivalences and geographic bases it has already
 * worked out, and opens systems from their well-known text only on a miss. The maps are keyed by
 * the addresses of the CoordinateSystem records, not by their content, so a record must stay in
 * place and unchanged for as long as a thread may ask about it. LookUpWkt stands apart: it
 * searches PROJ's database by code and keeps nothing.
 */
#include "platform/geometry/proj_session.h"

#include <map>
#include <memory>
#include <utility>

#include <proj.h>

#include "platform/com/error.h"

namespace kovu::proj {
namespace {

using Handle = std::unique_ptr<PJ, decltype([](PJ* object) { proj_destroy(object); })>;
using SystemPair = std::pair<const CoordinateSystem*, const CoordinateSystem*>;

struct Session {
  Session() {
    proj_log_level(context.get(), PJ_LOG_NONE);
    // Without the network PROJ fetches no grids, so results rest on what is installed.
    proj_context_set_enable_network(context.get(), false);
  }

  // Declared first so that it is destroyed last: the kept transformations belong to this context
  // and must go before it.
  std::unique_ptr<PJ_CONTEXT, decltype(&proj_context_destroy)> context{proj_context_create(), proj_context_destroy};
  std::map<SystemPair, Handle> transformations;
  std::map<SystemPair, bool> equivalences;
  std::map<const CoordinateSystem*, const CoordinateSystem*> bases;
};

Session& ThisThread() {
  thread_local Session session;
  return session;
}

PJ_CONTEXT* Context() { return ThisThread().context.get(); }

Handle Open(const CoordinateSystem& system) {
  const char* const options[] = {"STRICT=NO", nullptr};
  Handle crs(proj_create_from_wkt(Context(), system.wkt.c_str(), options, nullptr, nullptr));
  if (!crs) throw HrException(E_FAIL, L"The coordinate system \"" + system.name + L"\" is not supported.");
  return crs;
}

/// Version 1, which other programs read best, unless the system cannot be written in it.
std::string WktOf(const PJ* crs) {
  const char* const options[] = {"MULTILINE=NO", nullptr};
  const char* text = proj_as_wkt(Context(), crs, PJ_WKT1_GDAL, options);
  if (!text) text = proj_as_wkt(Context(), crs, PJ_WKT2_2019, options);
  // PROJ owns the text and ties its life to `crs`, so it is copied before the caller's handle
  // goes.
  return text ? text : "";
}

Handle FindCrs(const char* authority, const std::string& code) {
  return Handle(proj_create_from_database(Context(), authority, code.c_str(), PJ_CATEGORY_CRS, false, nullptr));
}

/// The transformations that a thread keeps at most, far more than the few systems of ordinary work need. Each takes
/// some tens of KB, many times what its two systems take, so requests that each bring a system of their own must not
/// each leave one behind.
constexpr size_t kKeptTransformations = 64;

// The cache owns the result. A later call may clear the cache, so use the pointer before asking
// for another one. The pair is ordered: there and back are two entries.
PJ* Transformation(const CoordinateSystem& from, const CoordinateSystem& to) {
  std::map<SystemPair, Handle>& kept = ThisThread().transformations;
  const SystemPair pair(&from, &to);
  if (const auto known = kept.find(pair); known != kept.end()) return known->second.get();
  const Handle found(proj_create_crs_to_crs_from_pj(Context(), Open(from).get(), Open(to).get(), nullptr, nullptr));
  // Normalizing puts east in x and north in y, whatever axis order the definitions give. Without
  // it, a system defined as latitude first would come out swapped.
  Handle normalized(found ? proj_normalize_for_visualization(Context(), found.get()) : nullptr);
  if (!normalized)
    throw HrException(E_FAIL, L"There is no transformation from \"" + from.name + L"\" to \"" + to.name + L"\".");
  if (kept.size() >= kKeptTransformations) kept.clear();
  return kept.emplace(pair, std::move(normalized)).first->second.get();
}

}  // namespace

std::string LookUpWkt(int32_t code) {
  const std::string text = std::to_string(code);
  if (const Handle crs = FindCrs("EPSG", text)) return WktOf(crs.get());
  const std::unique_ptr<char*, decltype(&proj_string_list_destroy)> authorities(
      proj_get_authorities_from_database(Context()), proj_string_list_destroy);
  // The list ends with a null pointer, and the first authority that knows the code wins.
  for (char** authority = authorities.get(); authority && *authority; ++authority) {
    // The astronomers' numbers name systems of other worlds.
    if (std::string_view(*authority).starts_with("IAU")) continue;
    if (const Handle crs = FindCrs(*authority, text)) return WktOf(crs.get());
  }
  return {};
}

bool AreEquivalent(const CoordinateSystem& a, const CoordinateSystem& b) {
  auto& known = ThisThread().equivalences;
  if (const auto found = known.find({&a, &b}); found != known.end()) return found->second;
  // The right side is evaluated before the map entry is made, so when Open throws, no false answer
  // stays behind. Systems that differ only in the order of latitude and longitude count as
  // equivalent.
  return known[{&a, &b}] = proj_is_equivalent_to_with_ctx(Context(), Open(a).get(), Open(b).get(),
                                                          PJ_COMP_EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS) != 0;
}

void Transform(std::span<Vertex> vertices, const CoordinateSystem& from, const CoordinateSystem& to) {
  if (vertices.empty()) return;
  PJ* transformation = Transformation(from, to);
  // The object is reused, so an error from an earlier batch is cleared first.
  proj_errno_reset(transformation);
  // The stride of a whole Vertex lets PROJ step through x and y inside the array; z and time are
  // not passed.
  proj_trans_generic(transformation, PJ_FWD, &vertices[0].x, sizeof(Vertex), vertices.size(), &vertices[0].y,
                     sizeof(Vertex), vertices.size(), nullptr, 0, 0, nullptr, 0, 0);
}

const CoordinateSystem& GeographicBase(const CoordinateSystem& projected) {
  // A reference to the map's own slot, filled below. If opening the system throws, the slot stays
  // null and the next call tries again.
  const CoordinateSystem*& base = ThisThread().bases[&projected];
  if (!base) {
    const Handle crs(proj_crs_get_geodetic_crs(Context(), Open(projected).get()));
    base = ReadCoordinateSystems(crs ? WktOf(crs.get()) : "").horizontal;
  }
  return *base;
}

}  // namespace kovu::proj
