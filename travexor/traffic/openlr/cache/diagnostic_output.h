#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/com/ref.h"
#include "travexor/traffic/openlr/decode/decode_output.h"

namespace kovu {
class InsertCursor;
class Table;
class Workspace;
}  // namespace kovu

namespace kovu::openlr {

class DataAccess;

/// Writes every location of a cache build into three classes beside the network, so that what was decoded can be
/// looked at on a map: "OpenlrPoints_<network>" (each reference point, and whether its location matched),
/// "OpenlrPolylines_<network>" (the matched stretch of each location) and the table "OpenlrRawPaths_<network>" (the
/// route found from each point to the next). Each build replaces them.
class DecodeOutputCacheLogging final : public DecodeOutput {
 public:
  explicit DecodeOutputCacheLogging(std::shared_ptr<DataAccess> access);
  ~DecodeOutputCacheLogging() override;

  /// Deletes and creates the three classes; call it before reporting any event. Throws when they cannot be made.
  void CreateFeatureClasses(Workspace& workspace, std::wstring_view network_name);

  /// Writes the points of the location as not decoded.
  void LocationBegun(std::string_view text) override;
  void LocationFinished(const LineLocation& location, bool matched) override;
  /// Writes the points again as decoded, the matched stretch and the routes between the points.
  void LocationDecoded(const DecodedLocation& location) override;
  /// Stores what is still buffered.
  void Finish() override;

 private:
  struct Class;

  std::shared_ptr<DataAccess> access_;
  std::unique_ptr<Class> points_;
  std::unique_ptr<Class> polylines_;
  std::unique_ptr<Class> raw_paths_;
};

}  // namespace kovu::openlr
