#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "travexor/traffic/openlr/config/traffic_config.h"
#include "travexor/traffic/openlr/feeds/data_source.h"
#include "travexor/traffic/openlr/feeds/feed_records.h"
#include "travexor/traffic/openlr/feeds/tds_files.h"

namespace kovu::openlr {

/// The feed source of one road-closure file: `Init` fetches and reads it, then each closed stretch is handed on with
/// its OpenLR text. One thread at a time.
class Incidents : public DataSource {
 public:
  using Closure = std::function<void(std::string_view openlr, const RoadClosureAttrs&)>;
  virtual void DecodeRoadClosures(Closure closure) const = 0;
};

/// The vendor's DATEX II situation publication. A record counts when its management type is "roadClosed", it has a
/// binary OpenLR reference and a known validity; a later record of the same reference replaces the earlier one.
/// Malformed XML is no error: the records completed before the fault are kept.
class IncidentsTomTom final : public Incidents {
 public:
  /// In no particular order; a cancel does not cut it short.
  void DecodeRoadClosures(Closure closure) const override;

  /// E_UNEXPECTED for a failed stream.
  long Read(std::istream& content) override;

 private:
  std::unordered_map<std::string, RoadClosureAttrs> closures_;
};

/// The system's own TDS road-closure file.
class IncidentsTds final : public Incidents {
 public:
  /// In file order; the source's cancellation ends the pass silently.
  void DecodeRoadClosures(Closure closure) const override;

  /// E_UNEXPECTED for a file that is no TDS road-closure file.
  long Read(std::istream& content) override;

 private:
  mutable TdsFileRoadClosure file_;
};

/// The incident source of a feed type; null for a type without one.
std::shared_ptr<Incidents> MakeIncidents(FeedType type);

}  // namespace kovu::openlr
