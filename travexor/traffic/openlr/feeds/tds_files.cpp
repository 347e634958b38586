/*
 * Keeps the traffic files in memory as protobuf messages, one group message per object, and
 * converts between their entries and the plain records of the feed code. The group pointer stays
 * null until a read or an add creates the message on the object's arena; later reads, writes and
 * adds work on that same message. OpenLR references are raw bytes in the files and base64 text in
 * the records. Writing empties the group, so the same content cannot be written twice.
 */
#include "travexor/traffic/openlr/feeds/tds_files.h"

#include <google/protobuf/arena.h>

#include <algorithm>
#include <limits>
#include <set>

#include "platform/com/utf8.h"
#include "travexor/traffic/openlr/decode/base64_text.h"
#include "travexor/traffic/openlr/feeds/gzip_message.h"
#include "travexor/traffic/openlr/feeds/tds_info.pb.h"

namespace kovu::openlr {
namespace {

/// The index version that the system writes and reads in full.
constexpr uint32_t kFeedInfoVersion = 1;
/// The step between prediction times, also of the synthetic slices.
constexpr uint32_t kSliceStepMinutes = 15;

// Creates the group on first use and stores it through the reference, so the caller's own pointer
// is set. The arena owns the message: it must not be deleted, and it lives as long as the arena.
template <class Group>
Group* Ensure(google::protobuf::Arena& arena, Group*& group) {
  if (!group) group = google::protobuf::Arena::CreateMessage<Group>(&arena);
  return group;
}

template <class Group>
bool ReadGroup(std::istream& in, google::protobuf::Arena& arena, Group*& group) {
  // Returns before the group is touched, so a failed stream leaves the earlier content as it was.
  if (!in) return false;
  return ReadGzipMessage(in, *Ensure(arena, group));
}

template <class Group>
bool WriteGroup(std::ostream& out, std::optional<int> level, Group* group) {
  if (group) return WriteGzipMessage(*group, out, level);
  Group empty;  // a file without content; the object stays without a group
  return WriteGzipMessage(empty, out, level);
}

std::string Base64Of(const std::string& bytes) {
  return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

// The values go in by position, so their order must follow that of `FeedHeader`.
FeedHeader TdsFeedInfo::Header() const {
  return {feed_id, start_time_utc_seconds, slice_count, slice_duration_minutes, client_id};
}

TdsFile::TdsFile() : arena_(std::make_unique<google::protobuf::Arena>()) {}
// Defined here because the header only declares `Arena`, and destroying the `unique_ptr` needs the
// complete type.
TdsFile::~TdsFile() = default;

bool TdsFileFeedInfo::Read(std::istream& in) { return ReadGroup(in, *arena_, group_); }

bool TdsFileFeedInfo::Write(std::ostream& out, std::optional<int> compression_level) {
  return WriteGroup(out, compression_level, group_);
}

void TdsFileFeedInfo::GetFeedEntries(std::vector<TdsFeedInfo>& entries) const {
  entries.clear();
  // The entries are already cleared here, so a caller never sees those of an earlier call. An
  // index with version 0 passes as well.
  if (!group_ || group_->version() > kFeedInfoVersion) return;
  for (const tds_proto::Feed_info& info : group_->feed_info()) {
    // Entries gathered before the cancel stay in the vector, so a short list can also mean a
    // canceled pass.
    if (IsCanceled(cancellation)) return;
    const tds_proto::Feed_extent& extent = info.extent();  // all 0 when absent
    entries.push_back({
        .feed_id = FromUtf8(info.feed_id()),
        .start_time_utc_seconds = info.start_time_utc_seconds(),
        .slice_count = info.slice_count(),
        .slice_duration_minutes = info.slice_duration_minutes(),
        .client_id = FromUtf8(info.client_id()),
        .file_name_ff = FromUtf8(info.file_name_ff()),
        .file_name_nff = FromUtf8(info.file_name_nff()),
        .file_name_road_closures = FromUtf8(info.file_name_road_closures()),
        .x_max = extent.x_max(),
        .x_min = extent.x_min(),
        .y_max = extent.y_max(),
        .y_min = extent.y_min(),
    });
  }
}

void TdsFileFeedInfo::AddFeedEntry(const TdsFeedInfo& entry) {
  if (entry.file_name_ff.empty() || entry.file_name_nff.empty()) return;
  // Set only when the group is created here; a group that came from a file keeps the version it
  // was read with.
  if (!group_) Ensure(*arena_, group_)->set_version(kFeedInfoVersion);
  const std::string feed_id = ToUtf8(entry.feed_id);
  tds_proto::Feed_info* info = nullptr;
  for (tds_proto::Feed_info& existing : *group_->mutable_feed_info()) {
    // Ids are compared as UTF-8, the form in which the file stores them. A replaced entry keeps
    // its place in the file order, and all its fields are overwritten below.
    if (existing.feed_id() == feed_id) {
      info = &existing;
      break;
    }
  }
  if (!info) info = group_->add_feed_info();
  info->set_feed_id(feed_id);
  info->set_file_name_ff(ToUtf8(entry.file_name_ff));
  info->set_file_name_nff(ToUtf8(entry.file_name_nff));
  info->set_file_name_road_closures(ToUtf8(entry.file_name_road_closures));
  info->set_start_time_utc_seconds(entry.start_time_utc_seconds);
  info->set_slice_count(entry.slice_count);
  info->set_slice_duration_minutes(entry.slice_duration_minutes);
  info->set_client_id(ToUtf8(entry.client_id));
  tds_proto::Feed_extent* extent = info->mutable_extent();
  extent->set_x_max(entry.x_max);
  extent->set_x_min(entry.x_min);
  extent->set_y_max(entry.y_max);
  extent->set_y_min(entry.y_min);
}

bool TdsFileSpeed::Read(std::istream& in) { return ReadGroup(in, *arena_, group_); }

bool TdsFileSpeed::Write(std::ostream& out, std::optional<int> compression_level) {
  return WriteGroup(out, compression_level, group_);
}

int64_t TdsFileSpeed::size() const { return group_ ? group_->speed_size() : 0; }

void TdsFileSpeed::DecodeSpeeds(const FeedHeader& header, std::function<void(const OpenLrSpeed&)> speed) const {
  if (!group_) return;
  OpenLrSpeed record;
  for (const tds_proto::Speed& location : group_->speed()) {
    if (IsCanceled(cancellation)) return;
    // One record is reused for all locations, so a callback that wants to keep it must copy it.
    record.speeds.clear();
    record.openlr = Base64Of(location.openlr());
    for (const tds_proto::Speed_section& section : location.speed_section()) {
      // Sections with equal prediction minutes share one map entry, in file order.
      record.speeds[section.prediction_minutes()].push_back({
          .offset_meters = section.offset_meters(),
          .prediction_minutes = section.prediction_minutes(),
          // A record holds at most 255 km/h; a faster speed is kept as 255, as its low bits alone would make 256 km/h
          // a standstill.
          .speed_kmph = static_cast<uint8_t>(std::min(section.speed_value_kmph(), uint32_t{255})),
      });
    }
    // Counts distinct prediction times, not sections: sections at 0, 0 and 15 minutes make two, so
    // the location is passed on for a slice count of 2 and skipped for 3.
    if (record.speeds.size() == header.slice_count) speed(record);
  }
}

void TdsFileSpeed::AddSpeed(const OpenLrSpeed& speed) {
  tds_proto::Speed* location = Ensure(*arena_, group_)->add_speed();
  location->set_openlr(DecodeBase64(speed.openlr));
  // The location stays in the file with its reference alone. Without this return, `rbegin` would
  // be read from an empty container.
  if (speed.speeds.empty()) return;
  const uint32_t last = speed.speeds.rbegin()->first;
  // The synthetic slices stop at the last minute that fits.
  const uint32_t room = (std::numeric_limits<uint32_t>::max() - last) / kSliceStepMinutes;
  // After a last time of 4294967270, 25 minutes remain below the 32-bit limit and 25 / 15 gives
  // room for 1, so a wish for 4 extra slices is cut to 1. The bound also keeps `extra + 1` from
  // overflowing.
  const uint32_t extra = std::min(extra_slice_count, room);
  for (const auto& [minutes, sections] : speed.speeds) {
    // With times 0, 15 and 30 and two extra slices, 0 and 15 are written once and 30 becomes 30,
    // 45 and 60. `DecodeSpeeds` then needs a slice count of 5 to pass the location on.
    const uint32_t copies = minutes == last ? extra + 1 : 1;
    for (const SectionSpeed& section : sections) {
      // Copies of one section are written next to each other, so the file is not sorted by time;
      // reading groups them by minute again and keeps the section order within each.
      for (uint32_t copy = 0; copy < copies; ++copy) {
        tds_proto::Speed_section* out = location->add_speed_section();
        out->set_prediction_minutes(minutes + copy * kSliceStepMinutes);
        out->set_offset_meters(section.offset_meters);
        out->set_speed_value_kmph(section.speed_kmph);
      }
    }
  }
}

bool TdsFileRoadClosure::Read(std::istream& in) { return ReadGroup(in, *arena_, group_); }

bool TdsFileRoadClosure::Write(std::ostream& out, std::optional<int> compression_level) {
  return WriteGroup(out, compression_level, group_);
}

int64_t TdsFileRoadClosure::size() const { return group_ ? group_->road_closure_size() : 0; }

void TdsFileRoadClosure::DecodeRoadClosures(
    std::function<void(std::string_view openlr, const RoadClosureAttrs&)> closure) const {
  if (!group_) return;
  for (const tds_proto::Road_closure& entry : group_->road_closure()) {
    if (IsCanceled(cancellation)) return;
    const RoadClosureAttrs attributes{
        .start_seconds = entry.start_seconds(),
        .end_seconds = entry.end_seconds(),
        .last_updated_seconds = entry.last_updated_seconds(),
        .road_number = entry.road_number(),
        .description = entry.description(),
    };
    // The text is a temporary that lives only until the callback returns, so a receiver must copy
    // it to keep it.
    closure(Base64Of(entry.openlr()), attributes);
  }
}

void TdsFileRoadClosure::AddRoadClosure(std::string_view openlr, const RoadClosureAttrs& attributes) {
  Ensure(*arena_, group_);
  if (openlr.empty()) return;
  tds_proto::Road_closure* entry = group_->add_road_closure();
  entry->set_openlr(DecodeBase64(openlr));
  entry->set_start_seconds(attributes.start_seconds);
  entry->set_end_seconds(attributes.end_seconds);
  entry->set_last_updated_seconds(attributes.last_updated_seconds);
  entry->set_road_number(attributes.road_number);
  entry->set_description(attributes.description);
}

}  // namespace kovu::openlr
