/*
 * Writes dates as ISO text and reads them back, taking a zone suffix off first so that the rest
 * can go to OleDate::Parse.
 */
#include "platform/framework/date_text.h"

#include "platform/framework/text.h"

namespace kovu {
namespace {

constexpr size_t kOffsetLength = 6;

/// Takes a final "Z" or "+01:00" off the text.
int64_t TakeOffsetMilliseconds(std::wstring_view& text) {
  if (text.ends_with(L'Z')) {
    text.remove_suffix(1);
    return 0;
  }
  // An offset needs a date before it, so a text of just six characters is left whole.
  if (text.size() <= kOffsetLength) return 0;
  const std::wstring_view offset = text.substr(text.size() - kOffsetLength);
  // The colon tells an offset from the end of a plain date: "2024-03-31" ends in "-03-31", which
  // has a dash there.
  if ((offset[0] != L'+' && offset[0] != L'-') || offset[3] != L':') return 0;
  const std::optional<OleDate> time = OleDate::Parse(offset.substr(1));
  if (!time) return 0;
  text.remove_suffix(kOffsetLength);
  return (offset[0] == L'-' ? -1 : 1) * (time->ToUnixMilliseconds() - OleDate().ToUnixMilliseconds());
}

}  // namespace

std::wstring FormatIsoDate(OleDate date) {
  const CivilTime time = date.ToCivil();
  const std::wstring text = Format(L"{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", time.year, time.month, time.day, time.hour,
                                   time.minute, time.second);
  return time.millisecond == 0 ? text : text + Format(L".{:03}", time.millisecond);
}

std::optional<OleDate> ParseIsoDate(std::wstring_view text) {
  text = Trim(text);
  const int64_t offset = TakeOffsetMilliseconds(text);
  const std::optional<OleDate> date = OleDate::Parse(text);
  // Local time less its offset is UTC: 02:30 at "+01:00" becomes 01:30.
  return date && offset != 0 ? OleDate::FromUnixMilliseconds(date->ToUnixMilliseconds() - offset) : date;
}

}  // namespace kovu
