#pragma once

#include <filesystem>

#include "platform/framework/json_writer.h"
#include "travexor/directions/output/dump/dump_input.h"

namespace kovu::DirectionsX {

/// The routes of a run as a JSON array, with all that hangs on their elements. Several member names are misspelled,
/// and stay so for the programs that read them.
class JsonDump {
 public:
  JsonDump(const DirectionsDumpInput& input, int32_t azimuth_precision);

  void DumpRouteJson(directions_route& route);
  /// Ends the document.
  void WriteDumpJsonFile(const std::filesystem::path& path);

 private:
  const DirectionsDumpInput& input_;
  int32_t azimuth_precision_;
  Ref<JsonWriter> json_;
};

}  // namespace kovu::DirectionsX
