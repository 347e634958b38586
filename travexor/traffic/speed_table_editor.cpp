/*
 * Sends a speed table to its outputs: the traffic table in its folder and, on request, a CSV copy.
 * MakeSpeedUpdateEditor chains the two with the traffic table first, and the chain passes each
 * Begin, WriteRow and Finish on in that order. An exception from the traffic table therefore ends
 * the call before the CSV editor sees it. Trouble with opening or writing the CSV file becomes a
 * warning instead, and a stream that is not open tells the later calls to do nothing.
 */
#include "travexor/traffic/speed_table_editor.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "platform/com/error.h"
#include "platform/com/ole_date.h"
#include "platform/framework/files.h"
#include "platform/framework/in_place_file.h"
#include "platform/framework/text.h"
#include "platform/store/catalog.h"

namespace kovu {
namespace {

constexpr std::string_view kCsvVariable = "LUMARQ_UPDATE_TRAFFIC_DATA_CSV_OUTPUT";

/// "07:15", or "07:15:30" when the seconds are not 0.
std::string ClockText(OleDate date) {
  const CivilTime t = date.ToCivil();
  return t.second != 0 ? fmt::format("{:02}:{:02}:{:02}", t.hour, t.minute, t.second)
                       : fmt::format("{:02}:{:02}", t.hour, t.minute);
}

}  // namespace

TrafficFolderEditor::TrafficFolderEditor(const std::filesystem::path& output_folder, TrafficFolderSettings settings)
    : folder_(output_folder / kTrafficTableFolder), settings_(settings) {}

void TrafficFolderEditor::Begin(const SpeedTableGrid& grid) {
  // Kept for Finish, which counts the age of older tables from it.
  first_slice_start_ = grid.first_slice_start;
  writer_.Begin({.time_stamp = grid.time_stamp,
                 .row_count = grid.row_count,
                 .slice_count = grid.slice_count,
                 .first_slice_start = grid.first_slice_start,
                 .slice_minutes = grid.slice_minutes,
                 .unit = grid.unit,
                 .update_interval_minutes = settings_.update_interval_minutes});
}

void TrafficFolderEditor::WriteRow(std::wstring_view, uint32_t key, std::span<const float> speeds) {
  // The writer is given doubles, so the floats are widened into a buffer that is reused from row
  // to row. The location text is not needed here, as the key alone names the row.
  row_.assign(speeds.begin(), speeds.end());
  writer_.AddRow(key, row_);
}

void TrafficFolderEditor::Finish() {
  writer_.Save(folder_, settings_.compression);
  // Only once the new table is there: a table that cannot be saved leaves the older ones as they were.
  if (settings_.age_limit_minutes) {
    // The limit counts back from the new table's first slice, not from the present time: with 120
    // minutes and a first slice at 08:00, the bound is 06:00.
    TrafficTableWriter::Purge(folder_, {first_slice_start_.days - *settings_.age_limit_minutes / kMinutesPerDay});
  }
}

void CsvSpeedTableEditor::Begin(const SpeedTableGrid& grid) {
  const CivilTime t = grid.time_stamp.ToCivil();
  // The name is exact to the second, so tables with the same time stamp share one file.
  const std::string name =
      fmt::format("{:04}_{:02}_{:02}_{:02}_{:02}_{:02}.csv", t.year, t.month, t.day, t.hour, t.minute, t.second);
  path_ = folder_ / name;
  // The copy is written in place, through a link to the file that it leads to: a database's would lose all that it
  // holds. The copy itself is no file of the database whose folder holds the traffic folder, as a network's relative
  // one lies in its file database's folder, and is written there again.
  try {
    // With an error code, is_symlink answers false for a path that cannot be examined instead of
    // throwing.
    if (std::error_code unseen; std::filesystem::is_symlink(path_, unseen))
      RefuseDatabaseFileAsOutput(PathText(path_), path_);
  } catch (const HrException& refused) {
    // An empty stream also lets go of a file from an earlier table. Since it is not open, WriteRow
    // and Finish pass over this table while the rest of the chain goes on.
    file_ = std::ofstream();
    if (messages_ != nullptr) {
      messages_->AddWarning(
          Format(L"The traffic CSV file \"{}\" cannot be written: {}", PathText(path_), refused.GetErrorDescription()));
    }
    return;
  }
  if (!SeparateFromOtherNames(path_)) {
    file_ = std::ofstream();
    if (messages_ != nullptr) {
      messages_->AddWarning(
          Format(L"The traffic CSV file \"{}\" cannot be written: {}.", PathText(path_), kSharedFileReason));
    }
    return;
  }
  // Opening with trunc empties an existing file at once, so both refusals have to come before it.
  file_ = std::ofstream(path_, std::ios::trunc);
  if (!file_) return Warn(errno);
  file_ << "TMC,Key";
  double start = grid.first_slice_start.days;
  const double length = grid.slice_minutes / kMinutesPerDay;
  // One column per slice, headed by clock times without the date: from 07:00 in 15-minute slices
  // the header goes on with "07:00-07:15,07:15-07:30".
  for (uint32_t slice = 0; slice < grid.slice_count; ++slice, start += length) {
    file_ << ',' << ClockText({start}) << '-' << ClockText({start + length});
  }
  file_ << '\n';
}

void CsvSpeedTableEditor::WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) {
  if (!file_.is_open()) return;
  // The key is written as a signed number, so one of 2147483648 or more shows as negative.
  file_ << ToUtf8(location) << ',' << static_cast<int32_t>(key);
  // The g format gives up to six significant digits and drops trailing zeros: 80.4672 stays as it
  // is, 50 has no decimal point, and a missing speed reads -1.
  for (const float speed : speeds) file_ << fmt::format(",{:g}", static_cast<double>(speed));
  file_ << '\n';
}

void CsvSpeedTableEditor::Finish() {
  if (!file_.is_open()) return;
  // Closing flushes what is still buffered, so some failures show only now. An error from an
  // earlier row is still set in the stream and is caught by the same test.
  file_.close();
  // A write that failed, as on a full disk, left the copy short.
  if (!file_) Warn(errno);
}

// The error number comes in as an argument, so that it is read from errno right after the failure,
// before other calls can change it.
void CsvSpeedTableEditor::Warn(int error) const {
  if (messages_ == nullptr) return;
  messages_->AddWarning(Format(L"The traffic CSV file \"{}\" cannot be written: {}.", PathText(path_),
                               FromUtf8(std::generic_category().message(error))));
}

void ChainedSpeedTableEditor::Begin(const SpeedTableGrid& grid) {
  for (const auto& editor : editors_) editor->Begin(grid);
}

void ChainedSpeedTableEditor::WriteRow(std::wstring_view location, uint32_t key, std::span<const float> speeds) {
  for (const auto& editor : editors_) editor->WriteRow(location, key, speeds);
}

void ChainedSpeedTableEditor::Finish() {
  // The CSV copy is finished only after the traffic table was saved without an exception.
  for (const auto& editor : editors_) editor->Finish();
}

bool WantsCsvSpeedTables() {
  // getenv needs a terminated string, which data() gives here because the view covers a whole
  // literal. An unset variable yields null, and values such as "true" or "01" count as no.
  const char* value = std::getenv(kCsvVariable.data());
  return value && std::string_view(value) == "1";
}

std::unique_ptr<SpeedTableEditor> MakeSpeedUpdateEditor(const std::filesystem::path& output_folder,
                                                        TrafficFolderSettings settings, Messages* messages) {
  auto chain = std::make_unique<ChainedSpeedTableEditor>();
  chain->Add(std::make_unique<TrafficFolderEditor>(output_folder, settings));
  if (WantsCsvSpeedTables()) chain->Add(std::make_unique<CsvSpeedTableEditor>(output_folder, messages));
  return chain;
}

uint32_t TrafficKeyOfLocation(std::wstring_view tmc) {
  // The test is for the presence of a key, not its value, so a key of 0 would be returned like any
  // other.
  if (const std::optional<uint32_t> key = TrafficKeyOf(tmc)) return *key;
  throw HrException(E_INVALIDARG, Format(L"\"{}\" is no TMC location code such as 105+04567.", tmc));
}

}  // namespace kovu
