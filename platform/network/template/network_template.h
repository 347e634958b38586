#pragma once

// The XML form of a network's schema; docs/network-template.md describes it.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/framework/xml_document.h"
#include "platform/network/network_schema.h"

namespace kovu {

inline constexpr std::wstring_view kTemplateRoot = L"NetworkDataset";

/// A fault in a template. Its description begins with the line.
class TemplateError : public HrException {
 public:
  TemplateError(int line, std::wstring_view reason);
  ~TemplateError() override;

  int line;
};

/// The names of a table's fields, or nothing when there is no such table.
using FieldCatalog = std::function<std::optional<std::vector<std::wstring>>(std::wstring_view table)>;

/// Takes the bytes of a file. With a catalog, the tables, fields and time zones that the template names are checked
/// too. Throws TemplateError.
NetworkSchema ReadNetworkTemplate(std::string_view xml, const FieldCatalog& catalog = {});
NetworkSchema ReadNetworkTemplate(XmlNode root, const FieldCatalog& catalog = {});

/// UTF-8, indented.
std::string WriteNetworkTemplate(const NetworkSchema& schema);
/// Fills an empty element named kTemplateRoot.
void WriteNetworkTemplate(const NetworkSchema& schema, XmlNode root);

}  // namespace kovu
