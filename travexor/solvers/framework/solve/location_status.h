#pragma once

#include <array>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/store/table.h"
#include "travexor/search/location_record.h"

namespace kovu {

class ForwardStar;
class Messages;
class NetworkDataset;
class TrackCancel;

/// Where the rows of a class hold the values of their location records; -1 for a value that is not read.
struct ValueFields {
  int added_cost = -1;
  int cutoff = -1;
  int target_count = -1;
  /// For rows that hold none.
  double default_cutoff = kNoCutoff;
  int32_t default_target_count = kAllTargets;
};

/// The rows of an input class that lie on the network.
struct ClassLocations {
  Ref<Table> table;
  std::vector<LocationRecord> records;
  /// The object IDs of the rows that cannot be used, whether they have a record or not.
  std::set<int32_t> invalid;

  /// For messages: the name of a stored table has a suffix that users never see.
  std::wstring Name() const { return table->AliasName(); }
  void DropInvalidLocations();
};

/// Turns the rows of an input class into location records. A row that cannot be used gets its status and a warning.
class LocationStatusChecker {
 public:
  /// The messages and the cancel tracker may be null.
  LocationStatusChecker(const NetworkDataset& network, Table& table, Messages* messages, TrackCancel* cancel);

  /// The rows of `unchecked`, which the caller leaves out of the solve itself, get a record, if only of their object
  /// ID, and neither a status nor a warning.
  ClassLocations ValidateClassLocations(const ValueFields& fields = {}, const std::set<int32_t>& unchecked = {});
  /// Rows that are not located, lie on no element or lie on a source that is not located on get no warning: the caller
  /// tells of each. The last two still get their status.
  void LeaveRowsOffTheNetworkUntold() { tells_of_rows_off_the_network_ = false; }

  /// Finds the records that restrictions, barriers or the impedance shut in, and narrows those that can be reached in
  /// only one direction to it.
  void CheckTraversableLocations(const ForwardStar& star, int32_t impedance_id, ClassLocations& locations);

 private:
  bool ReadValues(Row& row, const ValueFields& fields, LocationRecord& record);
  void Reject(Row& row, LocationStatus status, HRESULT code, const std::wstring& warning);
  void Warn(HRESULT code, const std::wstring& warning);

  const NetworkDataset& network_;
  Table& table_;
  Messages* messages_;
  TrackCancel* cancel_;
  std::wstring class_name_;
  bool tells_of_rows_off_the_network_ = true;
};

/// Gives the rows of `table` that are located, but on no element of the network as it is now or on a source that is not
/// located on, the status of a location without element; leaves out the rows of `skipped`. Answers their object IDs.
std::vector<int32_t> MarkLocationsWithoutElement(const NetworkDataset& network, Table& table,
                                                 const std::set<int32_t>& skipped = {});

/// Reads location records from the rows of one class, and changes nothing.
class LocationReader {
 public:
  LocationReader(const NetworkDataset& network, const Table& table);

  /// Nothing for a row that is not located. The record has no element where the network has none.
  std::optional<LocationRecord> Read(const Row& row) const;

 private:
  void FindElement(LocationRecord& record) const;

  const NetworkDataset& network_;
  std::array<int, 4> location_fields_;
  int curb_approach_;
};

/// The directions in which a location can be travelled, of those that its curb approach allows.
struct OpenDirections {
  bool along;
  bool against;

  bool Any() const { return along || against; }
};

/// Under the restrictions and barriers of the forward star, and where the impedance is not negative.
OpenDirections FindOpenDirections(const ForwardStar& star, int32_t impedance_id, const LocationRecord& location);

/// The row's name, or "Unnamed (ObjectID = 7)".
std::wstring LocationName(const Row& row);

/// Stores the row, unless it has that status already or its class has none.
void WriteLocationStatus(Row& row, LocationStatus status);
/// Marks a row that could not be placed as not located, unless its status already says why it cannot be used.
void MarkUnplaced(Row& row);
/// Whether the row's status is `status`; never where its class has no status.
bool HasLocationStatus(const Row& row, LocationStatus status);

/// The row's name, or "OID 7".
std::wstring GetRowDisplayName(const Row& row);

/// Gives input rows the statuses of the rows that stood for them in an internal solve, and warns of each that failed.
/// `inputs` maps the internal rows' IDs to those of the inputs; an input that took part without one becomes OK.
void PropagateInternalLocationStatus(Table& input_class, Table& internal_class,
                                     const std::unordered_map<int32_t, int32_t>& inputs,
                                     const std::set<int32_t>& took_part, Messages* messages);

}  // namespace kovu
