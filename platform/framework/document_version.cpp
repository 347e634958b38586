/*
 * Picks the version in which a class saves itself for a given document version, and maps document
 * versions to XML namespaces and back. The lookup with two tables chooses the release line, then
 * hands over to the one with a single table.
 */
#include "platform/framework/document_version.h"

#include <algorithm>
#include <utility>

#include "platform/framework/number_text.h"
#include "platform/framework/text.h"

namespace kovu {
namespace {

// Must stay ascending for the binary search, and each position is an index into the callers'
// `newer` tables.
constexpr DocumentVersion kNewerReleases[] = {100, 101, 102, 103, 200, 201, 202, 203, 204, 205, 206,
                                              207, 208, 209, 300, 305, 310, 315, 320, 330, 340};
constexpr std::wstring_view kNamespaceStem = L"urn:kovu:lumarq:schemas:";

}  // namespace

int16_t GetSaveVersion(DocumentVersion document, int16_t current, SaveVersionTable table) {
  if (document < 0) return kNotSaved;
  return document < std::ssize(table) ? table.begin()[document] : current;
}

int16_t GetSaveVersion(DocumentVersion document, int16_t current, SaveVersionTable newer, SaveVersionTable older) {
  // `older` must not be empty, as its last entry stands in for `current`.
  if (document < kNewerReleases[0]) return GetSaveVersion(document, *std::rbegin(older), older);
  // The last release not after the document: 300 gives 14, and 307, between releases, gives 15 as
  // 305 does.
  const auto release = std::ranges::upper_bound(kNewerReleases, document) - std::begin(kNewerReleases) - 1;
  return GetSaveVersion(static_cast<DocumentVersion>(release), current, newer);
}

std::wstring XmlNamespaceUtil::MapVersionToNamespace(DocumentVersion version) {
  return std::wstring(kNamespaceStem) + std::to_wstring(version);
}

DocumentVersion XmlNamespaceUtil::MapNamespaceToVersion(std::wstring_view xml_namespace) {
  if (!StartsWithNoCase(xml_namespace, kNamespaceStem)) return kCurrentDocumentVersion;
  const std::optional<int64_t> version = ParseInteger(xml_namespace.substr(kNamespaceStem.size()));
  // Text that is no number, or one outside 0 to 65535, counts as the current version.
  return version && std::in_range<uint16_t>(*version) ? static_cast<DocumentVersion>(*version)
                                                      : kCurrentDocumentVersion;
}

}  // namespace kovu
