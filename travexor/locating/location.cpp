/*
 * Carries a location between its object form and the plain NetworkLocation value, and to and from
 * a stream, where Save and Load must keep the same order of members.
 */
#include "travexor/locating/location.h"

#include "platform/framework/object_stream.h"

namespace kovu {
namespace {

constexpr int16_t kVersion = 1;

}  // namespace

NetworkLocation LocationValueOf(IRZLocation* location) {
  if (!location) return {};
  return {Get(location, &IRZLocation::get_SourceID), Get(location, &IRZLocation::get_SourceOID),
          Get(location, &IRZLocation::get_PosAlong), Get(location, &IRZLocation::get_SideOfEdge)};
}

// The parts are put one at a time, so a failure midway leaves the earlier ones changed.
void SetLocationValue(IRZLocation& location, const NetworkLocation& value) {
  Check(location.put_SourceID(value.source_id));
  Check(location.put_SourceOID(value.source_oid));
  Check(location.put_PosAlong(value.position));
  Check(location.put_SideOfEdge(value.side));
}

void RZLocation::Save(ObjectStream& stream) const {
  stream.WriteVersion(kVersion);
  stream.Write(value_.source_id, value_.source_oid, value_.position, value_.side);
}

void RZLocation::Load(ObjectStream& stream) {
  stream.ReadVersion(kVersion);
  stream.Read(value_.source_id, value_.source_oid, value_.position, value_.side);
  // What was just read equals its saved form, so it does not count as modified.
  ClearDirty();
}

}  // namespace kovu
