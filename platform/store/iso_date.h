#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/com/ole_date.h"

namespace kovu {

/// A date and time read from ISO 8601 text, the form of dates in files and in where clauses.
struct IsoDate {
  /// The OLE date as written. A time alone lies on day 0.
  double local = 0;
  /// Minutes east of Greenwich; 0 when the text names no zone.
  int offset_minutes = 0;

  /// Reads "2024-05-17", "08:30[:15[.250]]" or both, parted by "T" or a blank, then an optional "Z" or "+02[:00]".
  static std::optional<IsoDate> Parse(std::string_view text);

  /// Days in UTC since the OLE epoch, to the millisecond. Unlike an OLE date it grows steadily before the epoch too.
  double Instant() const;
};

/// "2024-05-17" and "08:30:15.250".
std::string IsoDayText(OleDate date);
std::string IsoTimeText(OleDate date);

}  // namespace kovu
