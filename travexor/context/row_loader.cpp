/*
 * Copies rows from a table or cursor into a target table. FillClassRowsFromFeatureSet opens the
 * source and makes one RowTransfer, which plans the fields once and then passes each row through a
 * single reused buffer. For a row, copied fields come first, then remapped values, defaults and a
 * generated name, and then the insertion. Flush must follow the last row.
 */
#include "travexor/context/row_loader.h"

#include <algorithm>

#include "platform/com/calls.h"
#include "platform/framework/delimited_list.h"
#include "platform/store/insert_cursor.h"
#include "travexor/base/conversions.h"
#include "travexor/base/value_units.h"
#include "travexor/base/weekday_dates.h"
#include "travexor/context/loaded_values.h"
#include "travexor/context/messages.h"
#include "travexor/context/row_load_plan.h"
#include "travexor/schema/field_names.h"

namespace kovu {
namespace {

// Null when the key does not convert to a 32-bit integer, just as when the map lacks it.
template <class Map>
const typename Map::mapped_type* LookUp(const Map& map, const Variant& key) {
  const std::optional<int32_t> number = key.TryInt32();
  const auto found = number ? map.find(*number) : map.end();
  return found == map.end() ? nullptr : &found->second;
}

// An ID that the map lacks becomes null, so that no ID of the source is carried over as if it were
// one of the target.
Variant Remapped(const IdRemap& remap, const Variant& id) {
  const int32_t* found = LookUp(*remap.ids, id);
  return found ? Variant(*found) : Variant::Null();
}

/// Converts the rows of one source into those of one target.
class RowTransfer {
 public:
  RowTransfer(Table& target, const Fields& source, const RowLoadOptions& options)
      : options_(options),
        target_(target.GetFields()),
        plan_(source, *target_, options),
        rows_(target),
        buffer_(rows_.buffer()),
        name_field_(target_->Find(kNameField)),
        name_prefix_(GetDefaultRowNamePrefix(*target_)) {}

  void Add(const Row& row) {
    // The ID maps and lookups work with 32 bits, so a row with an ID above 2147483647 stops the
    // load.
    if (!std::in_range<int32_t>(row.Id())) throw HrException(kRowDataError, Message::ObjectIdsTooLarge);
    // The buffer is shared by all rows; without this, a value of the previous row could remain in
    // a field that this row does not set.
    buffer_.Reset();
    if (name_field_ >= 0)
      TrySet(buffer_, name_field_, (*target_)[name_field_].nullable ? Variant::Null() : Variant(L""));

    // Later steps overwrite earlier ones: a remap replaces what was copied into the same field.
    for (int field = 0; field < std::ssize(plan_.sources); ++field) TransferField(row, field);
    for (const RowLoadPlan::Remap& remap : plan_.remaps) {
      const FieldValue* value = LookUp(remap.record->lookup, row.Value(remap.source_field));
      TrySet(buffer_, remap.target_field, value ? VariantFromFieldValue(*value) : Variant::Null());
    }
    for (const RowLoadPlan::Target& target : plan_.unfilled) TrySet(buffer_, target.field, target.default_value);
    // Tested after all the other steps, as any of them may have filled the name. Only generated
    // names advance the number: for the names "A", "" and "", the second row gets 1 and the third
    // gets 2.
    if (options_.generate_names && name_field_ >= 0 && buffer_.Text(name_field_).empty()) {
      TrySet(buffer_, name_field_, name_prefix_ + std::to_wstring(++last_name_number_));
    }

    Insert(row);
    // Comes after the insertion, so a row that could not be inserted leaves no pair.
    NoteSpecialty(row);
  }

  void Flush() { rows_.Flush(); }

 private:
  void TransferField(const Row& row, int field) {
    const RowLoadPlan::Source& source = plan_.sources[field];
    const Variant& value = row.Value(field);
    // An object value without an object is refused, but only in a field that is going to be used.
    if (!source.targets.empty() && value.Type() == VT_UNKNOWN && !value.GetObject()) {
      throw HrException(kRowDataError, Message::UnexpectedFieldValue(row.GetFields()[field].name));
    }
    const std::vector<double> quantities = source.is_quantity_list ? QuantitiesIn(row, field) : std::vector<double>();

    for (const RowLoadPlan::Target& target : source.targets) {
      // The ID is not an ordinary value; Insert deals with it.
      if (target.field == target_->IdIndex()) continue;
      if (field == row.GetFields().ShapeIndex() && target.field == target_->ShapeIndex()) {
        TransferRowShape(row);
        continue;
      }
      const Field& column = (*target_)[target.field];
      Variant loaded = value;
      // Only the first target gets the remapped ID. Further targets of the same field get the
      // source's value, unless the second remap applies, which covers all of them.
      if (field == plan_.first_remap_field && &target == &source.targets.front())
        loaded = Remapped(options_.first_remap, value);
      if (field == plan_.second_remap_field) loaded = Remapped(options_.second_remap, value);
      // Also applies after a remap, so an ID that was not found takes the default.
      if (!loaded.HasValue()) loaded = target.default_value;
      if (const int number = source.is_quantity_list ? GetVRPArrayFieldIndex(column.name) : 0; number > 0) {
        // Field numbers start at 1: from "10 20 5", field 2 gets 20 and field 4 gets null. As this
        // follows the default, a list that is too short gives null and not the default.
        loaded = number <= std::ssize(quantities) ? Variant(quantities[number - 1]) : Variant::Null();
      }
      // A conversion starts from the source's value and, when it succeeds, replaces whatever was
      // loaded above. Fitting to the column comes last, so that it applies to the final value.
      TrySet(buffer_, target.field, Fitted(InUnitsOf(column.name, value).value_or(loaded), column));
    }
  }

  // One piece that is not a number fails the whole load, with a message that names the piece, the
  // field and the row.
  std::vector<double> QuantitiesIn(const Row& row, int field) const {
    std::vector<double> quantities;
    for (const std::wstring& piece : DelimitedList(row.Value(field).Text(), L" ")) {
      Variant number;
      if (Failed(ChangeVariantTypeInvariant(number, piece, VT_R8))) {
        throw HrException(kRowDataError, Message::QuantityNotNumeric(piece, row.GetFields()[field].name, NameSoFar()));
      }
      quantities.push_back(number.ToDouble());
    }
    return quantities;
  }

  // Fields are transferred in source order, so the name may not have been copied yet when a
  // quantity fails; the prefix then stands in for it.
  std::wstring NameSoFar() const {
    const std::wstring name = name_field_ < 0 ? L"" : buffer_.Text(name_field_);
    return name.empty() ? std::wstring(Trim(name_prefix_)) : name;
  }

  /// Nothing when there is no conversion for that key, or it does not apply to the value.
  std::optional<Variant> InUnitsOf(std::wstring_view key, const Variant& value) const {
    const auto units = options_.unit_conversions.find(key);
    Variant converted;
    if (units == options_.unit_conversions.end() ||
        Failed(ConvertVariantUnits(value, units->second.from, units->second.to, &converted)))
      return std::nullopt;
    return converted;
  }

  // Weekday dates are resolved only from a date into a date field; any other value goes through
  // CutToLength.
  Variant Fitted(Variant value, const Field& field) const {
    if (options_.resolve_weekday_dates && value.Type() == VT_DATE && field.type == FieldType::kDate) {
      return OleDate{ResolveGenericWeekdayDate(value.ToDate().days)};
    }
    return CutToLength(std::move(value), field);
  }

  // Works on a copy, because the ordinates and measures are changed in place. Without a usable
  // shape, the field stays as Reset left it.
  void TransferRowShape(const Row& row) {
    const GeometryDef& geometry = *target_->GetGeometryDef();
    const Ref<Geometry> shape = CopyOfType(row.Shape(), geometry.type);
    if (!shape) return;
    FitOrdinates(*shape, geometry, 0);
    if (shape->HasM() && options_.unit_conversions.contains(kMeasuresKey)) {
      // A measure that cannot be converted keeps its value.
      for (Vertex& vertex : shape->MutableVertices())
        vertex.m = InUnitsOf(kMeasuresKey, vertex.m).value_or(vertex.m).ToDouble();
    }
    TrySet(buffer_, target_->ShapeIndex(), shape);
  }

  void Insert(const Row& row) {
    if (plan_.keeps_ids) {
      // The ID must be in the buffer before the insertion that keeps it. Otherwise the store
      // assigns one, which is why the ID maps are filled only afterwards.
      buffer_.SetId(row.Id());
      rows_.InsertKeepingId(buffer_);
    } else {
      rows_.Insert();
    }
    // A source without an ID field has nothing to enter in the ID maps.
    if (row.GetFields().IdIndex() < 0) return;
    if (options_.source_to_new_ids) options_.source_to_new_ids->emplace(row.Id32(), buffer_.Id32());
    if (options_.new_to_source_ids) options_.new_to_source_ids->emplace(buffer_.Id32(), row.Id32());
  }

  void NoteSpecialty(const Row& row) const {
    if (plan_.specialty_field < 0) return;
    const std::wstring_view name = row.Value(plan_.specialty_name_field).Text();
    const std::wstring_view specialty = row.Value(plan_.specialty_field).Text();
    if (!name.empty() && !specialty.empty()) options_.specialty_pairs->emplace_back(name, specialty);
  }

  // Members are initialized in this order, and it matters: plan_ needs target_, buffer_ refers
  // into rows_, and the name members read target_.
  const RowLoadOptions& options_;
  const Ref<Fields> target_;
  const RowLoadPlan plan_;
  InsertCursor rows_;
  Row& buffer_;
  const int name_field_;
  const std::wstring name_prefix_;
  int32_t last_name_number_ = 0;
};

// For a table, a list of object IDs takes precedence over the filter. A cursor is read as it
// comes, with neither applied.
Ref<Cursor> OpenRows(IUnknown* source, const RowLoadOptions& options) {
  const auto table = As<Table>(source);
  if (!table) return As<Cursor>(source);
  return options.object_ids ? table->GetRows(*options.object_ids) : table->Search(options.filter);
}

}  // namespace

// Keeps null apart from no value: nullptr becomes a null Variant, and any other remaining
// alternative an empty one.
Variant VariantFromFieldValue(const FieldValue& value) {
  if (const auto* number = std::get_if<int32_t>(&value)) return *number;
  if (const auto* text = std::get_if<std::wstring>(&value)) return *text;
  return std::holds_alternative<std::nullptr_t>(value) ? Variant::Null() : Variant();
}

// A blob field of location ranges decides first. The location name needs all the network location
// fields and no ranges field; anything else gets the item name, to which no blank is added here.
std::wstring GetDefaultRowNamePrefix(const Fields& fields) {
  const int ranges = fields.Find(kLocationsField);
  if (ranges >= 0 && fields[ranges].type == FieldType::kBlob)
    return std::wstring(Message::LocationsRowName.text) + L" ";
  const bool has_location =
      std::ranges::all_of(kNetworkLocationFields, [&](std::wstring_view name) { return fields.Find(name) >= 0; });
  return ranges < 0 && has_location ? std::wstring(Message::LocationRowName.text) + L" "
                                    : std::wstring(Message::ItemRowName.text);
}

HRESULT FillClassRowsFromFeatureSet(Table* target, IUnknown* source, const RowLoadOptions& options) {
  const HRESULT outcome = Guard([&] {
    const Ref<Cursor> rows = OpenRows(source, options);
    // A source that is neither a table nor a cursor gives no rows and ends here, as does a null
    // target.
    if (!target || !rows) throw HrException(E_INVALIDARG);
    RowTransfer transfer(*target, rows->GetFields(), options);
    for (const Row& row : rows) transfer.Add(row);
    // Inside Guard, so that a failure to write the last rows is part of the outcome.
    transfer.Flush();
  });
  // Only errors about the row data hand their text to the caller; for others, error_message is
  // left untouched.
  if (outcome == kRowDataError && options.error_message) *options.error_message = ErrorDescription(outcome);
  return outcome;
}

}  // namespace kovu
