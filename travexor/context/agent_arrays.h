#pragma once

#include "travexor/base/xml_array.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/locator.h"

namespace kovu {

inline constexpr DocumentVersion kFirstDocumentWithAgentArrays = 5;

/// Agents of any kind, as an analysis layer stores them.
class RZAgentArray final : public XMLObjectArray<IRZAgentDefinitionArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZAgentArray, L"RZAgentArray", ErrorSource::kNone};
  RZAgentArray() : XMLObjectArray(L"RZAgent", kFirstDocumentWithAgentArrays) {}
};

/// The agents of a locator, as its XML form lists them.
class RZLocatorAgentArray final : public XMLObjectArray<IRZLocatorAgentDefinitionArray> {
 public:
  static constexpr ClassInfo kClass{CLSID_RZLocatorAgentArray, L"RZLocatorAgentArray", ErrorSource::kNone};
  RZLocatorAgentArray() : XMLObjectArray(L"RZLocatorAgent", kFirstDocumentWithAgentArrays) {}
};

}  // namespace kovu
