/*
 * Makes C++ functions callable from SQL: the edges and emptiness of a shape's bounds, the parsing
 * of dates, and the functions of where clauses. Each is a body that takes SQLite's arguments and
 * returns a value, and one registering template wraps any such body in the C callback that SQLite
 * calls. The values are converted on the way in and out.
 */
#include "platform/store/geopackage/sql_functions.h"

#include <sqlite3.h>

#include "platform/com/utf8.h"
#include "platform/store/geopackage/shape_blob.h"
#include "platform/store/iso_date.h"
#include "platform/store/sql/expression.h"

namespace kovu::geopackage {
namespace {

using Arguments = std::span<sqlite3_value*>;
using Body = expr::Value (*)(Arguments arguments, const void* data);

// The pointer is fetched before the length, since fetching it may convert the value and so change
// its length. The view holds only while SQLite keeps the argument as it is.
std::string_view BytesOf(sqlite3_value* value) {
  const auto* data = static_cast<const char*>(sqlite3_value_blob(value));
  return {data, static_cast<size_t>(sqlite3_value_bytes(value))};
}

expr::Value ValueOf(sqlite3_value* value) {
  switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
      return {};
    case SQLITE_INTEGER:
      return int64_t{sqlite3_value_int64(value)};
    case SQLITE_FLOAT:
      return sqlite3_value_double(value);
    // Texts, and blobs as well, are read as UTF-8.
    default:
      return FromUtf8(BytesOf(value));
  }
}

void SetResult(sqlite3_context* context, const expr::Value& value) {
  if (const auto* integer = std::get_if<int64_t>(&value)) return sqlite3_result_int64(context, *integer);
  if (const auto* real = std::get_if<double>(&value)) return sqlite3_result_double(context, *real);
  if (expr::IsNull(value)) return sqlite3_result_null(context);
  const std::string text = ToUtf8(expr::ToText(value));
  // SQLite must copy the text, which ends with this function.
  sqlite3_result_text64(context, text.c_str(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

Envelope BoundsOf(sqlite3_value* value) {
  return sqlite3_value_type(value) == SQLITE_BLOB ? ShapeBlobBounds(BytesOf(value)) : Envelope();
}

// Null where there is no extent, so that no made-up number is returned.
template <double Envelope::*kEdge>
expr::Value Edge(Arguments arguments, const void*) {
  const Envelope bounds = BoundsOf(arguments[0]);
  return bounds.IsEmpty() ? expr::Value() : bounds.*kEdge;
}

// 0 or 1 and never null: with null, a trigger's condition and its negation would both fail to
// hold.
expr::Value IsEmpty(Arguments arguments, const void*) { return int64_t{BoundsOf(arguments[0]).IsEmpty()}; }

expr::Value Date(Arguments arguments, const void*) {
  const std::optional<IsoDate> date = IsoDate::Parse(BytesOf(arguments[0]));
  return date ? date->Instant() : expr::Value();
}

expr::Value CallClauseFunction(Arguments arguments, const void* data) {
  const auto& function = *static_cast<const expr::Function*>(data);
  // These functions are registered for any number of arguments, so too few are caught here and
  // give null.
  if (arguments.size() < function.min_arguments) return {};
  std::vector<expr::Value> values;
  for (sqlite3_value* argument : arguments) values.push_back(ValueOf(argument));
  return function.apply(values);
}

template <Body kBody>
void Register(sqlite::Connection& db, const std::string& name, int argument_count = 1, const void* data = nullptr) {
  // Captures nothing, as SQLite takes a plain function pointer; the body comes in as a template
  // argument and its data through SQLite. Exceptions are turned into SQL errors here, since they
  // must not pass through C code.
  const auto call = [](sqlite3_context* context, int count, sqlite3_value** arguments) {
    try {
      SetResult(context, kBody({arguments, static_cast<size_t>(count)}, sqlite3_user_data(context)));
    } catch (const std::exception& error) {
      sqlite3_result_error(context, error.what(), -1);
    }
  };
  if (sqlite3_create_function(db.handle(), name.c_str(), argument_count,
                              SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, const_cast<void*>(data), call,
                              nullptr, nullptr) != SQLITE_OK) {
    db.Fail();
  }
}

}  // namespace

void RegisterSqlFunctions(sqlite::Connection& db) {
  Register<Edge<&Envelope::xmin>>(db, "ST_MinX");
  Register<Edge<&Envelope::xmax>>(db, "ST_MaxX");
  Register<Edge<&Envelope::ymin>>(db, "ST_MinY");
  Register<Edge<&Envelope::ymax>>(db, "ST_MaxY");
  Register<IsEmpty>(db, "ST_IsEmpty");
  Register<Date>(db, std::string(kDateFunction));
  for (const expr::Function& function : sql::Functions()) {
    // SQLite keeps the pointer to the function, which must stay valid as long as the connection
    // may call it.
    Register<CallClauseFunction>(db, std::string(sql::kFunctionPrefix) + ToUtf8(function.name), -1, &function);
  }
}

}  // namespace kovu::geopackage
