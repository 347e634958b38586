#include <unordered_map>

#include <nlohmann/json.hpp>

#include "platform/com/error.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

/// Copying, writing and destroying a value all recurse, so outside input must not nest without bound.
constexpr size_t kMaxDepth = 256;
/// An object with this many members gets an index of their names, so that each further member is not a search of all.
constexpr size_t kIndexedMembers = 32;

/// Builds a value from the parser's events.
class JsonBuilder final : public nlohmann::json::json_sax_t {
 public:
  Json Take() { return std::move(root_); }

  bool null() override { return Put(Json()); }
  bool boolean(bool value) override { return Put(value); }
  bool number_integer(int64_t value) override { return Put(value); }
  bool number_unsigned(uint64_t value) override {
    return Put(std::in_range<int64_t>(value) ? Json(value) : Json(static_cast<double>(value)));
  }
  bool number_float(double value, const std::string&) override { return Put(value); }
  bool string(std::string& text) override { return Put(FromUtf8(text)); }
  bool binary(binary_t&) override { return false; }

  bool start_object(size_t) override { return Open(Json::Object()); }
  bool key(std::string& name) override {
    name_ = FromUtf8(name);
    return true;
  }
  bool end_object() override { return Close(); }
  bool start_array(size_t) override { return Open(Json::Array()); }
  bool end_array() override { return Close(); }

  bool parse_error(size_t, const std::string&, const nlohmann::json::exception& error) override {
    const std::string_view reason = error.what();
    const size_t end_of_tag = reason.find("] ");
    throw HrException(E_INVALIDARG, L"Invalid JSON: " + FromUtf8(reason.substr(end_of_tag + 2)));
  }

 private:
  /// An array or object being filled, and the places of an object's names once it has many.
  struct OpenValue {
    Json* value;
    std::unordered_map<std::wstring, size_t> places;
  };

  Json& NextSlot() {
    if (open_.empty()) return root_;
    return open_.back().value->IsArray() ? open_.back().value->Add(Json()) : MemberSlot(open_.back());
  }

  /// A name that comes again fills its first member, as Json::Member does.
  Json& MemberSlot(OpenValue& open) {
    const auto& members = open.value->members();
    if (members.size() < kIndexedMembers) return open.value->Member(name_);
    if (open.places.empty()) {
      for (size_t place = 0; place < members.size(); ++place) open.places.emplace(members[place].first, place);
    }
    const auto [found, added] = open.places.try_emplace(name_, members.size());
    return added ? open.value->AppendMember(name_) : open.value->MemberAt(found->second);
  }

  bool Put(Json value) {
    NextSlot() = std::move(value);
    return true;
  }

  bool Open(Json container) {
    if (open_.size() == kMaxDepth) throw HrException(E_INVALIDARG, L"Invalid JSON: it is nested too deeply.");
    open_.push_back({&(NextSlot() = std::move(container)), {}});
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  Json root_;
  std::vector<OpenValue> open_;
  std::wstring name_;
};

}  // namespace

Json Json::Parse(std::wstring_view text) { return ParseUtf8(kovu::ToUtf8(text)); }

Json Json::ParseUtf8(std::string_view text) {
  JsonBuilder builder;
  nlohmann::json::sax_parse(text, &builder);
  return builder.Take();
}

std::wstring Json::RefusalWithoutText(std::wstring description) {
  description.resize(std::min(description.size(), description.find(L"; last read:")));
  if (!description.ends_with(L'.')) description += L'.';
  return description;
}

std::optional<Json> Json::TryParse(std::wstring_view text) {
  const std::string bytes = kovu::ToUtf8(text);
  if (!nlohmann::json::accept(bytes)) return std::nullopt;
  try {
    return ParseUtf8(bytes);
  } catch (const HrException&) {
    return std::nullopt;
  }
}

}  // namespace kovu
