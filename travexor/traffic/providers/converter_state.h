#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/com/ole_date.h"
#include "travexor/traffic/providers/sax_reader.h"

namespace kovu {

/// One element path that a vendor converter cares about, in a tree that mirrors the document. A converter builds its
/// tree once and reads every file through it; elements that the tree does not name are skipped with their content,
/// unless a deeper element matches a child of the current state.
class ConverterState {
 public:
  /// Called at the start tag; returning false skips the element with everything in it.
  using EnterHandler = std::function<bool(const SaxAttributes&)>;
  /// Called at the end tag with the text collected while the state was current and nothing was skipped.
  using TextHandler = std::function<void(std::wstring_view)>;
  using LeaveHandler = std::function<void()>;

  ConverterState() = default;  ///< A root.
  ConverterState(const ConverterState&) = delete;
  ConverterState& operator=(const ConverterState&) = delete;

  /// Throws E_FAIL when the state has a child of that name already.
  ConverterState& AddChild(std::wstring qname);
  /// The root takes no handlers: E_FAIL.
  void OnEnter(EnterHandler handler);
  void OnText(TextHandler handler);
  void OnLeave(LeaveHandler handler);

  ConverterState* FindChild(std::wstring_view qname) const;
  const std::wstring& name() const { return name_; }

 private:
  friend class ContentConverter;
  void RequireParent() const;

  std::wstring name_;
  ConverterState* parent_ = nullptr;
  std::vector<std::unique_ptr<ConverterState>> children_;
  std::unordered_map<std::wstring, ConverterState*> index_;
  EnterHandler enter_;
  TextHandler text_handler_;
  LeaveHandler leave_;
  std::wstring text_;
  int skip_depth_ = 0;
};

/// Walks a converter's state tree with the events of one XML read.
class ContentConverter final : public SaxContentHandler {
 public:
  /// The most text one element may collect. The values of the feeds are short; a downloaded file that puts more into
  /// one element ends the read rather than the memory.
  static constexpr size_t kMostElementText = size_t{1} << 20;

  explicit ContentConverter(ConverterState& root) : current_(&root) {}

  /// Reads the file from the root of the tree.
  static void Convert(ConverterState& root, const std::filesystem::path& path);

  void StartElement(std::wstring_view qname, const SaxAttributes& attributes) override;
  void Characters(std::wstring_view text) override;
  void EndElement(std::wstring_view qname) override;

 private:
  ConverterState* current_;
};

/// An XML date and time "2024-05-01T12:30:00", whole seconds, then nothing, "Z" or an offset "+02:00".
struct XmlDateTime {
  OleDate value;  ///< The clock time as written.
  bool is_utc = false;
  std::optional<int32_t> offset_minutes;

  /// The time in UTC; nothing when the text gave no zone.
  std::optional<OleDate> Utc() const;
};

std::optional<XmlDateTime> ParseXmlDateTime(std::wstring_view text);

/// A decimal number: an optional sign, digits, and optionally "." and digits; no exponent. Nothing when anything else
/// follows. An empty text reads as 0.
std::optional<double> ParseDecimal(std::wstring_view text);
/// A whole decimal number, all of the text.
std::optional<int64_t> ParseWholeNumber(std::wstring_view text);

}  // namespace kovu
