/*
 * Picks the route rows that a directions run describes and turns the finished directions into a
 * file. The selection is read from the layer's route sublayer and, for a fleet kind, carried over
 * by name to the routes of the internal solve. The writer then makes the text, flushes it to a
 * pending file, runs the caller's step and commits, in that order.
 */
#include "travexor/gptools/analysis/editing/directions_report.h"

#include <optional>
#include <ostream>

#include "platform/com/utf8.h"
#include "platform/framework/files.h"
#include "platform/framework/xml_document.h"
#include "platform/store/sql_query.h"
#include "travexor/gptools/analysis/editing/layer_parameters.h"
#include "travexor/gptools/analysis/editing/table_edits.h"
#include "travexor/interfaces/street_directions.h"
#include "travexor/schema/class_names.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

/// A fleet's directions are those of its internal route solve, whose routes have the same names. May be null.
Ref<Cursor> FindInternalRoutes(AnalysisMapLayer& layer, Cursor& selected) {
  // One name test for each selected route, joined by OR, so that routes R1 and R2 are both found
  // by a single search.
  std::vector<std::wstring> tests;
  for (const Row& route : selected) {
    tests.push_back(SqlName(kNameField) + L" = " + SqlText(route.Text(route.GetFields().IndexOf(kNameField))));
  }
  const Ref<Table> routes = GetContextClassTable(RouteContextOf(layer), kRoutesClass);
  // With no names there is nothing to look for, so no search with an empty condition is made.
  return routes && !tests.empty() ? routes->Search({.where = Join(tests, L" OR ")}) : nullptr;
}

}  // namespace

std::filesystem::path ReportFormat::StyleSheet() const {
  // TEXT leads to Directions/Styles/Dir2PlainText.xsl in the resource folder; XML names no style
  // sheet, and the empty path makes the writer keep the XML as it is.
  return style_sheet_name.empty() ? std::filesystem::path()
                                  : ResourceFolder() / "Directions" / "Styles" / style_sheet_name;
}

Ref<ObjectArray> CollectSelectedRoutes(AnalysisMapLayer& layer) {
  Ref<carto::TableView> sublayer = layer.FindSublayer(kRoutesClass);
  if (!sublayer) sublayer = layer.FindSublayer(kCFRoutesClass);
  if (!sublayer) throw HrException(E_FAIL, Format(L"The layer \"{}\" has no sublayer of routes.", layer.Name()));
  if (sublayer->Selection().empty()) return nullptr;

  Ref<Cursor> rows = sublayer->GetTable().Search(sublayer->Filter());
  if (IsFleetKind(layer.Kind())) rows = FindInternalRoutes(layer, *rows);
  if (!rows) return nullptr;
  const Ref<ObjectArray> routes = Make<ObjectArray>();
  for (Row& route : rows) routes->push_back(&route);
  return routes->empty() ? nullptr : routes;
}

void WriteDirectionsReport(IRZStreetDirectionsContainer& directions, const std::filesystem::path& style_sheet,
                           const std::filesystem::path& file, Messages& messages, const std::function<void()>& keep) {
  const int32_t failure = style_sheet.empty() ? gp::msg::kCannotWriteDirections : gp::msg::kCannotGenerateDirections;
  // Declared outside the steps below, so that the pending file outlives the first and can still be
  // committed after `keep`.
  std::optional<FileReplacement> report;
  ExplainFailure(messages, failure, [&] {
    const std::wstring xml = Get(Require<IRZStreetDirectionsContainerImpl>(&directions),
                                 &IRZStreetDirectionsContainerImpl::GetXMLDocumentText);
    const std::string text = ToUtf8(style_sheet.empty() ? xml : XmlDocument::Parse(xml).Transform(style_sheet));
    report.emplace(file);
    report->out().write(text.data(), static_cast<std::streamsize>(text.size()));
    // Pushes the text out now, so that a full disk fails here, before `keep` has saved anything.
    report->Flush();
  });
  // Runs outside ExplainFailure, so its own failure is not reported as one of the directions.
  keep();
  ExplainFailure(messages, failure, [&] { report->Commit(); });
}

}  // namespace kovu
