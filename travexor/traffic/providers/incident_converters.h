#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "travexor/traffic/providers/converter_state.h"
#include "travexor/traffic/providers/incident_file.h"

namespace kovu {

/// The positions of the fields that the incident converters write.
struct IncidentFieldPositions {
  size_t severity, incident_type, start_utc, end_utc, updated_utc, shape, description, location, full_description;

  /// Throws 0x80040653 when the file lacks one.
  static IncidentFieldPositions Of(const IncidentFileWriter& output);
};

/// Reads TomTom's incidents, a DATEX II document, into incident rows: one for each situation record, with its
/// severity, its kind, its times in UTC, the first point of its OpenLR location, its road number and its comment.
class TomTomIncidentConverter {
 public:
  TomTomIncidentConverter();
  /// Begins the output's rows and fills them; the publication time becomes its data time.
  void Convert(IncidentFileWriter& output, const std::filesystem::path& file);

 private:
  struct Record {
    std::wstring type;
    bool comment_taken = false;
    std::wstring comment;
    std::optional<XmlDateTime> start, end, version;
    std::optional<IncidentPoint> point;
    bool authority_operation = false, disturbance_activity = false, public_event = false;
    std::wstring network_management;
    std::wstring road_number;
  };

  std::wstring IncidentType() const;
  void WriteIncident();

  ConverterState root_;
  IncidentFileWriter* output_ = nullptr;
  std::optional<IncidentFieldPositions> fields_;
  std::optional<std::wstring> urgency_;
  Record record_;
};

/// Reads Navteq's TrafficML incidents ("TRAFFICML_INCIDENTS") into incident rows: one for each traffic item that has a
/// start and an end, with a location text from the first kind of location description it gives.
class NavteqIncidentConverter {
 public:
  NavteqIncidentConverter();
  void Convert(IncidentFileWriter& output, const std::filesystem::path& file);

 private:
  enum class Description { kNone, kFull, kShort, kNoExit };
  struct Item {
    std::wstring start, end, entry, criticality, longitude, latitude, full_description, type, short_description;
    // The kinds of location, in the order they are tried.
    std::array<std::wstring, 3> roadways, directions;  // by RDSGN, LOCAL, NTCSA
    int roadway = -1, direction = -1;
    std::wstring street1, street2;
    std::wstring address, house_number;
    std::wstring undefined;

    std::wstring LocationText() const;
  };

  void ReadItemTexts(ConverterState& item);
  void ReadItemDescriptions(ConverterState& item);
  void ReadDefinedLocation(ConverterState& item);
  void FinishItem();
  /// The kind of description that a description's type names; none for a kind that is not kept.
  static Description DescriptionOf(std::wstring_view type);

  ConverterState root_;
  IncidentFileWriter* output_ = nullptr;
  std::optional<IncidentFieldPositions> fields_;
  int32_t gmt_offset_minutes_ = 0;
  Description description_ = Description::kNone;
  Item item_;
};

/// Writes one incident file into the folder with `convert`, and gives its path; a file that a failure cut short is
/// removed.
std::filesystem::path ConvertIncidents(const std::filesystem::path& folder,
                                       const std::function<void(IncidentFileWriter&)>& convert);

/// The first point of a binary OpenLR location given as Base64, in degrees; none for a text that is no such location,
/// or whose point lies off the earth.
std::optional<IncidentPoint> OpenLrFirstPoint(std::wstring_view base64);

/// "month/day/year hours:minutes:seconds", anything after the seconds ignored.
std::optional<OleDate> ParseTrafficMlTime(std::wstring_view text);

}  // namespace kovu
