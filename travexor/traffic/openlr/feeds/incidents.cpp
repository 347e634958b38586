#include "travexor/traffic/openlr/feeds/incidents.h"

#include <expat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <istream>
#include <limits>
#include <optional>
#include <string>

#include "platform/com/hresult.h"

namespace kovu::openlr {
namespace {

constexpr std::size_t kChunkBytes = 1024;

enum class Validity { kUnknown = 0, kActive = 1, kDefinedByValidityTimeSpec = 2, kSuspended = 3 };
enum class ManagementType {
  kUnknown = 0,
  kIntermittentClosures = 1,
  kLaneOrCarriagewayClosed = 2,
  kNarrowLanes = 3,
  kOther = 4,
  kRestrictions = 5,
  kRoadClosed = 6,
  kSingleAlternateLineTraffic = 7,
};

template <class Code>
struct Word {
  std::string_view text;
  Code code;
};

constexpr Word<Validity> kValidities[] = {
    {"active", Validity::kActive},
    {"definedByValidityTimeSpec", Validity::kDefinedByValidityTimeSpec},
    {"suspended", Validity::kSuspended},
};

constexpr Word<ManagementType> kManagementTypes[] = {
    {"intermittentClosures", ManagementType::kIntermittentClosures},
    {"laneOrCarriagewayClosed", ManagementType::kLaneOrCarriagewayClosed},
    {"narrowLanes", ManagementType::kNarrowLanes},
    {"other", ManagementType::kOther},
    {"restrictions", ManagementType::kRestrictions},
    {"roadClosed", ManagementType::kRoadClosed},
    {"singleAlternateLineTraffic", ManagementType::kSingleAlternateLineTraffic},
};

/// Compared exactly, untrimmed.
template <class Code, std::size_t N>
Code CodeOf(const Word<Code> (&words)[N], std::string_view text) {
  for (const Word<Code>& word : words)
    if (word.text == text) return word.code;
  return Code{};
}

/// The elements whose text a record takes, by their names as written: a namespace prefix does not match.
constexpr std::string_view kWatched[] = {
    "validityStatus",        "overallStartTime", "overallEndTime", "situationRecordVersionTime",
    "networkManagementType", "binary",           "roadNumber",     "value",
};

/// A start at exactly this second stands for an unknown start in the vendor's files.
constexpr int64_t kUnknownStartSeconds = 1;

bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

/// The number of `digits` digits at `at`, which it passes.
std::optional<int> Digits(std::string_view text, std::size_t& at, std::size_t digits) {
  if (at + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t end = at + digits; at < end; ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return value;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

/// Seconds since 1970-01-01 00:00 UTC, truncated, of a "%Y-%m-%dT%H:%M:%SZ" text, which may carry fractions of a
/// second and an offset from UTC ("+01:00") in place of the "Z", as times of DATEX II may, and "24:00:00" for the end
/// of the day; none for a text that names no moment in UTC, such as one without a zone or with an hour of 25.
std::optional<int64_t> ParseTime(std::string_view text) {
  while (!text.empty() && IsXmlSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsXmlSpace(text.back())) text.remove_suffix(1);
  std::size_t at = 0;
  const std::optional<int> year = Digits(text, at, 4);
  if (!year || !Expect(text, at, '-')) return std::nullopt;
  const std::optional<int> month = Digits(text, at, 2);
  if (!month || !Expect(text, at, '-')) return std::nullopt;
  const std::optional<int> day = Digits(text, at, 2);
  if (!day || !Expect(text, at, 'T')) return std::nullopt;
  const std::optional<int> hour = Digits(text, at, 2);
  if (!hour || !Expect(text, at, ':')) return std::nullopt;
  const std::optional<int> minute = Digits(text, at, 2);
  if (!minute || !Expect(text, at, ':')) return std::nullopt;
  const std::optional<int> second = Digits(text, at, 2);
  if (!second || *hour > 24 || *minute > 59 || *second > 59) return std::nullopt;
  bool whole_second = true;
  if (Expect(text, at, '.')) {
    const std::size_t fraction = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) whole_second = whole_second && text[at] == '0';
    if (at == fraction) return std::nullopt;
  }
  // 24:00:00 ends the day: the first moment of the next.
  if (*hour == 24 && (*minute != 0 || *second != 0 || !whole_second)) return std::nullopt;
  int offset_minutes = 0;
  if (!Expect(text, at, 'Z')) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    const int sign = text[at++] == '-' ? -1 : 1;
    const std::optional<int> hours = Digits(text, at, 2);
    if (!hours || !Expect(text, at, ':')) return std::nullopt;
    const std::optional<int> minutes = Digits(text, at, 2);
    if (!minutes || *hours > 14 || *minutes > 59) return std::nullopt;
    offset_minutes = sign * (*hours * 60 + *minutes);
  }
  if (at != text.size()) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  if (!date.ok()) return std::nullopt;
  const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * 86400 + *hour * 3600 + *minute * 60 + *second - int64_t{offset_minutes} * 60;
}

/// Base64 text as the cache keeps it: a document may lay it out over lines, as XML lets it.
std::string WithoutSpaces(std::string text) {
  std::erase_if(text, IsXmlSpace);
  return text;
}

/// The state of the DATEX II reader over one document.
class SituationReader {
 public:
  std::unordered_map<std::string, RoadClosureAttrs> closures;

  void Start(std::string_view name) { collecting_ = IsWatched(name); }

  void Text(const char* text, int length) {
    if (collecting_ && length >= 0) text_.append(text, static_cast<std::size_t>(length));
  }

  void End(std::string_view name) {
    if (name == "validityStatus") validity_ = CodeOf(kValidities, text_);
    if (name == "overallStartTime") start_ = ParseTime(text_);
    if (name == "overallEndTime") end_ = ParseTime(text_);
    if (name == "situationRecordVersionTime") version_time_ = ParseTime(text_);
    if (name == "roadNumber") road_number_ = text_;
    if (name == "value") value_ = text_;
    if (name == "binary") binary_ = WithoutSpaces(text_);
    if (name == "networkManagementType") management_type_ = CodeOf(kManagementTypes, text_);
    if (name == "situationRecord") EndRecord();
    if (IsWatched(name)) collecting_ = false;
    text_.clear();
  }

 private:
  static bool IsWatched(std::string_view name) {
    return std::find(std::begin(kWatched), std::end(kWatched), name) != std::end(kWatched);
  }

  /// The seconds as the closures keep them, in 32 bits with 0 for none. A time beyond them is held at the last second
  /// and one before 1970 at `before_1970`, so that it does not wrap round to a time on the other side of now.
  static uint32_t Seconds(std::optional<int64_t> time, uint32_t before_1970 = 0) {
    if (!time) return 0;
    if (*time < 0) return before_1970;
    return static_cast<uint32_t>(std::min<int64_t>(*time, std::numeric_limits<uint32_t>::max()));
  }

  void EndRecord() {
    if (management_type_ == ManagementType::kRoadClosed && !binary_.empty() && validity_ != Validity::kUnknown) {
      closures[binary_] = {
          .start_seconds = start_ == kUnknownStartSeconds ? 0 : Seconds(start_),
          .end_seconds = Seconds(end_, 1),  // an end before 1970 is long past, not unknown
          .last_updated_seconds = Seconds(version_time_),
          .road_number = road_number_,
          .description = value_,
      };
    }
    validity_ = Validity::kUnknown;
    start_.reset();
    end_.reset();
    version_time_.reset();
    management_type_ = ManagementType::kUnknown;
    road_number_.clear();
    value_.clear();
    binary_.clear();
  }

  Validity validity_ = Validity::kUnknown;
  std::optional<int64_t> start_;
  std::optional<int64_t> end_;
  std::optional<int64_t> version_time_;
  ManagementType management_type_ = ManagementType::kUnknown;
  std::string road_number_;
  std::string value_;
  std::string binary_;
  bool collecting_ = false;
  std::string text_;
};

/// Frees the Expat parser however the reading ends.
struct ParserDeleter {
  void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

}  // namespace

long IncidentsTomTom::Read(std::istream& content) {
  closures_.clear();
  if (!content) return static_cast<long>(E_UNEXPECTED);
  try {
    SituationReader reader;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) return static_cast<long>(E_UNEXPECTED);
    XML_SetUserData(parser.get(), &reader);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char**) { static_cast<SituationReader*>(data)->Start(name); },
        [](void* data, const XML_Char* name) { static_cast<SituationReader*>(data)->End(name); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
      static_cast<SituationReader*>(data)->Text(text, length);
    });
    // Never finished with a final call: a record still open at the end is dropped, and after a syntax error Expat
    // stops calling the handlers, so the closures completed before it stay.
    std::array<char, kChunkBytes> buffer;
    while (content) {
      content.read(buffer.data(), buffer.size());
      const std::streamsize read = content.gcount();
      if (read > 0) XML_Parse(parser.get(), buffer.data(), static_cast<int>(read), XML_FALSE);
    }
    closures_ = std::move(reader.closures);
    return static_cast<long>(S_OK);
  } catch (const std::exception&) {
    closures_.clear();
    return static_cast<long>(E_UNEXPECTED);
  }
}

void IncidentsTomTom::DecodeRoadClosures(Closure closure) const {
  for (const auto& [openlr, attributes] : closures_) closure(openlr, attributes);
}

long IncidentsTds::Read(std::istream& content) {
  return file_.Read(content) ? static_cast<long>(S_OK) : static_cast<long>(E_UNEXPECTED);
}

void IncidentsTds::DecodeRoadClosures(Closure closure) const {
  file_.cancellation = cancellation;
  file_.DecodeRoadClosures(std::move(closure));
}

std::shared_ptr<Incidents> MakeIncidents(FeedType type) {
  switch (type) {
    case FeedType::kOwn:
      return std::make_shared<IncidentsTds>();
    case FeedType::kTomTom:
      return std::make_shared<IncidentsTomTom>();
    default:
      return nullptr;
  }
}

}  // namespace kovu::openlr
