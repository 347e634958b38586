/*
 * Converts two kinds of incident XML, DATEX II and TrafficML, into rows of an
 * `IncidentFileWriter`. Each converter builds its state tree once in its constructor; the handlers
 * collect one record or item in a member, and its end tag writes the row. `Convert` clears what an
 * earlier file left, begins the output, looks up the field positions and only then reads, since
 * the handlers write through `output_` and `fields_`. Times are written in UTC, and points only
 * when they lie on the earth.
 */
#include "travexor/traffic/providers/incident_converters.h"

#include <cwctype>
#include <map>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/text.h"
#include "travexor/traffic/providers/messages.h"
#include "travexor/traffic/providers/temporary_folders.h"

namespace kovu {
namespace {

// A coordinate is a signed 24-bit number that spans the full circle, so one unit is about
// 0.0000215 degrees.
constexpr double kDegreesPerUnit = 360.0 / (1 << 24);

// Record types whose category needs more than the type, Activities and NetworkManagement, are
// decided in `TomTomIncidentConverter::IncidentType`, which also passes on a type that it does not
// know.
const std::map<std::wstring, std::wstring, std::less<>> kIncidentCategories = {
    {L"AbnormalTraffic", L"CONGESTION"},
    {L"Accident", L"ACCIDENT"},
    {L"AnimalPresenceObstruction", L"ROAD HAZARD"},
    {L"CarParks", L"OTHER NEWS"},
    {L"Conditions", L"WEATHER"},
    {L"ConstructionWorks", L"CONSTRUCTION"},
    {L"EnvironmentalObstruction", L"ROAD HAZARD"},
    {L"EquipmentDamageObstruction", L"ROAD HAZARD"},
    {L"GeneralObstruction", L"ROAD HAZARD"},
    {L"MaintenanceWorks", L"ROAD HAZARD"},
    {L"MatrixSignSetting", L"OTHER NEWS"},
    {L"NonWeatherRelatedRoadConditions", L"ROAD HAZARD"},
    {L"PoorEnvironmentConditions", L"WEATHER"},
    {L"PoorRoadInfrastructure", L"MISCELLANEOUS"},
    {L"RoadsideAssistance", L"MISCELLANEOUS"},
    {L"ServiceDisruption", L"OTHER NEWS"},
    {L"TransitInformation", L"MASS TRANSIT"},
    {L"VariableMessageSignSetting", L"OTHER NEWS"},
    // A vehicle that stands in the road. The one category that is written with an underscore; the others have a blank.
    {L"VehicleObstruction", L"DISABLED_VEHICLE"},
    {L"WeatherRelatedRoadConditions", L"ROAD HAZARD"},
};

// A missing urgency gives an empty severity, and a value not listed here is passed on as it came.
std::wstring SeverityOf(const std::optional<std::wstring>& urgency) {
  if (!urgency) return L"";
  if (*urgency == L"urgent") return L"major";
  if (*urgency == L"normalUrgency") return L"minor";
  if (*urgency == L"extremelyUrgent") return L"critical";
  return *urgency;
}

// An element that is present but malformed throws and so ends the conversion of the file. An
// absent element never gets here and leaves its time unset.
XmlDateTime RequiredTime(std::wstring_view text, std::wstring_view element) {
  std::optional<XmlDateTime> time = ParseXmlDateTime(text);
  if (!time) throw HrException(E_FAIL, L"The DATEX II element " + std::wstring(element) + L" holds no valid time.");
  return *time;
}

void PutUtc(IncidentFileWriter& output, size_t field, const std::optional<XmlDateTime>& time) {
  // A time without a zone cannot be placed in UTC, so its field is left unset rather than filled
  // with the local time.
  if (time && time->Utc()) output.Put(field, *time->Utc());
}

int Base64Value(wchar_t c) {
  if (c >= L'A' && c <= L'Z') return c - L'A';
  if (c >= L'a' && c <= L'z') return c - L'a' + 26;
  if (c >= L'0' && c <= L'9') return c - L'0' + 52;
  if (c == L'+') return 62;
  if (c == L'/') return 63;
  return -1;
}

// Reads three bytes, highest first, as a signed number and moves it half a unit towards 0, as
// OpenLR defines it. The bytes 06 00 00 give 393216, and (393216 - 0.5) * 360 / 2^24 is about
// 8.43749 degrees; FA 00 00 gives -393216 and so about -8.43749. The caller makes sure that the
// bytes `at` to `at + 2` exist.
double Degrees(const std::vector<uint8_t>& bytes, size_t at) {
  int32_t value = bytes[at] << 16 | bytes[at + 1] << 8 | bytes[at + 2];
  if (value & 0x800000) value -= 1 << 24;
  const double sign = value > 0 ? 1 : value < 0 ? -1 : 0;
  return (value - sign * 0.5) * kDegreesPerUnit;
}

/// A point of a feed, unless its coordinates lie off the earth: such a point could only be written as it is in WGS 84,
/// and could not be projected at all.
std::optional<IncidentPoint> PointOnTheEarth(double longitude, double latitude) {
  // Written as a negated "within range", so that a NaN is refused too, as is the infinity that a
  // very long number can give.
  if (!(std::abs(longitude) <= 180 && std::abs(latitude) <= 90)) return std::nullopt;
  return IncidentPoint{longitude, latitude};
}

/// The number at the start of a text: an optional sign, digits, "." and digits; 0 for none.
double LeadingDecimal(std::wstring_view text) {
  size_t end = 0;
  if (end < text.size() && (text[end] == L'+' || text[end] == L'-')) ++end;
  while (end < text.size() && std::iswdigit(text[end])) ++end;
  if (end < text.size() && text[end] == L'.') {
    ++end;
    while (end < text.size() && std::iswdigit(text[end])) ++end;
  }
  // The text is cut to the part that `ParseDecimal` accepts, so what follows a number does no
  // harm: "8.68 E" gives 8.68, and "abc" is cut to an empty text, which reads as 0.
  return ParseDecimal(text.substr(0, end)).value_or(0);
}

// The result indexes an item's `roadways` and `directions`, and its order is also the order of
// preference in `LocationText`. A missing or unknown type gives -1, and the handlers then drop the
// text.
int LocationIndex(const SaxAttributes& attributes) {
  const std::wstring type = attributes.Find(L"TYPE").value_or(L"");
  if (EqualsNoCase(type, L"RDSGN")) return 0;
  if (EqualsNoCase(type, L"LOCAL")) return 1;
  if (EqualsNoCase(type, L"NTCSA")) return 2;
  return -1;
}

/// Adds `path` below `from`, reusing the states that are there already.
ConverterState& Path(ConverterState& from, std::initializer_list<std::wstring_view> path) {
  ConverterState* state = &from;
  for (const std::wstring_view name : path) {
    ConverterState* child = state->FindChild(name);
    state = child != nullptr ? child : &state->AddChild(std::wstring(name));
  }
  return *state;
}

/// The time of the incidents, from the root element's time stamp.
OleDate IncidentsTime(const SaxAttributes& attributes) {
  const std::optional<OleDate> stamp = ParseTrafficMlTime(attributes.Find(L"TIMESTAMP").value_or(L""));
  if (!stamp) throw HrException(E_FAIL, L"The TrafficML incidents lack a valid \"TIMESTAMP\".");
  return *stamp;
}

/// The offset of the incidents' local times from UTC in minutes, from the root element's offset written as hours and
/// minutes, such as -0530.
int32_t GmtOffsetMinutes(const SaxAttributes& attributes) {
  const std::optional<int64_t> offset = ParseWholeNumber(attributes.Find(L"TIMESTAMP_GMT_OFFSET").value_or(L""));
  if (!offset || *offset < -9999 || *offset > 9999) {
    throw HrException(E_FAIL, L"The TrafficML incidents lack a valid \"TIMESTAMP_GMT_OFFSET\".");
  }
  const int64_t magnitude = std::abs(*offset);
  // Hours and minutes are split from the magnitude, and the sign is put on their sum: -0530 is
  // read as -530, which gives 5 * 60 + 30 = 330 and so -330 minutes.
  return static_cast<int32_t>((*offset < 0 ? -1 : 1) * (magnitude / 100 * 60 + magnitude % 100));
}

}  // namespace

// The values fill the struct by position, so their order must stay that of its members.
// `BeginIncidentFile` has to come first, because it sets the fields that are looked up here.
IncidentFieldPositions IncidentFieldPositions::Of(const IncidentFileWriter& output) {
  return {output.FieldIndex(L"Severity"),
          output.FieldIndex(L"IncidentType"),
          output.FieldIndex(L"Start_UTCTime"),
          output.FieldIndex(L"End_UTCTime"),
          output.FieldIndex(L"LastUpdated_UTCTime"),
          output.FieldIndex(L"SHAPE"),
          output.FieldIndex(L"Description"),
          output.FieldIndex(L"Location"),
          output.FieldIndex(L"FullDescription")};
}

std::filesystem::path ConvertIncidents(const std::filesystem::path& folder,
                                       const std::function<void(IncidentFileWriter&)>& convert) {
  IncidentFileWriter output(folder);
  // Guards the writer's file while it is incomplete. It is kept only after `Commit`, so an
  // exception from `convert` or `Commit` leaves no half-written file behind.
  TemporaryFile file(output.path());
  convert(output);
  output.Commit();
  file.Keep();
  return output.path();
}

std::optional<IncidentPoint> OpenLrFirstPoint(std::wstring_view base64) {
  std::vector<uint8_t> bytes;
  uint32_t group = 0;
  int count = 0;
  for (const wchar_t c : base64) {
    if (c == L'=') break;
    const int value = Base64Value(c);
    if (value < 0) return std::nullopt;
    // Four characters of 6 bits each fill a group of 24 bits, which makes three bytes.
    group = group << 6 | value;
    if (++count == 4) {
      bytes.insert(bytes.end(), {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)});
      group = 0;
      count = 0;
    }
  }
  if (count > 0) {
    // A last group that is not full is shifted up as if zeros followed, and only its whole bytes
    // are kept: two characters give one byte, three give two, and a single one gives none.
    group <<= 6 * (4 - count);
    const uint8_t last[] = {uint8_t(group >> 16), uint8_t(group >> 8), uint8_t(group)};
    bytes.insert(bytes.end(), last, last + count - 1);
  }
  // An OpenLR binary reference starts with a status byte, then holds the longitude and the
  // latitude of its first point in three bytes each. That takes 7 bytes, or ten characters of
  // base64 without padding.
  if (bytes.size() < 7) return std::nullopt;
  return PointOnTheEarth(Degrees(bytes, 1), Degrees(bytes, 4));
}

// Reads month, day, year and the clock time, so "05/01/2024 12:30:00" is the first of May. A part
// may have one to six digits; what follows the seconds is not looked at.
std::optional<OleDate> ParseTrafficMlTime(std::wstring_view text) {
  size_t at = 0;
  int parts[6];
  const wchar_t separators[] = {L'/', L'/', L' ', L':', L':', 0};
  for (int i = 0; i < 6; ++i) {
    const size_t begin = at;
    int value = 0;
    while (at < text.size() && std::iswdigit(text[at]) && at - begin < 6) value = value * 10 + (text[at++] - L'0');
    if (at == begin) return std::nullopt;
    parts[i] = value;
    if (separators[i] != 0) {
      if (at >= text.size() || text[at] != separators[i]) return std::nullopt;
      ++at;
    }
  }
  return OleDate::FromCivil({parts[2], parts[0], parts[1], parts[3], parts[4], parts[5], 0});
}

// The handlers capture `this`, so the converter must stay at its address as long as its tree is
// used. They run during `Convert`, the only time that `output_` is set.
TomTomIncidentConverter::TomTomIncidentConverter() {
  ConverterState& publication = Path(root_, {L"d2LogicalModel", L"payloadPublication"});
  Path(publication, {L"publicationTime"}).OnText([this](std::wstring_view text) {
    const XmlDateTime time = RequiredTime(text, L"publicationTime");
    if (time.Utc()) output_->SetDataTime(*time.Utc());
  });
  ConverterState& situation = Path(publication, {L"situation"});
  situation.OnEnter([this](const SaxAttributes&) {
    // Urgency belongs to the situation and is shared by the records in it, so it is cleared here
    // and not at each record. It reaches only the records that end after it has been read.
    urgency_.reset();
    record_ = {};
    return true;
  });
  Path(situation, {L"headerInformation", L"urgency"}).OnText([this](std::wstring_view text) { urgency_ = text; });
  ConverterState& record = Path(situation, {L"situationRecord"});
  record.OnEnter([this](const SaxAttributes& attributes) {
    record_ = {};
    record_.type = attributes.Find(L"xsi:type").value_or(L"");
    return true;
  });
  record.OnLeave([this] { WriteIncident(); });
  Path(record, {L"situationRecordVersionTime"}).OnText([this](std::wstring_view text) {
    record_.version = RequiredTime(text, L"situationRecordVersionTime");
  });
  ConverterState& validity = Path(record, {L"validity", L"validityTimeSpecification"});
  Path(validity, {L"overallStartTime"}).OnText([this](std::wstring_view text) {
    record_.start = RequiredTime(text, L"overallStartTime");
  });
  Path(validity, {L"overallEndTime"}).OnText([this](std::wstring_view text) {
    record_.end = RequiredTime(text, L"overallEndTime");
  });
  // Here the element's presence alone counts, whatever its text.
  Path(record, {L"authorityOperationType"}).OnText([this](std::wstring_view) { record_.authority_operation = true; });
  Path(record, {L"disturbanceActivityType"}).OnText([this](std::wstring_view) { record_.disturbance_activity = true; });
  Path(record, {L"publicEventType"}).OnText([this](std::wstring_view) { record_.public_event = true; });
  Path(record, {L"networkManagementType"}).OnText([this](std::wstring_view text) {
    record_.network_management = text;
  });
  ConverterState& comment = Path(record, {L"generalPublicComment", L"comment", L"value"});
  comment.OnText([this](std::wstring_view text) {
    if (!record_.comment_taken) record_.comment = text;
  });
  // The first comment value wins, even an empty one. This relies on `EndElement` calling the text
  // handler before the leave handler: the first value is stored, then the flag shuts out later
  // ones.
  comment.OnLeave([this] { record_.comment_taken = true; });
  ConverterState& extension = Path(record, {L"groupOfLocations", L"locationContainedInGroup", L"locationExtension"});
  Path(extension, {L"openlr", L"binary"}).OnText([this](std::wstring_view text) {
    // A reference that cannot be read leaves the point of an earlier one in place; of several
    // readable ones, the last counts.
    if (std::optional<IncidentPoint> point = OpenLrFirstPoint(text)) record_.point = point;
  });
  Path(extension, {L"roadNumber"}).OnText([this](std::wstring_view text) { record_.road_number = text; });
}

void TomTomIncidentConverter::Convert(IncidentFileWriter& output, const std::filesystem::path& file) {
  urgency_.reset();
  record_ = {};
  output.BeginIncidentFile(CreateIncidentFields());
  fields_ = IncidentFieldPositions::Of(output);
  output_ = &output;
  // Clears `output_` on every way out, exceptions included, so that the converter does not keep a
  // pointer to a writer that may be gone.
  struct Forget {
    IncidentFileWriter*& output;
    ~Forget() { output = nullptr; }
  } forget{output_};
  ContentConverter::Convert(root_, file);
}

std::wstring TomTomIncidentConverter::IncidentType() const {
  if (const auto category = kIncidentCategories.find(record_.type); category != kIncidentCategories.end()) {
    return category->second;
  }
  if (record_.type == L"Activities") {
    // An authority operation or a disturbance outranks a public event when a record has both. With
    // none of the three, the type itself is written.
    if (record_.authority_operation || record_.disturbance_activity) return L"MISCELLANEOUS";
    return record_.public_event ? L"PLANNED EVENT" : L"Activities";
  }
  if (record_.type == L"NetworkManagement") {
    // Any other management type, or none at all, counts as a lane restriction.
    return record_.network_management == L"roadClosed" ? L"ROAD_CLOSURE" : L"LANE_RESTRICTION";
  }
  return record_.type;
}

void TomTomIncidentConverter::WriteIncident() {
  IncidentFileWriter& output = *output_;
  output.Put(fields_->severity, SeverityOf(urgency_));
  output.Put(fields_->incident_type, IncidentType());
  output.Put(fields_->description, record_.comment);
  PutUtc(output, fields_->start_utc, record_.start);
  PutUtc(output, fields_->end_utc, record_.end);
  PutUtc(output, fields_->updated_utc, record_.version);
  // A record without a usable point still gets its row, only without a shape.
  if (record_.point) output.Put(fields_->shape, *record_.point);
  output.Put(fields_->location, record_.road_number);
  output.Put(fields_->full_description, record_.comment);
  output.FlushIncidentRow();
}

// Takes the first description that is there: a roadway, then an intersection, which needs both
// streets, then an address, then the undefined location's text, which may be empty. A roadway is
// paired with the direction of its own type: with no RDSGN text and a LOCAL roadway at index 1,
// the direction at index 1 is used.
std::wstring NavteqIncidentConverter::Item::LocationText() const {
  for (size_t i = 0; i < roadways.size(); ++i) {
    if (roadways[i].empty()) continue;
    return directions[i].empty() ? roadways[i] : Message::TrafficLocationWithDirection(roadways[i], directions[i]);
  }
  if (!street1.empty() && !street2.empty()) return Message::TrafficIntersection(street1, street2);
  if (!address.empty()) return house_number.empty() ? address : Message::TrafficAddress(address, house_number);
  return undefined;
}

NavteqIncidentConverter::NavteqIncidentConverter() {
  ConverterState& incidents = root_.AddChild(L"TRAFFICML_INCIDENTS");
  // The time stamp and offset are attributes of the outer element, so both are known before the
  // first item ends and `FinishItem` needs the offset.
  incidents.OnEnter([this](const SaxAttributes& attributes) {
    output_->SetDataTime(IncidentsTime(attributes));
    gmt_offset_minutes_ = GmtOffsetMinutes(attributes);
    return true;
  });
  ConverterState& item = incidents.AddChild(L"TRAFFIC_ITEM");
  item.OnLeave([this] { FinishItem(); });
  ReadItemTexts(item);
  ReadItemDescriptions(item);
  ReadDefinedLocation(item);
}

void NavteqIncidentConverter::ReadItemTexts(ConverterState& item) {
  const auto text_into = [&](std::initializer_list<std::wstring_view> path, std::wstring Item::*member) {
    // `this` and `member` are captured by value because the handler outlives this method. When an
    // element repeats within an item, its last text stays.
    Path(item, path).OnText([this, member](std::wstring_view text) { item_.*member = text; });
  };
  text_into({L"START_TIME"}, &Item::start);
  text_into({L"END_TIME"}, &Item::end);
  text_into({L"ENTRY_TIME"}, &Item::entry);
  text_into({L"TRAFFIC_ITEM_TYPE_DESC"}, &Item::type);
  text_into({L"CRITICALITY", L"DESCRIPTION"}, &Item::criticality);
  text_into({L"LOCATION", L"GEOLOC", L"ORIGIN", L"LONGITUDE"}, &Item::longitude);
  text_into({L"LOCATION", L"GEOLOC", L"ORIGIN", L"LATITUDE"}, &Item::latitude);
  text_into({L"LOCATION", L"INTERSECTION", L"ORIGIN", L"STREET1", L"ADDRESS1"}, &Item::street1);
  text_into({L"LOCATION", L"INTERSECTION", L"ORIGIN", L"STREET2", L"ADDRESS1"}, &Item::street2);
  text_into({L"LOCATION", L"ADDRESS", L"ORIGIN", L"ADDRESS1"}, &Item::address);
  text_into({L"LOCATION", L"ADDRESS", L"ORIGIN", L"HOUSE_NO"}, &Item::house_number);
  text_into({L"LOCATION", L"UNDEFINED_LOCATION", L"DESCRIPTION"}, &Item::undefined);
}

/// An item's full and short descriptions; the other kinds are read over.
void NavteqIncidentConverter::ReadItemDescriptions(ConverterState& item) {
  ConverterState& description = item.AddChild(L"TRAFFIC_ITEM_DESCRIPTION");
  description.OnEnter([this](const SaxAttributes& attributes) {
    description_ = DescriptionOf(attributes.Find(L"TYPE").value_or(L""));
    // The type is known only at the start tag, so it is remembered for the text handler. An
    // unknown type is skipped at once, while a `kNoExit` description is entered but its text
    // stored nowhere.
    return description_ != Description::kNone;
  });
  description.OnText([this](std::wstring_view text) {
    if (description_ == Description::kFull) item_.full_description = text;
    if (description_ == Description::kShort) item_.short_description = text;
  });
}

/// The roadways and directions of a defined location, each under the kind of location that its type names.
void NavteqIncidentConverter::ReadDefinedLocation(ConverterState& item) {
  ConverterState& defined = Path(item, {L"LOCATION", L"DEFINED", L"ORIGIN"});
  ConverterState& roadway = Path(defined, {L"ROADWAY", L"DESCRIPTION"});
  roadway.OnEnter([this](const SaxAttributes& attributes) {
    // The index is set anew at each start tag, so a description of unknown type cannot overwrite
    // the text of the one before it.
    item_.roadway = LocationIndex(attributes);
    return true;
  });
  roadway.OnText([this](std::wstring_view text) {
    if (item_.roadway >= 0) item_.roadways[item_.roadway] = text;
  });
  ConverterState& direction = Path(defined, {L"DIRECTION", L"DESCRIPTION"});
  direction.OnEnter([this](const SaxAttributes& attributes) {
    item_.direction = LocationIndex(attributes);
    return true;
  });
  direction.OnText([this](std::wstring_view text) {
    if (item_.direction >= 0) item_.directions[item_.direction] = text;
  });
}

NavteqIncidentConverter::Description NavteqIncidentConverter::DescriptionOf(std::wstring_view type) {
  return EqualsNoCase(type, L"desc")                                                       ? Description::kFull
         : EqualsNoCase(type, L"shortdesc") || EqualsNoCase(type, L"short_desc")           ? Description::kShort
         : EqualsNoCase(type, L"noexitdesc") || EqualsNoCase(type, L"no_exit_description") ? Description::kNoExit
                                                                                           : Description::kNone;
}

void NavteqIncidentConverter::Convert(IncidentFileWriter& output, const std::filesystem::path& file) {
  item_ = {};
  gmt_offset_minutes_ = 0;
  description_ = Description::kNone;
  output.BeginIncidentFile(CreateIncidentFields());
  fields_ = IncidentFieldPositions::Of(output);
  output_ = &output;
  struct Forget {
    IncidentFileWriter*& output;
    ~Forget() { output = nullptr; }
  } forget{output_};
  ContentConverter::Convert(root_, file);
}

void NavteqIncidentConverter::FinishItem() {
  // Emptying `item_` first gives the next item a blank start, also when this one returns early.
  Item item = std::exchange(item_, {});
  // An item that lacks its start or end gets no row, while a missing entry time is replaced by the
  // start.
  if (item.start.empty() || item.end.empty()) return;
  if (item.entry.empty()) item.entry = item.start;
  IncidentFileWriter& output = *output_;
  output.Put(fields_->severity, item.criticality);
  output.Put(fields_->incident_type, item.type);
  output.Put(fields_->description, item.short_description);
  output.Put(fields_->full_description, item.full_description);
  output.Put(fields_->location, item.LocationText());
  const double offset_days = gmt_offset_minutes_ / kMinutesPerDay;
  const std::pair<const std::wstring*, size_t> times[] = {
      {&item.start, fields_->start_utc}, {&item.end, fields_->end_utc}, {&item.entry, fields_->updated_utc}};
  for (const auto& [text, field] : times) {
    const std::optional<OleDate> time = ParseTrafficMlTime(*text);
    if (!time) throw HrException(E_FAIL, L"A TrafficML traffic item holds a time that is not valid: " + *text + L".");
    // The times are local, so the offset is taken away: 12:00 at -330 minutes becomes 17:30 UTC.
    output.Put(field, OleDate{time->days - offset_days});
  }
  const double longitude = LeadingDecimal(item.longitude);
  const double latitude = LeadingDecimal(item.latitude);
  // A missing or unreadable coordinate reads as 0, so a 0 in either one leaves the shape unset.
  if (longitude != 0 && latitude != 0) {
    if (const std::optional<IncidentPoint> point = PointOnTheEarth(longitude, latitude))
      output.Put(fields_->shape, *point);
  }
  output.FlushIncidentRow();
}

}  // namespace kovu
