#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "platform/cartography/analyzer_messages.h"

namespace kovu {

/// What the checks of one analysis report through. It passes on only the codes that were asked for, and never a code
/// and text that the sink already holds.
class AnalyzerMessageList {
 public:
  /// Without a sink nothing is reported. The name and the subjects go into every message.
  AnalyzerMessageList(carto::AnalyzerMessages* sink, std::wstring subject_name, std::vector<Ref<IUnknown>> subjects)
      : sink_(sink), subject_name_(std::move(subject_name)), subjects_(std::move(subjects)) {}

  bool HasSink() const { return sink_ != nullptr; }

  /// The first registration of a code counts.
  void RegisterCode(int32_t code, int32_t level, int32_t kind) { codes_.emplace(code, Rule{level, kind}); }
  bool IsCodeRequested(int32_t code) const { return codes_.contains(code); }

  void ReportMessage(int32_t code, std::wstring_view text);

 private:
  struct Rule {
    int32_t level;
    int32_t kind;
  };

  Ref<carto::AnalyzerMessages> sink_;
  std::wstring subject_name_;
  std::vector<Ref<IUnknown>> subjects_;
  std::map<int32_t, Rule> codes_;
  /// Read from the sink at the first report.
  std::optional<std::set<std::pair<int32_t, std::wstring>>> reported_;
};

}  // namespace kovu
