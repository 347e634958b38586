#include "travexor/directions/core/text/resources.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "travexor/directions/core/model/errors.h"
#include "travexor/directions/core/text/resource_format.h"

namespace kovu::travexor::directions {
namespace {

[[noreturn]] void ThrowDamaged() { ThrowDirectionsError(error_code::invalid_resources); }

struct section_entry {
  uint32_t offset = 0;
};

/// Where a string lies among the bytes of its block.
struct StringExtent {
  uint32_t start = 0;
  uint32_t length = 0;
};

/// Reads values from an offset on, and trusts no count further than the file reaches.
class Reader {
 public:
  Reader(std::istream& stream, uint32_t offset) : stream_(stream) {
    stream.clear();
    const std::streamoff size = stream.seekg(0, std::ios::end).tellg();
    remaining_ = std::max<std::streamoff>(size - offset, 0);
    stream.seekg(offset);
  }

  template <class T>
  T Get() {
    T value{};
    Read(value);
    return value;
  }

  template <class T>
  std::vector<T> GetList() {
    std::vector<T> list;
    for (uint32_t count = Get<uint32_t>(); count > 0; --count) list.push_back(Get<T>());
    return list;
  }

  /// Of two rows with one key the first counts.
  template <class Key, class Value>
  std::map<Key, Value> GetTable() {
    const auto rows = GetList<std::pair<Key, Value>>();
    return {rows.begin(), rows.end()};
  }

  std::vector<uint8_t> GetBytes() {
    const uint32_t size = Get<uint32_t>();
    if (size > remaining_) ThrowDamaged();
    std::vector<uint8_t> bytes(size);
    Fill(bytes);
    return bytes;
  }

  bool HasSignature() {
    if (remaining_ < std::ssize(kResourceSignature) * 4) return false;
    return std::ranges::all_of(kResourceSignature, [&](uint32_t word) { return Get<uint32_t>() == word; });
  }

 private:
  void Fill(std::span<uint8_t> bytes) {
    if (!stream_.read(reinterpret_cast<char*>(bytes.data()), std::ssize(bytes))) ThrowDamaged();
    remaining_ -= std::ssize(bytes);
  }

  void Read(uint32_t& value) {
    uint8_t bytes[4];
    Fill(bytes);
    value = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
  }
  void Read(int32_t& value) { value = static_cast<int32_t>(Get<uint32_t>()); }
  void Read(packed_key& key) { Fill(key); }
  void Read(LanguageTag& tag) { tag = {Get<uint32_t>(), Get<uint32_t>()}; }
  void Read(StringExtent& extent) { extent = {Get<uint32_t>(), Get<uint32_t>()}; }
  void Read(section_entry& entry) {
    Read(entry.offset);
    Get<uint32_t>();
  }
  template <class Key, class Value>
  void Read(std::pair<Key, Value>& row) {
    Read(row.first);
    Read(row.second);
  }

  std::istream& stream_;
  std::streamoff remaining_;
};

/// A part of the file that is read on first use.
template <class Content>
struct resource_section {
  section_entry entry;
  std::atomic<bool> loaded = false;
  Content content;
};

struct string_block {
  std::map<int32_t, StringExtent> strings;
  std::vector<uint8_t> bytes;
};

struct language_record {
  std::map<int32_t, int32_t> blocks_of_strings;
  std::map<int32_t, resource_section<string_block>> blocks;
};

template <class Key>
void Load(Reader& reader, std::map<Key, int32_t>& table) {
  table = reader.GetTable<Key, int32_t>();
}

void Load(Reader& reader, language_record& record) {
  Load(reader, record.blocks_of_strings);
  // Here the later of two rows with one key counts.
  for (const auto& [number, entry] : reader.GetList<std::pair<int32_t, section_entry>>())
    record.blocks[number].entry = entry;
}

void Load(Reader& reader, string_block& block) {
  block.strings = reader.GetTable<int32_t, StringExtent>();
  block.bytes = reader.GetBytes();
  for (const auto& [number, extent] : block.strings) {
    if (uint64_t{extent.start} + extent.length > block.bytes.size()) ThrowDamaged();
  }
}

template <class Map>
auto& Find(Map& map, const typename Map::key_type& key, error_code if_absent) {
  const auto found = map.find(key);
  if (found == map.end()) ThrowDirectionsError(if_absent);
  return found->second;
}

}  // namespace

class directions_resources::File {
 public:
  explicit File(std::unique_ptr<std::istream> stream) : stream_(std::move(stream)) {
    Reader header(*stream_, 0);
    if (!header.HasSignature()) ThrowDirectionsError(error_code::resource_version);
    languages_.entry = header.Get<section_entry>();
    header.Get<section_entry>();  // Reserved.
    keys_.entry = header.Get<section_entry>();
    records_of_languages_.entry = header.Get<section_entry>();
    int32_t number = 0;
    for (section_entry entry : header.GetList<section_entry>()) records_[number++].entry = entry;
    EnsureSectionLoaded(languages_);
  }

  const std::map<LanguageTag, int32_t>& languages() const { return languages_.content; }

  string_ref Lookup(LanguageTag language, const packed_key& key) {
    using enum error_code;
    const int32_t language_number = Find(languages(), language, invalid_resources);
    const int32_t record_number = Find(EnsureSectionLoaded(records_of_languages_), language_number, invalid_resources);
    const int32_t string_number = Find(EnsureSectionLoaded(keys_), key, missing_string);
    language_record& record = EnsureSectionLoaded(Find(records_, record_number, invalid_resources));
    const int32_t block_number = Find(record.blocks_of_strings, string_number, missing_string);
    const string_block& block = EnsureSectionLoaded(Find(record.blocks, block_number, missing_string));
    const StringExtent extent = Find(block.strings, string_number, missing_string);
    return string_ref(block.bytes).subspan(extent.start, extent.length);
  }

 private:
  template <class Content>
  Content& EnsureSectionLoaded(resource_section<Content>& section) {
    if (section.loaded.load(std::memory_order_acquire)) return section.content;
    const std::lock_guard lock(mutex_);
    if (!section.loaded.load(std::memory_order_relaxed)) {
      Reader reader(*stream_, section.entry.offset);
      Load(reader, section.content);
      section.loaded.store(true, std::memory_order_release);
    }
    return section.content;
  }

  std::mutex mutex_;  ///< Guards the stream, and every section until it is loaded.
  std::unique_ptr<std::istream> stream_;
  resource_section<std::map<LanguageTag, int32_t>> languages_;
  resource_section<std::map<packed_key, int32_t>> keys_;
  resource_section<std::map<int32_t, int32_t>> records_of_languages_;
  std::map<int32_t, resource_section<language_record>> records_;
};

directions_resources::directions_resources() = default;
directions_resources::~directions_resources() = default;

void directions_resources::ReadDirectionsResourceFile(std::unique_ptr<std::istream> stream) {
  file_ = std::make_unique<File>(std::move(stream));
}

std::vector<LanguageTag> directions_resources::ListDirectionsLanguages() const {
  std::vector<LanguageTag> tags;
  if (!file_) return tags;
  for (const auto& [tag, number] : file_->languages()) tags.push_back(tag);
  std::ranges::sort(tags, LanguageTagTextLess);
  return tags;
}

LanguageTag directions_resources::FindBestLanguageMatch(LanguageTag requested) const {
  LanguageTag best;
  if (!file_ || requested.language == 0) return best;
  for (const auto& [tag, number] : file_->languages()) {
    const language_match match = CompareLanguageTags(tag, requested);
    if (match == language_match::exact) return tag;
    if (match == language_match::bare_language) best = tag;
  }
  return best;
}

string_ref directions_resources::LookupDirectionsString(LanguageTag language, const template_key& key) const {
  if (!file_) ThrowDirectionsError(error_code::unexpected);
  return file_->Lookup(language, PackTemplateKey(key));
}

}  // namespace kovu::travexor::directions
