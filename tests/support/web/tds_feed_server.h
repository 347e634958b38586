#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/framework/files.h"
#include "tests/support/web/local_server.h"

namespace kovu::test {

/// One closed stretch of a feed's road-closure file.
struct TdsTestClosure {
  std::string openlr;  ///< Base64.
  uint32_t start_seconds = 0;
  uint32_t end_seconds = 0;
  std::string description;
};

/// One feed of a traffic service: the locations of its speed files, each with the same speed at every slice, and
/// its closures.
struct TdsTestFeed {
  std::string id;
  std::vector<std::string> locations;  ///< Base64 OpenLR texts.
  uint32_t speed_kmph = 50;
  uint32_t slice_count = 4;                         ///< 15 minutes apart, from 0.
  uint32_t start_time_utc_seconds = 1'767'225'600;  ///< 2026-01-01 00:00 UTC.
  std::vector<TdsTestClosure> closures;
  /// After the names of its files in the index, such as "?hold=20" for a server slow to send them.
  std::string query;
};

/// A traffic service's files, "feed_info.tds" and each feed's ff, nff and closure files, encoded by `protoc` from
/// their text form and gzip-compressed, in a folder of their own and served on 127.0.0.1. A feed's files are named
/// after its id: ID_ff.tds, ID_nff.tds and ID_closures.tds.
class TdsFeedServer {
 public:
  explicit TdsFeedServer(const std::vector<TdsTestFeed>& feeds);

  /// Writes the files anew, for feeds that changed between two runs.
  void Publish(const std::vector<TdsTestFeed>& feeds);
  /// Removes the speed files of a feed, which the index still names, so that its downloads fail with 404.
  void BreakFeed(const std::string& id);

  /// The base URL of the service's files, such as http://127.0.0.1:PORT/service.
  std::string Url() const;
  /// The folder whose "service" subfolder is served.
  const std::filesystem::path& folder() const { return folder_.path(); }

 private:
  TemporaryFolder folder_;
  std::unique_ptr<LocalServer> server_;
};

/// Encodes a text-format message of the TDS format (`type` such as "tds_proto.Speed_group") with `protoc` and
/// writes it to `file` as a gzip stream.
void WriteTdsFile(const std::filesystem::path& file, const std::string& type, const std::string& text);

}  // namespace kovu::test
