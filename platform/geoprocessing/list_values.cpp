#include "platform/geoprocessing/list_values.h"

#include <ranges>

#include "platform/framework/letters.h"
#include "platform/framework/object_stream.h"
#include "platform/framework/text.h"

namespace kovu::gp {
namespace {

constexpr std::wstring_view kEmptyCell = L"#";

bool IsQuote(wchar_t character) { return character == L'\'' || character == L'"'; }

std::wstring Quoted(const std::wstring& item) {
  const bool is_plain = !item.empty() && item != kEmptyCell && item.find_first_of(L"; \t'\"") == std::wstring::npos;
  return is_plain ? item : L"'" + ReplaceAll(item, L"'", L"''") + L"'";
}

/// The length of the quoted stretch that the text begins with; 0 when it begins with none.
size_t QuotedLength(std::wstring_view text) {
  if (text.empty() || !IsQuote(text[0])) return 0;
  for (size_t at = text.find(text[0], 1); at != std::wstring_view::npos; at = text.find(text[0], at + 2)) {
    if (at + 1 == text.size() || text[at + 1] != text[0]) return at + 1;
  }
  return 0;
}

/// Takes off the text all up to the first separator that stands outside quotes. A quote within a word is a letter.
std::wstring_view TakeUntil(std::wstring_view& text, wchar_t separator) {
  size_t end = 0;
  while (end < text.size() && text[end] != separator) {
    const bool starts_word = end == 0 || !IsLetterOrDigit(text[end - 1]);
    end += std::max<size_t>(starts_word ? QuotedLength(text.substr(end)) : 0, 1);
  }
  const std::wstring_view taken = Trim(text.substr(0, end));
  text = Trim(text.substr(std::min(end + 1, text.size())));
  return taken;
}

std::wstring Unquoted(std::wstring_view item) {
  if (item.empty() || QuotedLength(item) != item.size()) return std::wstring(item);
  return ReplaceAll(item.substr(1, item.size() - 2), std::wstring(2, item[0]), item.substr(0, 1));
}

std::vector<std::wstring_view> SplitItems(std::wstring_view text) {
  std::vector<std::wstring_view> items;
  while (!text.empty()) {
    if (const std::wstring_view item = TakeUntil(text, L';'); !item.empty()) items.push_back(item);
  }
  return items;
}

}  // namespace

std::wstring MultiValue::GetAsText() const { return Join(items | std::views::transform(Quoted), L";"); }

GPMessage MultiValue::SetAsText(std::wstring_view text) {
  items.clear();
  for (const std::wstring_view item : SplitItems(text)) items.push_back(Unquoted(item));
  return {};
}

void MultiValue::Save(ObjectStream& stream) const { stream.Write(items); }

void MultiValue::Load(ObjectStream& stream) { stream.Read(items); }

void MultiValue::Serialize(XMLSerializeData& data) const { data.Add(L"Values", items); }

void MultiValue::Deserialize(const XMLSerializeData& data) { items = data.Get<std::vector<std::wstring>>(L"Values"); }

std::wstring ValueTable::GetAsText() const {
  const auto cell_text = [](const std::wstring& cell) {
    return cell.empty() ? std::wstring(kEmptyCell) : Quoted(cell);
  };
  const auto row_text = [&](const Row& row) { return Join(row | std::views::transform(cell_text), L" "); };
  return Join(rows | std::views::transform(row_text), L";");
}

GPMessage ValueTable::SetAsText(std::wstring_view text) {
  rows.clear();
  for (std::wstring_view rest : SplitItems(text)) {
    Row& row = rows.emplace_back();
    for (int32_t column = 1; column <= column_count_; ++column) {
      const std::wstring_view cell = column == column_count_ ? rest : TakeUntil(rest, L' ');
      row.push_back(cell == kEmptyCell ? L"" : Unquoted(cell));
    }
  }
  return {};
}

void ValueTable::Save(ObjectStream& stream) const { stream.Write(column_count_, rows); }

void ValueTable::Load(ObjectStream& stream) { stream.Read(column_count_, rows); }

void ValueTable::Serialize(XMLSerializeData& data) const { data.Add(L"ColumnCount", column_count_).Add(L"Rows", rows); }

void ValueTable::Deserialize(const XMLSerializeData& data) {
  data.Read(L"ColumnCount", column_count_);
  rows = data.Get<std::vector<Row>>(L"Rows");
}

}  // namespace kovu::gp
