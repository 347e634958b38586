/*
 * Lets callers read and write a result row's source and positions through an interface, while the
 * data stays in the row's own fields. The getters and setters go through Read and Write, which
 * look the field up by name on each call and fail with E_FAIL where the row's class lacks it. The
 * setters change the row but do not store it.
 */
#pragma once

#include "platform/store/row.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/context.h"
#include "travexor/interfaces/result.h"
#include "travexor/schema/field_names.h"
#include "travexor/schema/traversal_names.h"

namespace kovu {

/// A row of a traversal result's junctions, edges or turns. It tells which by the fields that it has.
class RZTraversalResultElement final : public Implements<Unknown, IRZTraversalResultElement>, public Row {
 public:
  static constexpr ClassInfo kClass{CLSID_RZTraversalResultElement, L"RZTraversalResultElement"};

  HRESULT get_OID(int32_t* oid) override {
    return Guard([&] {
      Out(oid) = -1;
      *oid = Id32();
    });
  }
  HRESULT get_ElementType(ElementType* type) override {
    // The order matters only for naming the kind: a from junction marks an edge, a from edge a
    // turn, and a row with neither field counts as a junction.
    if (FindField(kFromJunctionIDField) >= 0) return Give(type, ElementType::kEdge);
    return Give(type, FindField(kFromEdgeIDField) >= 0 ? ElementType::kTurn : ElementType::kJunction);
  }
  HRESULT put_SourceID(int32_t source_id) override { return Write(kSourceIDField, source_id); }
  HRESULT get_SourceID(int32_t* source_id) override { return Read(kSourceIDField, -1, source_id); }
  HRESULT put_SourceOID(int32_t source_oid) override { return Write(kSourceOIDField, source_oid); }
  HRESULT get_SourceOID(int32_t* source_oid) override { return Read(kSourceOIDField, -1, source_oid); }
  HRESULT put_FromPosition(double position) override { return Write(kFromPositionField, position); }
  HRESULT get_FromPosition(double* position) override { return Read(kFromPositionField, 0.0, position); }
  HRESULT put_ToPosition(double position) override { return Write(kToPositionField, position); }
  HRESULT get_ToPosition(double* position) override { return Read(kToPositionField, 0.0, position); }

 private:
  HRESULT Write(std::wstring_view field, const Variant& value) {
    return FindField(field) < 0 ? E_FAIL : Guard([&] { Set(field, value); });
  }

  template <class Number>
  HRESULT Read(std::wstring_view field, Number if_null, Number* number) const {
    if (!number) return E_POINTER;
    *number = if_null;
    const int index = FindField(field);
    // Numbers pass through double, which holds every 32-bit ID exactly. A value that yields no
    // number reads as the fallback: -1 for IDs, 0 for positions.
    return index < 0 ? E_FAIL : Give(number, Value(index).TryDouble().value_or(if_null));
  }
};

}  // namespace kovu
