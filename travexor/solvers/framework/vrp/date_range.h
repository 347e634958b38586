#pragma once

#include <string>
#include <string_view>

#include "platform/com/error.h"
#include "platform/framework/gp_messages.h"

namespace kovu {

/// One end of the days that the input's times lie on, and the row and field whose time set it.
struct DateBound {
  double day = 0;
  std::wstring class_name, row, field;
};

/// The first and last day of the input's times. Only a strictly earlier or later day moves a bound, so that where two
/// times share a day the first one read names it. The engine plans within one year at most.
struct DateRange {
  DateBound first{.day = 2958464}, last{.day = 25569};

  void Note(double date, std::wstring_view class_name, std::wstring_view row, std::wstring_view field);
  double Span() const { return last.day - first.day; }
  bool OverOneYear() const { return Span() > 365.0; }
};

/// Of a range over one year: names the latest time, then the earliest that it lies more than a year after.
std::wstring SpanOverOneYearText(const DateRange& range);
/// Tells of such a range as a warning of bad input rows.
HRESULT WarnOfSpanOverOneYear(Messages* messages, const DateRange& range);

}  // namespace kovu
