/*
 * Builds the resource file in memory, as little-endian tables that point to each other by offset.
 * Space for the header is reserved first; the language records and shared tables are appended
 * behind it, each yielding an offset and a size, and the finished header is then laid over the
 * reserved space. Sentences are known by numbers that all languages share, so one key table serves
 * them all.
 */
#include "travexor/directions/compiler/resource_writer.h"

#include <set>

#include "platform/com/utf8.h"
#include "travexor/directions/core/text/resource_format.h"

namespace kovu::travexor::directions::compiler {
namespace {

using StringNumbers = std::map<packed_key, size_t>;

// Lowest byte first: 258 in 4 bytes is 2, 1, 0, 0. The size may not exceed that of size_t, or the
// shift would be undefined.
std::string Integer(size_t value, size_t size) {
  std::string bytes;
  for (size_t i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i));
  return bytes;
}

std::string U32(size_t value) { return Integer(value, 4); }
std::string Kind(token_kind kind) { return Integer(static_cast<size_t>(kind), 2); }

std::string Token(placeholder id) { return Kind(token_kind::argument) + U32(static_cast<size_t>(id)); }

std::string Token(const std::wstring& text) {
  std::string bytes;
  for (char16_t unit : ToUtf16(text)) bytes += Integer(unit, 2);
  // The size counts the bytes of the text without the two zero bytes that end it: "ab" is stored
  // with size 4, followed by 6 bytes.
  return Kind(token_kind::literal) + U32(bytes.size()) + bytes + Integer(0, 2);
}

class Table {
 public:
  void AddRow(const std::string& row) {
    rows_ += row;
    ++count_;
  }
  std::string Bytes() const { return U32(count_) + rows_; }

 private:
  size_t count_ = 0;
  std::string rows_;
};

struct Block {
  Table strings;
  std::string tokens;
};

/// Appends a section to the file, and returns its entry.
std::string AddSection(const std::string& section, std::string& file) {
  const std::string entry = U32(file.size()) + U32(section.size());
  file += section;
  return entry;
}

// Appends the blocks before the record, since the record holds their offsets. Returns the entry of
// the record alone.
std::string AddLanguageRecord(const Language& language, const StringNumbers& numbers, std::string& file) {
  Table strings;
  std::map<size_t, Block> blocks;
  for (const auto& [key, sentence] : language.sentences) {
    // The first byte of the key is the text type, and it decides the block.
    const size_t text_type_id = key[0];
    Block& block = blocks[text_type_id];
    const size_t start = block.tokens.size();
    for (const auto& piece : sentence)
      block.tokens += std::visit([](const auto& value) { return Token(value); }, piece);
    // The start is relative to the block's tokens, not to the file; a sentence with tokens of 6
    // and 12 bytes after 20 others gets start 20 and size 18.
    block.strings.AddRow(U32(numbers.at(key)) + U32(start) + U32(block.tokens.size() - start));
    strings.AddRow(U32(numbers.at(key)) + U32(text_type_id));
  }
  Table block_list;
  for (const auto& [number, block] : blocks) {
    block_list.AddRow(U32(number) + AddSection(block.strings.Bytes() + U32(block.tokens.size()) + block.tokens, file));
  }
  return AddSection(strings.Bytes() + block_list.Bytes(), file);
}

}  // namespace

std::string WriteResourceFile(std::span<const Language> languages) {
  StringNumbers numbers;
  for (const Language& language : languages) {
    // A key that is already known is not inserted and leaves the size unchanged, so the numbers
    // run from 0 without gaps, in the order of first appearance.
    for (const auto& [key, sentence] : language.sentences) numbers.emplace(key, numbers.size());
  }
  Table keys;
  // The map is sorted, so the rows come in key order, not in the order of their numbers.
  for (const auto& [key, number] : numbers) keys.AddRow(std::string(key.begin(), key.end()) + U32(number));

  constexpr size_t kEntrySize = 8;
  // Must equal the length of the header built below, or the replacement would shift every section
  // away from its offset. For 2 languages it is the signature plus 32 + 4 + 16 bytes.
  std::string file(sizeof(kResourceSignature) + 4 * kEntrySize + 4 + languages.size() * kEntrySize, '\0');
  std::set<LanguageTag> seen;
  Table tags, record_numbers, records;
  for (size_t i = 0; i < languages.size(); ++i) {
    const LanguageTag tag = languages[i].tag;
    if (!seen.insert(tag).second)
      throw std::runtime_error("two languages have the tag " + ToUtf8(FormatLanguageTag(tag)));
    tags.AddRow(U32(tag.language) + U32(tag.region) + U32(i));
    record_numbers.AddRow(U32(i) + U32(i));
    records.AddRow(AddLanguageRecord(languages[i], numbers, file));
  }

  std::string header;
  for (uint32_t word : kResourceSignature) header += U32(word);
  // The order of the four entries is part of the format; the second is an empty table, only a
  // count of 0.
  for (const Table& section : {tags, Table(), keys, record_numbers}) header += AddSection(section.Bytes(), file);
  header += records.Bytes();
  return file.replace(0, header.size(), header);
}

}  // namespace kovu::travexor::directions::compiler
