/*
 * Loads the rows of a cursor into an analysis class. The setters or InitializeFromContext prepare
 * the settings, and LoadEx checks the geometry of the input and runs a ClassLoad over the rows.
 * For each row ClassLoad finds the placement, fills a shared buffer and inserts it; rows that fail
 * on their own are left out, while errors that concern the whole load end it. The setters for the
 * target, field map and locator clear the GPS point, so SetGPSPoint has to be called after them
 * and before each load.
 */
#include "travexor/locating/class_loader.h"

#include <utility>

#include "platform/framework/track_cancel.h"
#include "platform/store/errors.h"
#include "platform/store/insert_cursor.h"
#include "travexor/base/conversions.h"
#include "travexor/context/gps_point.h"
#include "travexor/context/named_set.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver.h"
#include "travexor/locating/class_field_map.h"
#include "travexor/locating/errors.h"
#include "travexor/locating/locator.h"
#include "travexor/locating/messages.h"
#include "travexor/locating/row_filler.h"
#include "travexor/locating/row_placer.h"

namespace kovu {
namespace {

constexpr int32_t kRowsPerMessage = 10;

// One agent that reads location fields is enough. Without a locator the count is 0 and the answer
// false, so CheckInput goes on to compare the geometries.
bool ReadsLocationFields(IRZLocator* locator) {
  for (int32_t i = 0, count = locator ? Get(locator, &IRZLocator::get_LocatorAgentCount) : 0; i < count; ++i) {
    if (Is<IRZLocatorLocationFieldsAgentDefinition>(Get(locator, &IRZLocator::get_LocatorAgent, i))) return true;
  }
  return false;
}

/// Shows how far a load has come. With a number of rows to expect it has the progressor to itself.
class LoadProgress {
 public:
  LoadProgress(TrackCancel* cancel, std::wstring class_alias, int32_t expected)
      : progressor_(cancel ? cancel->Progressor() : nullptr),
        detached_(expected > 0 ? cancel : nullptr),
        class_alias_(std::move(class_alias)),
        expected_(expected) {
    if (expected > 0) detached_->Start(expected);
  }

  void Reach(int32_t row) {
    if (!progressor_) return;
    // Steps are taken only against a known total. Otherwise the row number in the message is the
    // only sign of progress.
    if (expected_ > 0) progressor_->Step();
    // With 25 rows the message changes at rows 10 and 20, which spares the cost of formatting a
    // text for each row.
    if (row % kRowsPerMessage != 0) return;
    progressor_->SetMessage(expected_ > 0 ? Message::LoadingRowOf(class_alias_, row, expected_)
                                          : Message::LoadingRow(class_alias_, row));
  }

 private:
  Ref<StepProgressor> progressor_;
  DetachedProgressor detached_;
  std::wstring class_alias_;
  int32_t expected_;
};

/// One load, from the first row to the flush.
class ClassLoad {
 public:
  ClassLoad(const LoadSettings& settings, const LoadOptions& options, RowNumbering& numbering, const Fields& input)
      : filler_(settings, numbering, input),
        rows_(*settings.target),
        placer_(settings, options, input, rows_.buffer()),
        keeps_ids_(options.keep_input_ids && input.IdIndex() >= 0),
        can_snap_(settings.definition->HasLocationFields()),
        always_snaps_(settings.snap_shape) {}

  /// False for a row that is left out or not located. `row_number` counts the input's rows from 1.
  bool Add(Row& input, int64_t row_number) {
    // Rows from a folder get new ids even when ids are to be kept.
    const bool keeps_id = keeps_ids_ && !IsFromFolder(input);
    // This stands outside the try block, so an id that does not fit ends the whole load. The
    // largest that passes is 2147483647.
    if (keeps_id && !std::in_range<int32_t>(input.Id())) throw HrException(kOIDOutOfRange, Message::ObjectIdsTooLarge);

    RowPlacement placement;
    try {
      placement = placer_.Locate(input);
      Fill(input, row_number, placement);
      // A later success wipes out an earlier failure. If row 3 fails and row 4 succeeds, Finish
      // has nothing to throw; if the last row fails, it does.
      last_row_failure_ = nullptr;
    } catch (const HrException& error) {
      // A value that its field refuses ends the load, so that the input is mended rather than loaded without it.
      if (ConcernsEveryRow(error.Code()) || error.Code() == locating_error::kInvalidFieldValue) throw;
      last_row_failure_ = std::current_exception();
      return false;
    }

    // The inserts are outside the try block as well, so an error in writing ends the load and is
    // not taken for a bad row.
    if (keeps_id) {
      rows_.buffer().SetId(input.Id());
      rows_.InsertKeepingId(rows_.buffer());
    } else {
      rows_.Insert();
    }
    // The row has been inserted by now, whatever the answer; false here only keeps it out of the
    // located count.
    return placer_.CountsAsLocated(placement);
  }

  const std::vector<std::wstring>& CutTextFields() const { return filler_.CutTextFields(); }
  const std::vector<RoundedNumbers>& RoundedFields() const { return filler_.RoundedFields(); }

  /// Throws what failed the last row, if anything did.
  void Finish() {
    // Flushing comes first, so the rows that did load are written even if the failure of the last
    // one is thrown next.
    rows_.Flush();
    if (last_row_failure_) std::rethrow_exception(last_row_failure_);
    // Clears the error details that rows skipped earlier may have left behind, since the load as a
    // whole succeeded.
    SetErrorInfo(std::nullopt);
  }

 private:
  void Fill(const Row& input, int64_t row_number, const RowPlacement& placement) {
    Row& buffer = rows_.buffer();
    // The buffer is shared by all rows. Without the reset, a field that this row does not set
    // would keep the value of the row before.
    buffer.Reset();
    filler_.WriteRowValues(input, row_number, buffer, placement.location,
                           can_snap_ && (always_snaps_ || placement.distance_moved > 0));
    placer_.Write(placement, buffer);
  }

  RowFiller filler_;
  // Has to be declared before the placer, which takes a reference to its buffer: members are
  // constructed in the order of declaration.
  InsertCursor rows_;
  RowPlacer placer_;
  const bool keeps_ids_;
  const bool can_snap_;
  const bool always_snaps_;
  std::exception_ptr last_row_failure_;
};

}  // namespace

HRESULT RZClassLoader::putref_TargetClass(Table* analysis_class) {
  return Guard([&] {
    ClearGPSPoint();
    // A null class clears only the target. The definition and numbering of the previous class
    // stay, which is why LoadEx and CheckMappedDefaults test the target before using them.
    if (analysis_class) {
      settings_.definition =
          Require<RZClassDefinition>(Get(class_helper_, &IRZClassHelper::GetClassDefinition, analysis_class));
      numbering_.SetClass(*analysis_class->GetFields(), *settings_.definition);
    }
    // Set last, so that a failure to get the definition does not leave the new table as the
    // target.
    settings_.target = analysis_class;
  });
}

HRESULT RZClassLoader::putref_FieldMap(IRZClassFieldMap* field_map) {
  ClearGPSPoint();
  return Keep(settings_.field_map, field_map);
}

HRESULT RZClassLoader::putref_Locator(IRZLocator* locator) {
  ClearGPSPoint();
  return Keep(settings_.locator, locator);
}

HRESULT RZClassLoader::InitializeFromContext(IRZContext* context, std::wstring_view class_name, IUnknown* input) {
  const auto cursor = As<Cursor>(input);
  const auto table = As<Table>(input);
  if (!context || !(cursor || table)) return E_INVALIDARG;
  return Guard([&] {
    const auto target = FindMember<Table>(Get(context, &IRZContext::get_Classes), class_name);
    if (!target) return E_INVALIDARG;
    // The helper of the context has to be in place before putref_TargetClass, which asks it for
    // the class definition. The field map in turn needs that definition.
    if (const auto helper = Get(Require<IRZContextImpl>(context), &IRZContextImpl::get_ClassHelper))
      class_helper_ = helper;
    Check(putref_TargetClass(target));

    settings_.locator = Get(context, &IRZContext::get_Locator);
    settings_.field_map = Make<RZClassFieldMap>();
    Check(settings_.field_map->CreateMapping(settings_.definition,
                                             cursor ? &cursor->GetFields() : table->GetFields().get()));
    if (const auto solver = As<IRZTimeAwareSolverSettings>(Get(context, &IRZContext::get_Solver))) {
      settings_.dates_are_utc = Get(solver, &IRZTimeAwareSolverSettings::get_InputDateTimeFieldsAreUTC);
    }
    return S_OK;
  });
}

void RZClassLoader::SetExtraFieldCopies(std::shared_ptr<const ExtraFieldCopies> copies) {
  settings_.extra_field_copies = std::move(copies);
  // The locator has to be set before this call: one set later is not given the field lists here.
  const auto locator = As<RZLocator>(settings_.locator);
  if (!locator || !settings_.extra_field_copies) return;
  std::unordered_map<int32_t, std::wstring> fields;
  for (const auto& [source_id, source] : *settings_.extra_field_copies) fields[source_id] = source.field_list;
  locator->SetAgentAdditionalFields(fields);
}

HRESULT RZClassLoader::CreateGPSPoint(GeometryType shape_type, SpatialReference* spatial_reference, int bearing_field,
                                      int latency_field, int tolerance_field, double default_tolerance,
                                      Ref<IRZGPSPoint>* point) {
  return Guard([&] {
    Out(point) = Make<RZGPSPoint>(RZGPSPoint::Layout{shape_type, spatial_reference, bearing_field, latency_field,
                                                     tolerance_field, default_tolerance});
  });
}

HRESULT RZClassLoader::SetGPSPoint(IRZGPSPoint* point, IRZNavigator* navigator) {
  return point && navigator ? Keep(settings_.gps, GPSSource{point, navigator}) : E_INVALIDARG;
}

void RZClassLoader::CheckInput(const Fields& input) const {
  const bool is_located =
      settings_.definition->HasLocationFields() || settings_.definition->LocationRangesFieldIndex() >= 0;
  // Agents that read location fields can place rows without a shape, so the geometry is not
  // compared then.
  if (!is_located || ReadsLocationFields(settings_.locator)) return;
  const GeometryDef* given = input.GetGeometryDef();
  const GeometryDef* wanted = settings_.target->GetGeometryDef();
  const bool fits = given && wanted &&
                    (given->type == wanted->type ||
                     (given->type == GeometryType::kMultipoint && wanted->type == GeometryType::kPoint));
  if (!fits) throw HrException(locating_error::kWrongInputGeometry, Message::WrongInputGeometry);
}

void RZClassLoader::CheckMappedDefaults(const Fields& input) const {
  if (!settings_.target) throw HrException(E_FAIL);
  // The trial runs on a copy of the numbering and on a buffer that is never inserted, so it uses
  // up no numbers and adds no row.
  RowNumbering numbering = numbering_;
  RowFiller filler(settings_, numbering, input);
  filler.CheckMappedDefaults(*settings_.target->CreateRowBuffer());
}

// `row_count` works both ways: on entry it holds the number of rows to expect, or 0 if that is
// unknown, and on return the number of rows read.
HRESULT RZClassLoader::LoadEx(Cursor* input, TrackCancel* cancel, const LoadOptions& options, int32_t* row_count,
                              int32_t* located_count) {
  if (!row_count || !located_count) return E_POINTER;
  if (!input) return E_INVALIDARG;
  if (!settings_.target) return E_FAIL;
  cut_text_fields_.clear();
  rounded_fields_.clear();
  const HRESULT outcome = Guard([&] {
    CheckInput(input->GetFields());
    ClassLoad load(settings_, options, numbering_, input->GetFields());
    // The expected number has to be taken here, before the next statement sets the counts to 0.
    LoadProgress progress(cancel, settings_.target->AliasName(), *row_count);
    *row_count = *located_count = 0;
    bool cancelled = false;
    for (Row& row : *input) {
      // Counted before the row is added, so a row that ends the load is included in the count.
      progress.Reach(++*row_count);
      *located_count += load.Add(row, *row_count);
      // Cancelling is looked at after a row is done. The rows so far are still flushed by Finish,
      // and the result is E_ABORT unless Finish throws the failure of the last row.
      if ((cancelled = IsCancelled(cancel))) break;
    }
    // Copied before Finish, which can throw, so the reports on cut texts and rounded numbers are
    // there even if the last row failed.
    cut_text_fields_ = load.CutTextFields();
    rounded_fields_ = load.RoundedFields();
    load.Finish();
    return cancelled ? E_ABORT : S_OK;
  });
  // Runs whether the load succeeded or not, but not after the argument checks at the top, which
  // leave the GPS point in place.
  ClearGPSPoint();
  return outcome;
}

}  // namespace kovu
