/*
 * Turns descriptions of traffic feeds into the files of a service: each message is composed as
 * protobuf text, encoded by protoc and gzip-compressed. Publish rebuilds the "service" folder from
 * nothing, index first and then three files for each feed. A Python server started once by the
 * constructor serves the parent folder, so later calls to Publish change what it serves without a
 * restart.
 */
#include "tests/support/web/tds_feed_server.h"

#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/com/utf8.h"
#include "platform/framework/base64.h"

namespace kovu::test {
namespace {

// Used for both the index's slice duration and the predictions in the speed files, which must
// agree.
constexpr uint32_t kSliceMinutes = 15;

/// A bytes field of the text format: every byte as an octal escape.
std::string BytesText(const std::string& base64) {
  std::string text = "\"";
  for (uint8_t byte : FromBase64(FromUtf8(base64))) {
    char escaped[5];
    // Three digits at all times, so a digit that follows is not read as part of the escape: byte
    // 11 becomes \013. The buffer holds the backslash, the digits and the terminating null.
    std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
    text += escaped;
  }
  return text + "\"";
}

// Escapes quotes and backslashes alone, so the text must have no line breaks.
std::string Quoted(const std::string& text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

std::string SpeedText(const TdsTestFeed& feed) {
  std::string text;
  for (const std::string& location : feed.locations) {
    text += "speed { openlr: " + BytesText(location);
    // Four slices give the predictions 0, 15, 30 and 45 minutes, all with the feed's one speed.
    for (uint32_t slice = 0; slice < feed.slice_count; ++slice)
      text += " speed_section { prediction_minutes: " + std::to_string(slice * kSliceMinutes) +
              " offset_meters: 0 speed_value_kmph: " + std::to_string(feed.speed_kmph) + " }";
    text += " }\n";
  }
  return text;
}

// A feed without closures gives an empty text, which WriteTdsFile encodes as an empty message.
std::string ClosureText(const TdsTestFeed& feed) {
  std::string text;
  for (const TdsTestClosure& closure : feed.closures)
    text += "road_closure { openlr: " + BytesText(closure.openlr) +
            " start_seconds: " + std::to_string(closure.start_seconds) +
            " end_seconds: " + std::to_string(closure.end_seconds) + " description: " + Quoted(closure.description) +
            " }\n";
  return text;
}

std::string FeedInfoText(const std::vector<TdsTestFeed>& feeds) {
  std::string text = "version: 1\n";
  for (const TdsTestFeed& feed : feeds)
    text += "feed_info { feed_id: " + Quoted(feed.id) + " file_name_ff: " + Quoted(feed.id + "_ff.tds" + feed.query) +
            " file_name_nff: " + Quoted(feed.id + "_nff.tds" + feed.query) +
            " file_name_road_closures: " + Quoted(feed.id + "_closures.tds" + feed.query) +
            " start_time_utc_seconds: " + std::to_string(feed.start_time_utc_seconds) +
            " slice_count: " + std::to_string(feed.slice_count) +
            " slice_duration_minutes: " + std::to_string(kSliceMinutes) +
            " client_id: \"test\" extent { x_max: 180 x_min: -180 y_max: 90 y_min: -90 } }\n";
  return text;
}

}  // namespace

void WriteTdsFile(const std::filesystem::path& file, const std::string& type, const std::string& text) {
  const std::filesystem::path source = file.string() + ".txt";
  const std::filesystem::path binary = file.string() + ".bin";
  // The temporary stream closes at the end of this statement, so the text is on disk before protoc
  // reads it.
  std::ofstream(source) << text;
  // The shell runs this command with the paths in single quotes, so spaces are fine but a single
  // quote in a path is not. protoc reads the text on its standard input and writes the binary form
  // to its output.
  const std::string command = std::string("'") + TRAVEXOR_PROTOC + "' --proto_path='" + TRAVEXOR_SOURCE_DIR +
                              "' --encode=" + type + " '" + TRAVEXOR_SOURCE_DIR + "/" + TRAVEXOR_TDS_PROTO + "' < '" +
                              source.string() + "' > '" + binary.string() + "'";
  if (std::system(command.c_str()) != 0) throw std::runtime_error("protoc could not encode " + source.string());
  std::ifstream in(binary, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  gzFile out = gzopen(file.c_str(), "wb");
  if (!out) throw std::runtime_error("cannot write " + file.string());
  // gzwrite returns 0 both for an error and for no bytes, so an empty message skips it; gzclose
  // still writes a valid, empty gzip stream.
  const bool written = bytes.empty() || gzwrite(out, bytes.data(), static_cast<unsigned>(bytes.size())) > 0;
  // gzclose stands first in the condition so that the file is closed even when the write failed.
  if (gzclose(out) != Z_OK || !written) throw std::runtime_error("cannot write " + file.string());
  std::filesystem::remove(source);
  std::filesystem::remove(binary);
}

TdsFeedServer::TdsFeedServer(const std::vector<TdsTestFeed>& feeds) {
  // The files come before the server, so its first request already finds them.
  Publish(feeds);
  server_ = std::make_unique<LocalServer>("traffic_feeds.py", std::vector<std::string>{"--folder", folder().string()});
}

void TdsFeedServer::Publish(const std::vector<TdsTestFeed>& feeds) {
  const std::filesystem::path service = folder() / "service";
  // Clears out files of feeds that are no longer listed, and restores a feed after BreakFeed,
  // since everything is written again.
  std::filesystem::remove_all(service);
  std::filesystem::create_directories(service);
  WriteTdsFile(service / "feed_info.tds", "tds_proto.Feed_info_group", FeedInfoText(feeds));
  for (const TdsTestFeed& feed : feeds) {
    // Both speed files get the same text, so a reader sees the same speeds whichever it loads.
    WriteTdsFile(service / (feed.id + "_ff.tds"), "tds_proto.Speed_group", SpeedText(feed));
    WriteTdsFile(service / (feed.id + "_nff.tds"), "tds_proto.Speed_group", SpeedText(feed));
    WriteTdsFile(service / (feed.id + "_closures.tds"), "tds_proto.Road_closure_group", ClosureText(feed));
  }
}

void TdsFeedServer::BreakFeed(const std::string& id) {
  // The closure file stays, so the feed fails in part.
  std::filesystem::remove(folder() / "service" / (id + "_ff.tds"));
  std::filesystem::remove(folder() / "service" / (id + "_nff.tds"));
}

std::string TdsFeedServer::Url() const { return server_->Address() + "/service"; }

}  // namespace kovu::test
