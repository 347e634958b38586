#pragma once

// Which routes a directions report describes, and how it becomes a file.

#include <filesystem>
#include <functional>

#include "platform/framework/arrays.h"
#include "platform/framework/gp_messages.h"
#include "platform/framework/keywords.h"

namespace kovu {

class AnalysisMapLayer;
struct IRZStreetDirectionsContainer;

struct ReportFormat {
  std::wstring_view extension;
  std::string_view style_sheet_name;

  /// The installed file; empty for the directions XML itself.
  std::filesystem::path StyleSheet() const;
};

inline constexpr Keyword<ReportFormat> kReportFormats[] = {
    {L"TEXT", {L"txt", "Dir2PlainText.xsl"}},
    {L"XML", {L"xml", {}}},
    {L"HTML", {L"html", "Dir2PHTML.xsl"}},
};

/// The rows of the routes that are selected in the layer; null, which stands for all routes, when none is.
Ref<ObjectArray> CollectSelectedRoutes(AnalysisMapLayer& layer);

/// The directions XML, or what a style sheet makes of it, in UTF-8. The report is written whole beside `file` before
/// `keep` runs, and takes the place of `file` only once `keep` has returned: a report that cannot be made or written
/// keeps nothing of the run, and a run that `keep` fails writes no report.
void WriteDirectionsReport(IRZStreetDirectionsContainer& directions, const std::filesystem::path& style_sheet,
                           const std::filesystem::path& file, Messages& messages, const std::function<void()>& keep);

}  // namespace kovu
