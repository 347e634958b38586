/*
 * Turns a cost matrix into lines between origins and destinations, one at a time.
 * MakeODLineLookups first ties the rows of the input tables to matrix indexes and settles each
 * origin's destination count and cutoff. ODLineWalk then goes through those origins, reads one
 * matrix row for each and applies both limits. CountReached and WriteODLinesArrowTable use the
 * same walk, so they agree on the number of lines for the same matrix and lookups. The walk holds
 * iterators into the lookups, which must therefore stay alive and unchanged until it ends.
 */
#include "travexor/scripting/od/od_lines.h"

#include <algorithm>
#include <variant>

#include "platform/framework/arrow/arrow_file.h"
#include "platform/store/cursor.h"
#include "platform/store/table.h"
#include "travexor/interfaces/enums/locations.h"

namespace kovu {
namespace {

/// A row's network location with its curb approach; nothing for a row that was not located.
std::optional<LocationKey> LocationOf(const Row& row) {
  const Variant& source_id = row.Value(L"SourceID");
  const Variant& source_oid = row.Value(L"SourceOID");
  const Variant& position = row.Value(L"PosAlong");
  if (!source_id.HasValue() || !source_oid.HasValue() || !position.HasValue()) return std::nullopt;
  // Side and curb approach are part of the key, so a table without these fields still needs
  // definite values for them: 1 and 0.
  const int side_index = row.FindField(L"SideOfEdge");
  const int curb_index = row.FindField(L"CurbApproach");
  return LocationKey{source_id.ToInt32(), source_oid.ToInt32(), position.ToDouble(),
                     static_cast<SideOfEdge>(side_index < 0 ? 1 : row.Int(side_index, 1)),
                     static_cast<CurbApproach>(curb_index < 0 ? 0 : row.Int(curb_index, 0))};
}

/// Whether the solve loaded the row: one it refused keeps no place in the matrix, even at a location of another row.
bool WasLoaded(const Row& row) {
  const int status_index = row.FindField(L"Status");
  // A table without a Status field cannot mark refusals, so its rows count as loaded and only
  // their location decides.
  if (status_index < 0) return true;
  using enum LocationStatus;
  constexpr LocationStatus kRefused[] = {kNotLocated, kElementNotLocated, kElementNotTraversable, kInvalidFieldValues};
  return std::ranges::find(kRefused, static_cast<LocationStatus>(row.Int(status_index, 0))) == std::end(kRefused);
}

/// The matrix index of a row that the solve loaded; -1 for any other.
int32_t MatrixIndexOf(const Row& row, const HybridRows& matrix, bool is_origin) {
  // The status is tested before the location, because a refused row may still carry a location
  // that the matrix knows through another row.
  if (!WasLoaded(row)) return -1;
  const std::optional<LocationKey> location = LocationOf(row);
  if (!location) return -1;
  return is_origin ? matrix.GetOriginIndex(*location) : matrix.GetDestinationIndex(*location);
}

int32_t ObjectId32(const Row& row) {
  // The lookups and the Arrow ID columns hold 32-bit IDs. A larger ID stops the work here instead
  // of being cut down to the ID of some other row.
  if (row.Id() > std::numeric_limits<int32_t>::max()) throw HrException(E_FAIL, L"An object ID does not fit 32 bits.");
  return static_cast<int32_t>(row.Id());
}

}  // namespace

int64_t ODLineLookups::CountReached(const HybridRows& matrix) const {
  int64_t count = 0;
  // Counting takes a full walk, since count limits, cutoffs and destinations missing from the
  // lookups all change the number.
  for (ODLineWalk walk(matrix, *this); walk.Next();) ++count;
  return count;
}

// Origins are keyed by object ID and destinations by matrix index, the direction in which the walk
// looks each of them up. Rows that have no index in the matrix are left out and so give no lines.
ODLineLookups MakeODLineLookups(const HybridRows& matrix, Table& origins, Table& destinations,
                                std::wstring_view cutoff_field, ODLineCounts counts) {
  ODLineLookups lookups;
  const int target_index = origins.GetFields()->Find(L"TargetDestinationCount");
  const int cutoff_index = origins.GetFields()->Find(cutoff_field);
  for (const Row& row : origins.Search()) {
    const int32_t index = MatrixIndexOf(row, matrix, /*is_origin=*/true);
    if (index < 0) continue;
    ODLineOrigin origin{static_cast<uint32_t>(index), counts.by_default, counts.default_cutoff};
    const Variant* target = target_index >= 0 ? &row.Value(target_index) : nullptr;
    if (target && target->IsInteger() && target->ToInt64() >= 0) {
      // The value is capped while still 64 bits wide, because a plain cast of a huge count to 32
      // bits could wrap round to a small limit. Null, negative or non-integer values keep the
      // default.
      origin.target_count = static_cast<uint32_t>(std::min<int64_t>(target->ToInt64(), kNoLineLimit));
    }
    if (cutoff_index >= 0 && row.Value(cutoff_index).Type() == VT_R8)
      origin.cutoff = row.Value(cutoff_index).ToDouble();
    lookups.origins.emplace(ObjectId32(row), origin);
  }
  for (const Row& row : destinations.Search()) {
    const int32_t index = MatrixIndexOf(row, matrix, /*is_origin=*/false);
    if (index >= 0) lookups.destinations.emplace(static_cast<uint32_t>(index), ObjectId32(row));
  }
  if (!counts.zero_is_default) return lookups;
  // Runs after both tables are read, as it needs the final number of destinations. With 5
  // destinations and no split count, a target of 0 or 8 becomes the default while 3 stays. With a
  // split count, every origin loses its limit.
  for (auto& [id, origin] : lookups.origins) {
    if (counts.split_count != 0) {
      origin.target_count = kNoLineLimit;
    } else if (origin.target_count == 0 || origin.target_count > lookups.destinations.size()) {
      origin.target_count = counts.by_default;
    }
  }
  return lookups;
}

ODLineWalk::ODLineWalk(const HybridRows& matrix, const ODLineLookups& lookups)
    : matrix_(matrix), lookups_(lookups), origin_(lookups.origins.begin()) {
  LoadOrigin();
}

// Resets everything that belongs to one origin. The two row iterators are made equal so that Next
// sees no destinations waiting and fetches the first reached index. Past the last origin no matrix
// row is read.
void ODLineWalk::LoadOrigin() {
  reached_.clear();
  position_ = 0;
  rank_ = 0;
  next_row_ = last_row_ = lookups_.destinations.end();
  if (origin_ != lookups_.origins.end()) matrix_.GetRow(origin_->second.matrix_index, reached_, costs_);
}

// Each pass either hands out a waiting destination, moves to the next origin, or fetches the
// destinations at the next reached index. An index without destinations in the lookups yields an
// empty range and uses up no rank. With a target of 3 and two destinations at each of two indexes,
// ranks 1 and 2 come from the first index and rank 3 from the second; its other destination is
// dropped.
bool ODLineWalk::Next() {
  while (origin_ != lookups_.origins.end()) {
    const ODLineOrigin& origin = origin_->second;
    if (next_row_ != last_row_ && static_cast<uint32_t>(rank_) < origin.target_count) {
      destination_id_ = next_row_->second;
      ++next_row_;
      ++rank_;
      return true;
    }
    // The test for the end of the row must precede the read of costs_[0][position_], which would
    // otherwise index past it. The first cost above the cutoff ends the origin, so this relies on
    // a row being in rising order of its first cost; a cost equal to the cutoff is kept.
    const bool origin_ends = static_cast<uint32_t>(rank_) >= origin.target_count || position_ == reached_.size() ||
                             (origin.cutoff < kNoLineCutoff && costs_[0][position_] > origin.cutoff);
    if (origin_ends) {
      ++origin_;
      LoadOrigin();
      continue;
    }
    std::tie(next_row_, last_row_) = lookups_.destinations.equal_range(reached_[position_]);
    ++position_;
  }
  return false;
}

namespace {

using ColumnValues = std::variant<std::vector<int32_t>, std::vector<double>>;

/// The script's object ID of a row, -1 where none is known.
int32_t InputIdOf(const InputIds* ids, int32_t id) {
  if (!ids) return -1;
  const auto found = ids->find(id);
  return found == ids->end() ? -1 : found->second;
}

ArrowSchema SchemaOf(const std::vector<ODLineColumn>& columns) {
  ArrowSchema schema;
  for (const ODLineColumn& column : columns) {
    schema.fields.push_back(
        {column.name, column.kind == ODLineColumn::Kind::kCost ? ArrowType::kFloat64 : ArrowType::kInt32});
  }
  return schema;
}

std::vector<ColumnValues> EmptyColumns(const std::vector<ODLineColumn>& columns) {
  std::vector<ColumnValues> values(columns.size());
  for (size_t k = 0; k < columns.size(); ++k) {
    // A default variant already holds the int32 vector, so only costs are switched. This choice
    // must match SchemaOf and the std::get calls in Add, which throw on the wrong alternative.
    if (columns[k].kind == ODLineColumn::Kind::kCost) values[k] = std::vector<double>();
  }
  return values;
}

/// The batches of the lines' Arrow file. The lines of one origin go into a batch together.
class ODLineBatches {
 public:
  ODLineBatches(const std::vector<ODLineColumn>& columns, const std::filesystem::path& path, uint64_t batch_capacity,
                const InputIds* origin_ids, const InputIds* destination_ids)
      : columns_(columns),
        batch_capacity_(batch_capacity),
        origin_ids_(origin_ids),
        destination_ids_(destination_ids),
        pending_(EmptyColumns(columns)),
        writer_(path, SchemaOf(columns)),
        origin_lines_(pending_) {}

  /// The walk's line, among those of its origin.
  void Add(const ODLineWalk& walk) {
    using Kind = ODLineColumn::Kind;
    for (size_t k = 0; k < columns_.size(); ++k) {
      const ODLineColumn& column = columns_[k];
      switch (column.kind) {
        case Kind::kOriginId:
          std::get<0>(origin_lines_[k]).push_back(walk.origin_id());
          break;
        case Kind::kOriginOid:
          std::get<0>(origin_lines_[k]).push_back(InputIdOf(origin_ids_, walk.origin_id()));
          break;
        case Kind::kDestinationId:
          std::get<0>(origin_lines_[k]).push_back(walk.destination_id());
          break;
        case Kind::kDestinationOid:
          std::get<0>(origin_lines_[k]).push_back(InputIdOf(destination_ids_, walk.destination_id()));
          break;
        case Kind::kDestinationRank:
          std::get<0>(origin_lines_[k]).push_back(walk.rank());
          break;
        case Kind::kCost:
          std::get<1>(origin_lines_[k]).push_back(ConvertUnits(walk.cost(column.attribute), column.from, column.to));
          break;
      }
    }
    ++origin_rows_;
  }

  /// Moves the origin's lines into the pending batch, after writing that batch when they would overfill it.
  void EndOrigin() {
    // With a capacity of 1000, 800 pending rows and an origin of 300, the 800 are written first
    // and the 300 start the next batch. An origin of 1500 lines is not split and makes one batch
    // above the capacity.
    if (origin_rows_ == 0) return;
    if (pending_rows_ + origin_rows_ > batch_capacity_) Flush();
    for (size_t k = 0; k < columns_.size(); ++k) {
      std::visit(
          [&](auto& into) {
            auto& from = std::get<std::decay_t<decltype(into)>>(origin_lines_[k]);
            into.insert(into.end(), from.begin(), from.end());
            from.clear();
          },
          pending_[k]);
    }
    pending_rows_ += origin_rows_;
    origin_rows_ = 0;
  }

  // No later origin follows to push the last one into the pending batch, so that is done here,
  // before the flush and the close.
  void Finish() {
    EndOrigin();
    Flush();
    writer_.Close();
  }

 private:
  void Flush() {
    if (pending_rows_ == 0) return;
    std::vector<ArrowColumnView> views;
    // The views point into the pending vectors, which may be cleared only after WriteBatch has
    // returned.
    for (const ColumnValues& values : pending_) {
      std::visit([&](const auto& list) { views.emplace_back(std::span(list)); }, values);
    }
    writer_.WriteBatch(views);
    for (ColumnValues& values : pending_) std::visit([](auto& list) { list.clear(); }, values);
    pending_rows_ = 0;
  }

  const std::vector<ODLineColumn>& columns_;
  const uint64_t batch_capacity_;
  const InputIds* origin_ids_;
  const InputIds* destination_ids_;
  // Must stay declared before origin_lines_, which is initialised as a copy of it to get the same
  // empty column types.
  std::vector<ColumnValues> pending_;
  uint64_t pending_rows_ = 0;
  ArrowFileWriter writer_;
  std::vector<ColumnValues> origin_lines_;
  uint64_t origin_rows_ = 0;
};

}  // namespace

int64_t WriteODLinesArrowTable(const HybridRows& matrix, const ODLineLookups& lookups, const InputIds* origin_ids,
                               const InputIds* destination_ids, const std::vector<ODLineColumn>& columns,
                               const std::filesystem::path& path, uint64_t batch_capacity) {
  ODLineBatches batches(columns, path, batch_capacity, origin_ids, destination_ids);
  int64_t total = 0;
  int32_t current_origin = 0;
  ODLineWalk walk(matrix, lookups);
  while (walk.Next()) {
    // The start value of 0 needs no special case: if the first origin differs from it, EndOrigin
    // finds no rows and returns.
    if (walk.origin_id() != current_origin) {
      batches.EndOrigin();
      current_origin = walk.origin_id();
    }
    batches.Add(walk);
    ++total;
  }
  batches.Finish();
  return total;
}

}  // namespace kovu
