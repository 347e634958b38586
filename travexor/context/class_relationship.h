#pragma once

#include <string>

#include "travexor/base/unknown.h"
#include "travexor/interfaces/analysis_class.h"

namespace kovu {

/// Says that a field of one analysis class, the foreign one, holds values of a key field of another. It never changes.
class RZClassRelationship final : public Implements<Unknown, IRZClassRelationshipImpl> {
 public:
  static constexpr ClassInfo kClass{Guid(), L"RZClassRelationship"};

  struct Side {
    std::wstring class_name;
    std::wstring field;
  };

  RZClassRelationship(Side primary, Side foreign, int32_t kind)
      : primary_(std::move(primary)), foreign_(std::move(foreign)), kind_(kind) {}

  HRESULT get_PrimaryClassName(std::wstring* name) override { return Give(name, primary_.class_name); }
  HRESULT get_PrimaryFieldName(std::wstring* name) override { return Give(name, primary_.field); }
  HRESULT get_ForeignClassName(std::wstring* name) override { return Give(name, foreign_.class_name); }
  HRESULT get_ForeignFieldName(std::wstring* name) override { return Give(name, foreign_.field); }
  HRESULT get_RelationshipKind(int32_t* kind) override { return Give(kind, kind_); }

 private:
  const Side primary_;
  const Side foreign_;
  const int32_t kind_;
};

}  // namespace kovu
