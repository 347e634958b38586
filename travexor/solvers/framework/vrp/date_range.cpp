#include "travexor/solvers/framework/vrp/date_range.h"

#include <cmath>

#include "travexor/solvers/framework/vrp/messages.h"
#include "travexor/solvers/framework/vrp/solver_reports.h"

namespace kovu {

void DateRange::Note(double date, std::wstring_view class_name, std::wstring_view row, std::wstring_view field) {
  const double day = std::floor(date);
  const auto set = [&](DateBound& bound) {
    bound = {day, std::wstring(class_name), std::wstring(row), std::wstring(field)};
  };
  if (day < first.day) set(first);
  if (day > last.day) set(last);
}

std::wstring SpanOverOneYearText(const DateRange& range) {
  return Message::VrpSpanOverOneYear(range.last.class_name, range.last.row, range.last.field, range.first.field,
                                     range.first.class_name, range.first.row);
}

HRESULT WarnOfSpanOverOneYear(Messages* messages, const DateRange& range) {
  return WarnOfSpanOverOneYear(messages, range.last.class_name, range.last.row, range.last.field, range.first.field,
                               range.first.class_name, range.first.row);
}

}  // namespace kovu
