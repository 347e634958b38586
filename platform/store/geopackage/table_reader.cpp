#include "platform/store/geopackage/table_reader.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "platform/com/calls.h"
#include "platform/store/errors.h"
#include "platform/store/geopackage/columns.h"
#include "platform/store/geopackage/database.h"
#include "platform/store/read_in_place.h"
#include "platform/store/sql/expression.h"

namespace kovu::geopackage {
namespace {

using Access = ReadPlan::Access;

constexpr std::wstring_view kClauseTooLarge =
    L"The where clause is not valid. It is too long or too complex for the database to search by.";

sql::SqliteText WhereText(const Fields& fields, const ReadPlan& plan) {
  if (!plan.where) return {"1"};
  std::vector<std::string> columns;
  for (const int field : plan.where_fields) columns.push_back(ColumnInClause(fields[field]));
  return sql::ToSqlite(plan.where->Tree(), columns);
}

/// Its parameters are the first ID, the last ID, and then those of the where clause. A scan orders the rows of one ID,
/// which a view may have, by their values, so that a statement taken up again gives them in the order of before,
/// whatever order the view's own tables come in by then; a table's IDs are its key, which orders it alone.
std::string SelectText(const TableLayout& layout, const ReadPlan& plan, const std::string& where) {
  std::string sql = "SELECT " + layout.id;
  for (const int field : plan.fields) sql += ", " + sqlite::QuoteName((*layout.schema.fields)[field].name);
  sql += " FROM " + layout.table + " WHERE " + layout.id;
  if (plan.access != Access::kScan) return sql + " = ?2 AND " + where;
  sql += " BETWEEN ?1 AND ?2 AND " + where + " ORDER BY 1";
  for (size_t column = 2; column <= plan.fields.size() + 1; ++column) sql += ", " + std::to_string(column);
  return sql;
}

/// The IDs that a list reads at a time; those of its last run that are not there are bound as null, which no row has.
constexpr int kListRun = 128;
/// Fewer IDs, as a single row's search asks for, are fetched one by one: a run's statement costs more to start.
constexpr size_t kLeastListed = 16;

/// Its parameters are those of the where clause, and then a run of IDs.
std::string ListText(const TableLayout& layout, const ReadPlan& plan, const sql::SqliteText& where) {
  std::string sql = "SELECT " + layout.id;
  for (const int field : plan.fields) sql += ", " + sqlite::QuoteName((*layout.schema.fields)[field].name);
  sql += " FROM " + layout.table + " WHERE " + where.text + " AND " + layout.id + " IN (";
  const auto first = static_cast<int>(where.parameters.size()) + 1;
  for (int parameter = first; parameter < first + kListRun; ++parameter) {
    sql += (parameter == first ? "?" : ", ?") + std::to_string(parameter);
  }
  return sql + ") ORDER BY 1";
}

class TableReader final : public RowReader {
 public:
  TableReader(sqlite::Connection& db, const TableLayout& layout, const ReadPlan& plan, const sql::SqliteText& where)
      : fields_(layout.schema.fields),
        table_(layout.schema.name),
        read_(plan.fields),
        select_(db, SelectText(layout, plan, where.text)),
        db_(db),
        where_parameters_(where.parameters) {
    if (ReadInPlaceScope::OnThisThread()) mapped_.emplace(db);
    int parameter = 2;
    for (const double value : where.parameters) select_.Bind(++parameter, value);
    if (plan.access == Access::kList) list_text_ = ListText(layout, plan, where);
    if (plan.access == Access::kList && !db.InTransaction()) hold_.emplace(db, kAnyRow).Step();
    if (plan.access == Access::kScan) last_ = db.QueryInt("SELECT max(" + layout.id + ") FROM " + layout.table);
  }

  /// A view's first column stands for its key and may repeat, so the scan ends only with its statement, and takes up
  /// a statement that the connection reset at the ID where it stood, past the rows of that ID that it gave.
  bool Next(Row& row) override {
    if (done_) return false;
    size_t passed = 0;
    if (!select_.IsActive()) {
      select_.With(id_, last_);
      passed = given_of_id_;
    }
    for (;;) {
      if (!select_.Step()) {
        done_ = true;
        return false;
      }
      const int64_t id = select_.Int(0);
      if (id == id_ && passed > 0) {
        --passed;
        continue;
      }
      given_of_id_ = id == id_ ? given_of_id_ + 1 : 1;
      id_ = id;
      break;
    }
    Load(select_, row);
    return true;
  }

  bool Fetch(int64_t id, Row& row) override {
    if (!select_.With(id, id).Step()) return false;
    Load(select_, row);
    select_.Reset();
    return true;
  }

  /// Reads the IDs a run at a time, in one statement that seeks each, where single fetches would each start, seek and
  /// end a statement of their own.
  bool FetchAscending(std::span<const int64_t> ids, size_t& next, Row& row) override {
    if (!list_ && (list_text_.empty() || ids.size() - next < kLeastListed)) {
      return RowReader::FetchAscending(ids, next, row);
    }
    if (!list_) {
      list_.emplace(db_, list_text_);
      for (const double value : where_parameters_) list_->Bind(++first_listed_, value);
      ++first_listed_;
    }
    while (next < ids.size()) {
      // A new run, or the rest of one that the connection has reset in the meantime.
      if (!list_->IsActive()) {
        run_end_ = std::min(ids.size(), next + kListRun);
        for (size_t i = 0; i < kListRun; ++i) {
          const int parameter = first_listed_ + static_cast<int>(i);
          if (next + i < run_end_) {
            list_->Bind(parameter, ids[next + i]);
          } else {
            list_->Bind(parameter, std::nullopt);
          }
        }
      }
      while (list_->Step()) {
        // A view's first column stands for its key and may repeat: each ID gives one row, as fetching it alone does.
        const int64_t id = list_->Int(0);
        if (next == run_end_ || id < ids[next]) continue;
        const auto run = ids.begin() + static_cast<ptrdiff_t>(next);
        next = static_cast<size_t>(std::upper_bound(run, ids.begin() + static_cast<ptrdiff_t>(run_end_), id) -
                                   ids.begin());
        Load(*list_, row);
        return true;
      }
      next = run_end_;
    }
    return false;
  }

 private:
  /// A value that cannot be read is named with its row. The statement has moved on, so the next call goes on.
  void Load(const sqlite::Statement& statement, Row& row) const {
    row.LoadId(statement.Int(0));
    int column = 0;
    for (const int field : read_) {
      ++column;
      try {
        row.Load(field, statement.IsNull(column) ? Variant::Null() : ReadColumn(statement, column, (*fields_)[field]));
      } catch (const HrException& error) {
        throw DamagedRowError(table_, row.Id(), error.GetErrorDescription());
      }
    }
  }

  /// Outlives the statements, which must leave the map before it goes.
  std::optional<sqlite::MappedReads> mapped_;
  const Ref<const Fields> fields_;
  const std::wstring table_;
  const std::vector<int> read_;
  sqlite::ResumableStatement select_;
  sqlite::Connection& db_;
  const std::vector<double> where_parameters_;
  /// Reads a list of ascending IDs a run at a time, once one is long enough; its IDs start at `first_listed_`.
  std::string list_text_;
  std::optional<sqlite::ResumableStatement> list_;
  int first_listed_ = 0;
  size_t run_end_ = 0;
  /// Spares each row of a list a read transaction of its own.
  std::optional<sqlite::ResumableStatement> hold_;
  /// Where a scan stands: the ID of its last row, and the rows of that ID that it gave.
  int64_t id_ = std::numeric_limits<int64_t>::min();
  size_t given_of_id_ = 0;
  int64_t last_ = 0;
  bool done_ = false;
};

/// The clause's fractions, and the bounds or the run of IDs that a read binds beside them, must fit the parameters of a
/// statement: otherwise a read of listed IDs would fail only once it has begun.
void RequireRoomForParameters(const sqlite::Connection& db, const ReadPlan& plan, const sql::SqliteText& where) {
  const size_t besides = plan.access == Access::kList ? kListRun : 2;
  if (where.parameters.size() + besides <= static_cast<size_t>(db.MostParameters())) return;
  throw HrException(store_error::kInvalidSql, std::wstring(kClauseTooLarge));
}

}  // namespace

std::unique_ptr<RowReader> OpenTableReader(sqlite::Connection& db, const TableLayout& layout, const ReadPlan& plan) {
  try {
    const sql::SqliteText where = WhereText(*layout.schema.fields, plan);
    RequireRoomForParameters(db, plan, where);
    return std::make_unique<TableReader>(db, layout, plan, where);
  } catch (const HrException& error) {
    // SQLite reads some clauses that it cannot plan, such as tens of thousands of terms: where the same statement
    // without the clause can be made, the clause is at fault and not the database.
    if (!plan.where || error.Code() != store_error::kStorage) throw;
    const auto without_clause = [&] { const sqlite::Statement statement(db, SelectText(layout, plan, "1")); };
    if (Failed(Guard(without_clause))) throw;
    throw HrException(store_error::kInvalidSql, std::wstring(kClauseTooLarge));
  }
}

}  // namespace kovu::geopackage
