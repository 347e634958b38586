#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace kovu {

/// The platform release that a stream or an XML document is written for. The older release line counts 0, 1, 2 ...;
/// the newer one starts at 100.
using DocumentVersion = int32_t;

inline constexpr DocumentVersion kCurrentDocumentVersion = 340;

/// The save version of an object that a document cannot hold: nothing is written.
inline constexpr int16_t kNotSaved = -1;

/// A class's persistence versions, one for each release.
using SaveVersionTable = std::initializer_list<int16_t>;

/// The entry of `table` at `document`, or `current`, the class's own persistence version, past the table's end.
int16_t GetSaveVersion(DocumentVersion document, int16_t current, SaveVersionTable table);

/// The same with a table for each release line. `older` is indexed by the document version and its last entry holds
/// for the rest of that line. `newer` is indexed by release: entry 14 is version 300 and entry 19 is version 330.
int16_t GetSaveVersion(DocumentVersion document, int16_t current, SaveVersionTable newer, SaveVersionTable older);

/// The XML namespace of the current version, and those of versions 2 and 3.
inline constexpr std::wstring_view c_xml_ns_kovu = L"urn:kovu:lumarq:schemas:340";
inline constexpr std::wstring_view c_xml_ns_kovu_92 = L"urn:kovu:lumarq:schemas:2";
inline constexpr std::wstring_view c_xml_ns_kovu_93 = L"urn:kovu:lumarq:schemas:3";

namespace XmlNamespaceUtil {

std::wstring MapVersionToNamespace(DocumentVersion version);

/// A namespace that is not the platform's, or none, counts as the current version.
DocumentVersion MapNamespaceToVersion(std::wstring_view xml_namespace);

}  // namespace XmlNamespaceUtil
}  // namespace kovu
