/*
 * Advances to the next entry of an update and opens its speed file; an entry without a file gets
 * null speeds.
 */
#include "travexor/traffic/providers/region_enumerator.h"

namespace kovu {

bool RegionSpeedEnumerator::Next(RegionSpeeds& entry) {
  if (!source_->Next()) return false;
  entry.region = source_->Region().name();
  entry.error = source_->Error();
  const std::filesystem::path* file = source_->FileName();
  entry.speeds = file == nullptr ? nullptr : std::make_unique<SpeedFileSource>(*file);
  return true;
}

}  // namespace kovu
