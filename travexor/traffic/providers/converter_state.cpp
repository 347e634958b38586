/*
 * Turns the events of an XML read into calls on a tree of states, and parses the dates and numbers
 * found in such files. A converter builds the tree with `AddChild` and attaches handlers;
 * `Convert` then walks it from the root. Each start tag either moves the walk down to a matching
 * child or raises the current state's count of skipped elements, and end tags undo the one or the
 * other. Collected text and counts live in the tree itself, so one tree serves one read at a time.
 */
#include "travexor/traffic/providers/converter_state.h"

#include <cwctype>
#include <string>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/number_text.h"

namespace kovu {

// The parent owns the child through `children_`, while `index_` only points at it. The child sits
// behind a unique_ptr, so the returned reference stays valid when more children are added.
ConverterState& ConverterState::AddChild(std::wstring qname) {
  if (index_.contains(qname)) throw HrException(E_FAIL, L"The converter has two states " + qname + L".");
  auto child = std::make_unique<ConverterState>();
  child->name_ = qname;
  child->parent_ = this;
  ConverterState& added = *child;
  index_.emplace(std::move(qname), &added);
  children_.push_back(std::move(child));
  return added;
}

void ConverterState::RequireParent() const {
  if (parent_ == nullptr) throw HrException(E_FAIL, L"The root of a converter takes no handler.");
}

void ConverterState::OnEnter(EnterHandler handler) {
  RequireParent();
  enter_ = std::move(handler);
}

void ConverterState::OnText(TextHandler handler) {
  RequireParent();
  text_handler_ = std::move(handler);
}

void ConverterState::OnLeave(LeaveHandler handler) {
  RequireParent();
  leave_ = std::move(handler);
}

ConverterState* ConverterState::FindChild(std::wstring_view qname) const {
  const auto found = index_.find(std::wstring(qname));
  return found == index_.end() ? nullptr : found->second;
}

void ContentConverter::Convert(ConverterState& root, const std::filesystem::path& path) {
  // A read that ended in an exception can leave the root's count above 0. The other states need no
  // such reset here, since `StartElement` clears each one as it enters it.
  root.skip_depth_ = 0;
  ContentConverter converter(root);
  ReadXmlFile(path, converter);
}

// Children are looked up even while the current state is skipping. In state a, an unnamed element
// b raises a's count to 1, yet a named c inside b is still entered; leaving c returns to a with
// its count still at 1, and b's end tag brings it back to 0.
void ContentConverter::StartElement(std::wstring_view qname, const SaxAttributes& attributes) {
  ConverterState* child = current_->FindChild(qname);
  if (child == nullptr) {
    ++current_->skip_depth_;
    return;
  }
  child->skip_depth_ = 0;
  child->text_.clear();
  // A refused child never becomes current. Its element counts as skipped in the parent, so that
  // its end tag is paired there.
  if (child->enter_ && !child->enter_(attributes)) {
    ++current_->skip_depth_;
    return;
  }
  current_ = child;
}

void ContentConverter::Characters(std::wstring_view text) {
  if (current_->skip_depth_ != 0 || !current_->text_handler_) return;
  // Text can arrive in several pieces, so the limit holds for their sum. The subtraction cannot
  // wrap below 0, because `text_` never grows past the limit.
  if (text.size() > kMostElementText - current_->text_.size()) {
    throw HrException(E_FAIL, L"The element " + current_->name_ + L" holds more than " +
                                  std::to_wstring(kMostElementText) + L" characters of text.");
  }
  current_->text_.append(text);
}

void ContentConverter::EndElement(std::wstring_view qname) {
  // While the state skips elements, an end tag of its own name closes one of them, not the state.
  if (current_->parent_ == nullptr || current_->skip_depth_ != 0 || current_->name_ != qname) {
    --current_->skip_depth_;
    return;
  }
  // The text handler runs first, so the leave handler can rely on what it stored. It also runs for
  // an element without text, with an empty view.
  if (current_->text_handler_) current_->text_handler_(current_->text_);
  if (current_->leave_) current_->leave_();
  current_ = current_->parent_;
}

namespace {

/// Reads digits at `at`; nothing when there are none.
std::optional<int> Digits(std::wstring_view text, size_t& at, size_t most = 9) {
  // Nine digits at most keep the value within an int. A tenth stays unread at `at`, where the
  // caller's check for a separator then fails.
  const size_t begin = at;
  int value = 0;
  while (at < text.size() && at - begin < most && std::iswdigit(text[at])) value = value * 10 + (text[at++] - L'0');
  if (at == begin) return std::nullopt;
  return value;
}

bool Expect(std::wstring_view text, size_t& at, wchar_t c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

std::optional<OleDate> XmlDateTime::Utc() const {
  if (is_utc) return value;
  // Local time is UTC plus the offset, so the offset is taken away: 12:30 with "+02:00" holds 120
  // minutes and gives 10:30 UTC.
  if (offset_minutes) return OleDate{value.days - *offset_minutes / kMinutesPerDay};
  return std::nullopt;
}

std::optional<XmlDateTime> ParseXmlDateTime(std::wstring_view text) {
  size_t at = 0;
  CivilTime civil;
  std::optional<int> year = Digits(text, at);
  if (!year || !Expect(text, at, L'-')) return std::nullopt;
  std::optional<int> month = Digits(text, at);
  if (!month || !Expect(text, at, L'-')) return std::nullopt;
  std::optional<int> day = Digits(text, at);
  if (!day || !Expect(text, at, L'T')) return std::nullopt;
  std::optional<int> hour = Digits(text, at);
  if (!hour || !Expect(text, at, L':')) return std::nullopt;
  std::optional<int> minute = Digits(text, at);
  if (!minute || !Expect(text, at, L':')) return std::nullopt;
  std::optional<int> second = Digits(text, at);
  if (!second) return std::nullopt;
  civil = {*year, *month, *day, *hour, *minute, *second, 0};
  const std::optional<OleDate> value = OleDate::FromCivil(civil);
  if (!value) return std::nullopt;

  XmlDateTime result{*value};
  const std::wstring_view rest = text.substr(at);
  if (rest.empty()) return result;
  if (rest == L"Z") {
    result.is_utc = true;
    return result;
  }
  // Anything but a sign is refused here, which includes a fraction of a second such as ".5".
  if (rest[0] != L'+' && rest[0] != L'-') return std::nullopt;
  size_t zone = 1;
  const std::optional<int> hours = Digits(rest, zone);
  if (!hours || !Expect(rest, zone, L':')) return std::nullopt;
  const std::optional<int> minutes = Digits(rest, zone);
  if (!minutes || zone != rest.size()) return std::nullopt;
  // An XML time's offset lies within 14 hours of UTC, in whole minutes of an hour.
  if (*minutes > 59 || *hours * 60 + *minutes > 14 * 60) return std::nullopt;
  // The sign applies to hours and minutes together: "-05:30" gives -(5 * 60 + 30) = -330.
  result.offset_minutes = (rest[0] == L'-' ? -1 : 1) * (*hours * 60 + *minutes);
  return result;
}

std::optional<double> ParseDecimal(std::wstring_view text) {
  size_t at = 0;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) ++at;
  while (at < text.size() && std::iswdigit(text[at])) ++at;
  if (at < text.size() && text[at] == L'.') {
    ++at;
    while (at < text.size() && std::iswdigit(text[at])) ++at;
  }
  if (at != text.size()) return std::nullopt;
  // Beyond the range of a double the speed is infinite, as the caller refuses it.
  const std::string narrow(text.begin(), text.end());
  return LeadingDoubleToLimits(narrow);  // "", "+" and "." read as 0
}

std::optional<int64_t> ParseWholeNumber(std::wstring_view text) {
  size_t at = 0;
  bool negative = false;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  if (at == text.size()) return std::nullopt;
  int64_t value = 0;
  for (; at < text.size(); ++at) {
    // The bound is tested before the multiplication, so the value stays below about 1.1e13 and
    // cannot overflow an int64_t, however many digits follow.
    if (!std::iswdigit(text[at]) || value > (int64_t{1} << 40)) return std::nullopt;
    value = value * 10 + (text[at] - L'0');
  }
  return negative ? -value : value;
}

}  // namespace kovu
