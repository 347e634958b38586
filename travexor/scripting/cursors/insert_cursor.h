#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/store/table.h"
#include "travexor/base/unknown.h"
#include "travexor/interfaces/class_ids/scripting.h"
#include "travexor/interfaces/scripting/analysis_objects.h"
#include "travexor/interfaces/scripting/insert_cursor.h"

namespace kovu {

/// The IDs that the insert cursors of one input class of a solver object have given the rows that they still hold: a
/// cursor gives none of them again, so that rows of cursors open at once keep IDs of their own.
struct InsertCursorIds {
  int64_t next = 0;     ///< Above every ID of a held row.
  int32_t holding = 0;  ///< The cursors that hold rows.
};

/// Rows for one input class of a solver object. They gather in a table of their own and go into the class through
/// the solver object's load, so that they are mapped, converted into the network's units and located as a loaded
/// table is. Opening without append empties the class at once. A cursor made by its class ID is not open, and refuses
/// every operation.
class GPRZSolverInsertCursor final : public Implements<Unknown, IGPRZSolverInsertCursor> {
 public:
  static constexpr ClassInfo kClass{CLSID_GPRZSolverInsertCursor, L"GPRZSolverInsertCursor"};

  ~GPRZSolverInsertCursor() override;

  /// The analysis class that a cursor fills.
  struct Target {
    int32_t input_class = 0;
    Ref<Table> analysis_class;
    /// Those that a script may write beyond the class's own, such as "Breaks", with the types that their values take.
    std::vector<Field> extra_fields;
    /// Shared by the cursors of the class.
    std::shared_ptr<InsertCursorIds> ids;
    /// The class's field that keeps the input IDs of its rows; empty when it has none.
    std::wstring input_id_field;
  };

  /// Throws 4616 for a name that the class does not take, or a second geometry token.
  void Initialize(IGPRZAnalysisInputs& solver, Target target, const std::vector<std::wstring>& field_names,
                  bool append);

  HRESULT DescribeFields(int32_t* field_count, int32_t* token_position, std::wstring* token, int32_t* geometry_type,
                         Ref<SpatialReference>* spatial_reference) override;
  HRESULT InsertRow(const std::vector<Variant>& row, int32_t* object_id) override;
  HRESULT Flush() override;
  HRESULT Discard() override;

 private:
  /// The field of the rows held for the class under a requested name, of the type that its values take there.
  Field PendingField(const std::wstring& name, const Fields& class_fields, const std::vector<Field>& extra_fields,
                     size_t position);
  /// Every operation of a cursor that was made but not opened.
  HRESULT RefuseUnopened() const;
  /// Lets go of the held rows, and of their IDs.
  void DropPending();

  Ref<IGPRZAnalysisInputs> solver_;
  int32_t input_class_ = 0;
  Ref<Table> pending_;
  std::vector<int> columns_;  ///< Per position, the field of the pending table; -1 for the token.
  /// Per position, the class's field of whole numbers that a pending field of doubles stands for: a value beyond what
  /// it holds is refused as its row is inserted, not at the end when the load takes all rows.
  std::vector<std::optional<Field>> whole_numbers_;
  int32_t token_position_ = -1;
  std::wstring token_;
  GeometryDef geometry_;
  Ref<Table> analysis_class_;
  std::shared_ptr<InsertCursorIds> ids_;
  std::wstring input_id_field_;
  int64_t next_id_ = 1;  ///< The ID that the class gives the next row.
};

}  // namespace kovu
