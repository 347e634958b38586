/*
 * Runs the TomTom and Navteq converters on small XML documents and checks the incident rows that
 * come out. Convert writes the XML to a temporary folder, lets the converter produce an incident
 * file, and reads that file back into rows keyed by field name, so the file writer and reader take
 * part as well. Further tests cover the fixed field list, the point taken from an OpenLR
 * reference, and an incident file that was cut short. Values are compared as IncidentValue, where
 * a default-constructed one stands for a field without a value.
 */
#include "travexor/traffic/providers/incident_converters.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>

#include "platform/com/error.h"
#include "platform/framework/files.h"

namespace kovu {
namespace {

using ::testing::ElementsAre;

using Row = std::vector<IncidentValue>;

// Dates in these tests lie in March 2024; the optional is dereferenced unchecked, so the arguments
// must form a valid date.
OleDate At(int day, int hour, int minute = 0) { return *OleDate::FromCivil({2024, 3, day, hour, minute, 0}); }

/// The days of a date value; NaN for another value.
double Days(const IncidentValue& value) {
  const auto* date = std::get_if<OleDate>(&value);
  return date ? date->days : std::nan("");
}

/// The rows that a converter wrote, by field name.
struct Incidents {
  OleDate data_time;
  std::vector<std::map<std::wstring, IncidentValue>> rows;

  // Throws std::out_of_range for a missing row or an unknown field name, which fails the test
  // instead of adding an empty entry.
  const IncidentValue& At(size_t row, const std::wstring& field) const { return rows.at(row).at(field); }
};

// The folder is declared first and so destroyed last, after the reader of the file inside it.
// Names come from the field list stored in the file, not from CreateIncidentFields, so a field
// written in the wrong place shows up under another name.
template <class Converter>
Incidents Convert(const std::string& xml) {
  const TemporaryFolder folder;
  WriteFile(folder.path() / "incidents.xml", xml);
  Converter converter;
  const std::filesystem::path file = ConvertIncidents(
      folder.path(), [&](IncidentFileWriter& output) { converter.Convert(output, folder.path() / "incidents.xml"); });
  IncidentFileReader reader(file);
  Incidents incidents{reader.DataTime(), {}};
  Row row;
  // Next reuses the same row, so its values are copied out before the next call.
  while (reader.Next(row)) {
    auto& named = incidents.rows.emplace_back();
    for (size_t i = 0; i < row.size(); ++i) named[reader.Fields()[i].name] = row[i];
  }
  return incidents;
}

// Puts all the records into one situation, so they share its urgency. The xsi prefix has to be
// declared here because Record uses it for the type.
std::string Datex(const std::string& records, const std::string& urgency = "urgent") {
  return "<d2LogicalModel xmlns:xsi='http://www.w3.org/2001/XMLSchema-instance'><payloadPublication>"
         "<publicationTime>2024-03-01T10:05:00Z</publicationTime><situation><headerInformation><urgency>" +
         urgency + "</urgency></headerInformation>" + records + "</situation></payloadPublication></d2LogicalModel>";
}

std::string Record(const std::string& type, const std::string& content = "") {
  return "<situationRecord xsi:type='" + type + "'>" + content + "</situationRecord>";
}

// The order matters because rows are filled and read by index, as in Put(1, ...) in the last test
// of this file.
TEST(IncidentFields, AreThirteenInAFixedOrder) {
  const std::vector<Field> fields = CreateIncidentFields();
  ASSERT_EQ(fields.size(), 13u);
  EXPECT_EQ(fields.front().name, L"ObjectID");
  EXPECT_EQ(fields[11].name, L"Location");
  EXPECT_EQ(fields.back().name, L"FullDescription");
  EXPECT_EQ(fields[10].geometry.type, GeometryType::kPoint);
}

TEST(TomTomIncidentConverter, WritesARowForEachRecordWithItsTimesPointAndComment) {
  const Incidents incidents = Convert<TomTomIncidentConverter>(
      Datex(Record("Accident",
                   "<situationRecordVersionTime>2024-03-01T10:00:00Z</situationRecordVersionTime>"
                   "<validity><validityTimeSpecification><overallStartTime>2024-03-01T10:00:00+01:00</overallStartTime>"
                   "<overallEndTime>2024-03-01T12:00:00</overallEndTime></validityTimeSpecification></validity>"
                   "<generalPublicComment><comment><value>first</value><value>second</value></comment>"
                   "</generalPublicComment><groupOfLocations><locationContainedInGroup><locationExtension>"
                   "<openlr><binary>CwAAAf///wA=</binary></openlr><roadNumber>A1</roadNumber>"
                   "</locationExtension></locationContainedInGroup></groupOfLocations>") +
            Record("MaintenanceWorks")));
  EXPECT_EQ(incidents.data_time, At(1, 10, 5));
  ASSERT_EQ(incidents.rows.size(), 2u);
  EXPECT_EQ(incidents.At(0, L"Severity"), IncidentValue(L"major"));
  // Both rows get the severity, since the urgency stands at the situation and not at a record.
  EXPECT_EQ(incidents.At(1, L"Severity"), IncidentValue(L"major"));
  EXPECT_EQ(incidents.At(0, L"IncidentType"), IncidentValue(L"ACCIDENT"));
  EXPECT_EQ(incidents.At(1, L"IncidentType"), IncidentValue(L"ROAD HAZARD"));
  // 10:00 at +01:00 is 9:00 UTC.
  EXPECT_NEAR(Days(incidents.At(0, L"Start_UTCTime")), At(1, 9).days, 1e-9);
  // The end time has no zone, so it can't be turned into UTC and the field stays empty.
  EXPECT_EQ(incidents.At(0, L"End_UTCTime"), IncidentValue());
  EXPECT_EQ(incidents.At(0, L"LastUpdated_UTCTime"), IncidentValue(At(1, 10)));
  // Only the first value of the comment is used, and it fills both descriptions.
  EXPECT_EQ(incidents.At(0, L"Description"), IncidentValue(L"first"));
  EXPECT_EQ(incidents.At(0, L"FullDescription"), IncidentValue(L"first"));
  EXPECT_EQ(incidents.At(0, L"Location"), IncidentValue(L"A1"));
  // The reference holds longitude 1 and latitude -1 in units of 360 / 2^24 degrees; with half a
  // unit taken off toward zero they become plus and minus half a unit.
  const double unit = 0.5 * 360 / (1 << 24);
  EXPECT_EQ(incidents.At(0, L"SHAPE"), IncidentValue(IncidentPoint{unit, -unit}));
  // The second record has no location, and the point of the first must not carry over to it.
  EXPECT_EQ(incidents.At(1, L"SHAPE"), IncidentValue());
}

TEST(TomTomIncidentConverter, NamesTheIncidentTypeAndTheSeverity) {
  struct Case {
    std::string record;
    std::wstring type;
  };
  // A type without a rule keeps its own name, as Foo does. For Activities a child element decides,
  // and authorityOperationType wins where both are given; with neither, the type name stays.
  const Case cases[] = {
      {Record("Foo"), L"Foo"},
      // The providers' own category for a vehicle standing in the road is the one written with an underscore.
      {Record("VehicleObstruction"), L"DISABLED_VEHICLE"},
      {Record("PoorEnvironmentConditions"), L"WEATHER"},
      {Record("NetworkManagement", "<networkManagementType>roadClosed</networkManagementType>"), L"ROAD_CLOSURE"},
      {Record("NetworkManagement", "<networkManagementType>laneClosures</networkManagementType>"), L"LANE_RESTRICTION"},
      {Record("Activities", "<authorityOperationType>x</authorityOperationType><publicEventType>y</publicEventType>"),
       L"MISCELLANEOUS"},
      {Record("Activities", "<publicEventType>y</publicEventType>"), L"PLANNED EVENT"},
      {Record("Activities"), L"Activities"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Convert<TomTomIncidentConverter>(Datex(c.record)).At(0, L"IncidentType"), IncidentValue(c.type))
        << c.record;
  }
  // The urgency is matched with its case: "urgent" becomes major, while "Urgent" passes through
  // unchanged.
  EXPECT_EQ(Convert<TomTomIncidentConverter>(Datex(Record("Foo"), "Urgent")).At(0, L"Severity"),
            IncidentValue(L"Urgent"));
  // A fraction of a second makes the time unreadable, and that ends the conversion instead of
  // leaving the field empty.
  EXPECT_THROW(Convert<TomTomIncidentConverter>(Datex(
                   Record("Foo", "<situationRecordVersionTime>2024-03-01T10:00:00.000Z</situationRecordVersionTime>"))),
               HrException);
}

// The seven bytes are the status byte and two coordinates of three bytes each. The first text has
// only six, and the second would fill eight but for the blank inside it.
TEST(OpenLrFirstPoint, NeedsSevenBytesOfBase64) {
  EXPECT_TRUE(OpenLrFirstPoint(L"CwAAAf///wA="));
  for (std::wstring_view none : {L"CwAAAQAA", L"CwAA AQAAAf8=", L""}) EXPECT_FALSE(OpenLrFirstPoint(none));
}

TEST(OpenLrFirstPoint, LeavesOutALatitudeBeyondThePoles) {
  // 0x400000 is 90 degrees, 0x7fffff nearly 180.
  EXPECT_NEAR(OpenLrFirstPoint(L"C4AAAEAAAAA=")->x, -180, 1e-4);
  EXPECT_NEAR(OpenLrFirstPoint(L"C4AAAEAAAAA=")->y, 90, 1e-4);
  // Latitude 0x400001 less half a unit lies half a unit beyond 90 degrees and is refused, while
  // 0x400000 above comes out half a unit short of the pole and is kept.
  EXPECT_FALSE(OpenLrFirstPoint(L"CwAAAEAAAQA="));
  EXPECT_FALSE(OpenLrFirstPoint(L"CwAAAH///wA="));
}

// The offset is written as hours and minutes run together with a sign: -500 is five hours behind
// UTC, so 10:00 becomes 15:00.
std::string TrafficMl(const std::string& items, const std::string& offset = "-500") {
  return "<TRAFFICML_INCIDENTS TIMESTAMP='03/01/2024 10:05:00' TIMESTAMP_GMT_OFFSET='" + offset + "'>" + items +
         "</TRAFFICML_INCIDENTS>";
}

// The first item has no END_TIME and gives no row, so row 0 is the second item and row 1 the
// third.
TEST(NavteqIncidentConverter, WritesItemsWithTimesInUtcAndTheFirstLocationKindGiven) {
  const Incidents incidents = Convert<NavteqIncidentConverter>(TrafficMl(
      "<TRAFFIC_ITEM><START_TIME>03/01/2024 10:00:00</START_TIME><CRITICALITY><DESCRIPTION>major</DESCRIPTION>"
      "</CRITICALITY><TRAFFIC_ITEM_DESCRIPTION TYPE='desc'>skipped</TRAFFIC_ITEM_DESCRIPTION></TRAFFIC_ITEM>"
      "<TRAFFIC_ITEM><START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 12:30:00</END_TIME>"
      "<TRAFFIC_ITEM_TYPE_DESC>ACCIDENT</TRAFFIC_ITEM_TYPE_DESC>"
      "<TRAFFIC_ITEM_DESCRIPTION TYPE='Short_Desc'>short</TRAFFIC_ITEM_DESCRIPTION>"
      "<TRAFFIC_ITEM_DESCRIPTION TYPE='other'>ignored</TRAFFIC_ITEM_DESCRIPTION>"
      "<LOCATION><GEOLOC><ORIGIN><LONGITUDE>12.5abc</LONGITUDE><LATITUDE>47.25</LATITUDE></ORIGIN></GEOLOC>"
      "<DEFINED><ORIGIN><ROADWAY><DESCRIPTION TYPE='LOCAL'>Main Street</DESCRIPTION>"
      "<DESCRIPTION TYPE='NTCSA'>B 191</DESCRIPTION></ROADWAY>"
      "<DIRECTION><DESCRIPTION TYPE='LOCAL'>northbound</DESCRIPTION></DIRECTION></ORIGIN></DEFINED>"
      "</LOCATION></TRAFFIC_ITEM>"
      "<TRAFFIC_ITEM><START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 11:00:00</END_TIME>"
      "<LOCATION><GEOLOC><ORIGIN><LONGITUDE>0</LONGITUDE><LATITUDE>47</LATITUDE></ORIGIN></GEOLOC>"
      "<DEFINED><ORIGIN><ROADWAY><DESCRIPTION>untyped</DESCRIPTION></ROADWAY></ORIGIN></DEFINED>"
      "<INTERSECTION><ORIGIN><STREET1><ADDRESS1>Elm</ADDRESS1></STREET1></ORIGIN></INTERSECTION>"
      "<ADDRESS><ORIGIN><ADDRESS1>Oak Road</ADDRESS1><HOUSE_NO>12</HOUSE_NO></ORIGIN></ADDRESS>"
      "</LOCATION></TRAFFIC_ITEM>"));
  // The header's time is kept as written, although the item times are shifted by the offset.
  EXPECT_EQ(incidents.data_time, At(1, 10, 5));
  ASSERT_EQ(incidents.rows.size(), 2u);
  EXPECT_EQ(incidents.At(0, L"Severity"), IncidentValue(L""));  // not the criticality of the item before
  EXPECT_EQ(incidents.At(0, L"IncidentType"), IncidentValue(L"ACCIDENT"));
  EXPECT_EQ(incidents.At(0, L"Description"), IncidentValue(L"short"));
  // A missing text is an empty string here and not an empty value, unlike a missing point.
  EXPECT_EQ(incidents.At(0, L"FullDescription"), IncidentValue(L""));
  // Only descriptions of type LOCAL count, so B 191 is left out, and the direction follows the
  // road after a blank.
  EXPECT_EQ(incidents.At(0, L"Location"), IncidentValue(L"Main Street northbound"));
  EXPECT_NEAR(Days(incidents.At(0, L"Start_UTCTime")), At(1, 15).days, 1e-9);
  EXPECT_NEAR(Days(incidents.At(0, L"End_UTCTime")), At(1, 17, 30).days, 1e-9);
  // Taken from the item's start time, 15:00 in UTC, and not from the header, which would give
  // 15:05.
  EXPECT_NEAR(Days(incidents.At(0, L"LastUpdated_UTCTime")), At(1, 15).days, 1e-9);
  // The longitude was written as 12.5abc: the number at the front is read and the rest ignored.
  EXPECT_EQ(incidents.At(0, L"SHAPE"), IncidentValue(IncidentPoint{12.5, 47.25}));
  // The roadway description has no type and the intersection names just one street, so the address
  // is what is used.
  EXPECT_EQ(incidents.At(1, L"Location"), IncidentValue(L"Oak Road, 12"));
  // The longitude is 0, and that gives no point even though the latitude is 47.
  EXPECT_EQ(incidents.At(1, L"SHAPE"), IncidentValue());
}

TEST(NavteqIncidentConverter, RefusesABadHeaderOrItemTime) {
  EXPECT_THROW(Convert<NavteqIncidentConverter>(TrafficMl("", "10000")), HrException);
  EXPECT_THROW(Convert<NavteqIncidentConverter>("<TRAFFICML_INCIDENTS TIMESTAMP_GMT_OFFSET='0'/>"), HrException);
  // The month comes first in these dates, so 13/01/2024 is not a valid one.
  EXPECT_THROW(Convert<NavteqIncidentConverter>(TrafficMl(
                   "<TRAFFIC_ITEM><START_TIME>13/01/2024 10:00:00</START_TIME><END_TIME>x</END_TIME></TRAFFIC_ITEM>")),
               HrException);
  // An offset without a sign is accepted, and a document without items gives a file without rows.
  EXPECT_EQ(Convert<NavteqIncidentConverter>(TrafficMl("", "530")).rows.size(), 0u);
}

// The last longitude has 400 digits, more than a double can hold. In each case only the point is
// left out; the row itself is still written.
TEST(NavteqIncidentConverter, LeavesOutAPointOffTheEarth) {
  const std::pair<std::string, std::string> points[] = {{"12.5", "91"}, {"180.5", "47"}, {std::string(400, '9'), "47"}};
  for (const auto& [longitude, latitude] : points) {
    const Incidents incidents = Convert<NavteqIncidentConverter>(TrafficMl(
        "<TRAFFIC_ITEM><START_TIME>03/01/2024 10:00:00</START_TIME><END_TIME>03/01/2024 11:00:00</END_TIME>"
        "<LOCATION><GEOLOC><ORIGIN><LONGITUDE>" +
        longitude + "</LONGITUDE><LATITUDE>" + latitude + "</LATITUDE></ORIGIN></GEOLOC></LOCATION></TRAFFIC_ITEM>"));
    ASSERT_EQ(incidents.rows.size(), 1u);
    EXPECT_EQ(incidents.At(0, L"SHAPE"), IncidentValue()) << longitude << " " << latitude;
  }
}

TEST(IncidentFile, ACutFileHoldsTheRowsBeforeTheCut) {
  const TemporaryFolder folder;
  const std::filesystem::path path = ConvertIncidents(folder.path(), [](IncidentFileWriter& output) {
    // Comes before the rows because it sets the fields that the indexes in Put refer to.
    output.BeginIncidentFile(CreateIncidentFields());
    output.Put(1, L"minor");
    output.FlushIncidentRow();
    output.FlushIncidentRow();  // nothing put: no row
  });
  const std::string whole = ReadFile(path);
  IncidentFileReader reader(path);
  // No data time was given to the writer, so the reader returns a default one.
  EXPECT_EQ(reader.DataTime(), OleDate{});
  Row row;
  ASSERT_TRUE(reader.Next(row));
  EXPECT_EQ(row[1], IncidentValue(L"minor"));
  EXPECT_FALSE(reader.Next(row));

  // Four bytes less leave the only row incomplete. The reader then reports the end of the rows
  // instead of handing out part of one or throwing.
  WriteFile(path, whole.substr(0, whole.size() - 4));
  IncidentFileReader cut(path);
  EXPECT_FALSE(cut.Next(row));
}

}  // namespace
}  // namespace kovu
