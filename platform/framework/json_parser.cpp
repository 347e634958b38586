#include <nlohmann/json.hpp>

#include "platform/com/error.h"
#include "platform/framework/json.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

/// Copying, writing and destroying a value all recurse, so outside input must not nest without bound.
constexpr size_t kMaxDepth = 256;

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
  Json& NextSlot() {
    if (open_.empty()) return root_;
    return open_.back()->IsArray() ? open_.back()->Add(Json()) : open_.back()->Member(name_);
  }

  bool Put(Json value) {
    NextSlot() = std::move(value);
    return true;
  }

  bool Open(Json container) {
    if (open_.size() == kMaxDepth) throw HrException(E_INVALIDARG, L"Invalid JSON: it is nested too deeply.");
    open_.push_back(&(NextSlot() = std::move(container)));
    return true;
  }

  bool Close() {
    open_.pop_back();
    return true;
  }

  Json root_;
  std::vector<Json*> open_;
  std::wstring name_;
};

}  // namespace

Json Json::Parse(std::wstring_view text) { return ParseUtf8(kovu::ToUtf8(text)); }

Json Json::ParseUtf8(std::string_view text) {
  JsonBuilder builder;
  nlohmann::json::sax_parse(text, &builder);
  return builder.Take();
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
