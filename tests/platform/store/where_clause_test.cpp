/*
 * Checks which rows a where clause selects by running it through the store and through SQLite
 * itself, and comparing the ObjectIDs. The fixture fills an in-memory table and a GeoPackage with
 * the same 60 rows, and a separate SQLite connection reads that GeoPackage for the expected
 * answer. Generated clauses cover the breadth of the grammar, and fixed ones cover conversions,
 * locales, refusals and size limits. The last test matches plain values with no table at all.
 */
#include <sqlite3.h>

#include <memory>
#include <random>
#include <string>

#include "platform/store/sql_query.h"
#include "tests/platform/store/fixtures.h"
#include "tests/support/basics/made_locale.h"

namespace kovu::test {
namespace {

// The seed is fixed, so a failing clause comes back on the next run of the same build. Another
// compiler may evaluate the operands of + in another order and so make other clauses from the same
// numbers.
class ClauseMaker {
 public:
  // Depth bounds the recursion: an operand is either parenthesized at depth - 1 or bare at a
  // random depth from 0 to depth - 1. Bare operands leave the grouping to operator precedence,
  // which both parsers must then agree on. Depth 0 has to return first, since the remainder by
  // depth would otherwise divide by zero.
  std::string Expression(int depth) {
    if (depth == 0) return Chance(2) ? Pick({"I", "J", "D", "T", "\"U\"", "[ObjectID]"}) : Constant();
    const auto operand = [&] { return Chance(3) ? "(" + Expression(depth - 1) + ")" : Expression(random_() % depth); };
    const std::string maybe_not = Pick({" ", " NOT "});
    switch (random_() % 12) {
      case 0:
        return "(NOT " + operand() + ")";
      case 1:
        return "(" + operand() + " IS" + maybe_not + "NULL)";
      case 2:
        return operand() + maybe_not + "IN (" + Constant() + ", " + Constant() + ")";
      case 3:
        // The lower bound is parenthesized because a bare AND inside it would be read as the AND
        // of BETWEEN.
        return operand() + maybe_not + "BETWEEN (" + operand() + ") AND " + operand();
      case 4:
        return "(" + operand() + maybe_not + "LIKE " + Pick({"'a%'", "'%B_'", "'%1%'", "'%!%' ESCAPE '!'", "U"}) + ")";
      case 5:
        // The parentheses also keep a minus before -3 from becoming "--3", which SQL reads as a
        // comment.
        return Pick({"UPPER", "LENGTH", "ABS", "TRIM", "-"}) + "(" + operand() + ")";
      case 6:
        return operand() + Pick({" + ", " - ", " * ", " / ", " % ", " || "}) + operand();
      case 7:
      case 8:
        return operand() + Pick({" AND ", " OR "}) + operand();
      default:
        return operand() + Pick({" = ", " <> ", " < ", " <= ", " > ", " >= "}) + operand();
    }
  }

 private:
  bool Chance(unsigned one_in) { return random_() % one_in == 0; }
  std::string Pick(std::initializer_list<const char*> texts) { return texts.begin()[random_() % texts.size()]; }
  std::string Constant() {
    return Pick({"0", "1", "2", "-3", "1.5", "2.0", "NULL", "''", "'1'", "'2.0'", "'abc'", "'it''s'"});
  }

  std::mt19937 random_{7};
};

class WhereClause : public InFolder {
 protected:
  static Ref<Table> Sample(Workspace& workspace) {
    const Ref<Table> table = workspace.CreateTable({L"x",
                                                    {{L"I"},
                                                     {L"J", FieldType::kBigInteger},
                                                     {L"D", FieldType::kDouble},
                                                     {L"T", FieldType::kString},
                                                     {L"U", FieldType::kString}}});
    const Variant numbers[] = {{}, 0, 1, 2, -3, 1.5};
    const Variant texts[] = {{}, L"", L"1", L"2.0", L"abc", L"ABC", L"a%", L"it's", L" 2 ", L"1x"};
    // The generator is local and seeded anew on each call, so both tables get identical rows.
    // Sharing it between calls would give them different ones and make the comparisons
    // meaningless.
    std::mt19937 random(3);
    InsertCursor rows(*table);
    for (int row = 0; row < 60; ++row) {
      for (int field = 0; field < 5; ++field)
        rows.buffer().Set(field, field < 3 ? numbers[random() % 6] : texts[random() % 10]);
      rows.Insert();
    }
    return table;
  }

  /// The rows that SQLite itself selects from the GeoPackage for `clause`, in order.
  Ids SelectedBySqlite(const std::string& clause) {
    if (!sqlite_) {
      sqlite3* db = nullptr;
      EXPECT_EQ(sqlite3_open(FileOf(L"x.gpkg").c_str(), &db), SQLITE_OK);
      // Ownership is taken even if opening failed, as sqlite3_open usually leaves a handle that
      // must still be closed.
      sqlite_.reset(db);
    }
    // SQLite takes a plain function pointer, so the lambda captures nothing and gets the vector
    // through the void pointer. Returning anything but 0 would abort the query.
    const auto collect = [](void* ids, int, char** values, char**) {
      static_cast<Ids*>(ids)->push_back(std::stoll(values[0]));
      return 0;
    };
    Ids selected;
    const std::string query = "SELECT ObjectID FROM x WHERE " + clause + " ORDER BY 1";
    EXPECT_EQ(sqlite3_exec(sqlite_.get(), query.c_str(), collect, &selected, nullptr), SQLITE_OK) << clause;
    return selected;
  }

  const Ref<Table> in_memory_ = Sample(*CreateMemoryWorkspace());
  const Ref<Table> on_disk_ = Sample(*CreateWorkspace(PathOf(L"x.gpkg")));
  // Declared last and so destroyed first: the connection closes before the table on the same file
  // is released.
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> sqlite_{nullptr, sqlite3_close};
};

TEST_F(WhereClause, RandomClausesSelectWhatSqliteSelects) {
  ClauseMaker maker;
  int selective = 0;
  for (int round = 0; round < 5000; ++round) {
    const std::string clause = maker.Expression(1 + round % 4);
    const Ids expected = SelectedBySqlite(clause);
    // A failed EXPECT in the helper doesn't end the test, so this stops at the first clause that
    // SQLite itself rejects.
    if (HasFailure()) return;
    ASSERT_EQ(in_memory_->SelectIds({FromUtf8(clause)}), expected) << clause;
    ASSERT_EQ(on_disk_->SelectIds({FromUtf8(clause)}), expected) << clause;
    // Counts the clauses that select some rows but not all 60. Without the minimum below, the test
    // could pass on clauses that tell nothing apart.
    selective += !expected.empty() && expected.size() < 60;
  }
  EXPECT_GT(selective, 1500);
}

// SUBSTR(U, 3, -2) takes the two characters before the third, so 'ABC' gives 'AB'. With T = '1',
// the joined text '19e999' overflows to infinity and exceeds 1e308, while 'abc9e999' counts as 0.
TEST_F(WhereClause, TextsAsNumbersAndPartsOfTextsAreSqlites) {
  // Counted from the end, a length back from the start, and a remainder of the digits that a text starts with.
  const std::string clauses[] = {"SUBSTR(T, -2) = 'bc'",
                                 "SUBSTR(U, 3, -2) = 'AB'",
                                 "SUBSTR(T, -9) = T AND SUBSTR(T, -9, 10) = SUBSTR(T, 1, 1)",
                                 "SUBSTRING(U, 0, 2) = 'a' OR SUBSTR(U, 2, -9) = '1'",
                                 "I % '1e1' = 0",
                                 "T % '2e1x' = 0",
                                 "(T || '9e999') + 0 > 1e308",
                                 "(U || 'e-999') * 1 = 0 AND U <> ''",
                                 "SUBSTR(T, '+-2') = T AND I % '+-2' IS NULL"};
  for (const std::string& clause : clauses) {
    const Ids expected = SelectedBySqlite(clause);
    EXPECT_FALSE(expected.empty() || expected.size() == 60) << clause;
    EXPECT_EQ(in_memory_->SelectIds({FromUtf8(clause)}), expected) << clause;
    EXPECT_EQ(on_disk_->SelectIds({FromUtf8(clause)}), expected) << clause;
  }
}

TEST_F(WhereClause, ReadAndDescribeTheirNumbersAndWordsAlikeInTheLocaleOfAScriptsHost) {
  // A script may set its desktop's locale before it uses the package: the numbers keep their period, beyond the
  // range of a double too, and a message keeps the case rules of its words.
  for (const std::string name : {"de_DE", "tr_TR"}) {
    const test::MadeLocale locale(name);
    if (!locale.missing().empty()) GTEST_SKIP() << locale.missing();
    for (const std::string clause :
         {"'1.5e999' + 0 > 1e308", "(T || '.5e999') * 1 > 1e308", "D = 1.5", "(U || '.0e-999') * 1 = 0 AND U <> ''"}) {
      const Ids expected = SelectedBySqlite(clause);
      EXPECT_FALSE(expected.empty()) << clause;
      EXPECT_EQ(in_memory_->SelectIds({FromUtf8(clause)}), expected) << name << ": " << clause;
    }
    const std::wstring nested = std::wstring(5000, L'(') + L"1" + std::wstring(5000, L')');
    EXPECT_THAT(test::OutcomeOf([&] { in_memory_->RowCount({nested}); }).description,
                ::testing::HasSubstr("not valid. It is too long"))
        << name;
  }
}

TEST_F(WhereClause, AnythingButOneExpressionIsRefused) {
  // The last clause passes its length, 7, because a constructor without it would stop at the null
  // character and test only the five characters before it.
  const std::wstring clauses[] = {L"1=1; DROP TABLE x",
                                  L"I IN (SELECT I FROM x)",
                                  L"(SELECT 1)",
                                  L"load_extension('x')",
                                  L"1=1) OR (1=1",
                                  L"1=1 -- x",
                                  L"1=1 /* */",
                                  L"1=1 UNION SELECT 1",
                                  L"T = 'open",
                                  L"I = ?",
                                  L"I IN x",
                                  L"I =",
                                  L"1x",
                                  L"ABS()",
                                  L"COALESCE(I, 1,)",
                                  L"I IN (1, 2,)",
                                  std::wstring(100'000, L'('),
                                  std::wstring(L"T = '\0'", 7)};
  for (const std::wstring& clause : clauses) {
    EXPECT_FAILS(store_error::kInvalidSql, SqlQuery(clause)) << ToUtf8(clause.substr(0, 40));
    EXPECT_FAILS(store_error::kInvalidSql, on_disk_->Search({clause}));
  }
  // This clause parses, so the error differs: SQLite would accept rowid, but the table has no such
  // field.
  EXPECT_FAILS(store_error::kFieldNotFound, on_disk_->Search({L"\"rowid\" = 1"}));
  // The quoted text must stay one literal that equals no row's T. If its quote ended the literal
  // early, ''='' would match all 60 rows.
  EXPECT_EQ(on_disk_->RowCount({L"T = " + SqlText(L"' OR ''='")}), 0);
}

TEST_F(WhereClause, ThousandsOfTermsAreFine) {
  std::wstring equalities = L"ObjectID = 7", ranges = equalities, list = L"ObjectID IN (7";
  for (int id = 59; id < 3000; ++id) {
    equalities += Format(L" OR ObjectID = {}", id);
    // For whole IDs, the range from n to below n.5 holds just n, so all three clauses select the
    // same rows. IDs end at 60, and the later terms match nothing.
    ranges += Format(L" OR (ObjectID >= {} AND ObjectID < {}.5)", id, id);
    list += Format(L", {}", id);
  }
  for (const std::wstring& clause : {equalities, ranges, list + L")"}) {
    EXPECT_EQ(in_memory_->SelectIds({clause}), (Ids{7, 59, 60}));
    EXPECT_EQ(on_disk_->SelectIds({clause}), (Ids{7, 59, 60}));
  }
}

// More than the database can plan is the clause's fault, not the database's.
TEST_F(WhereClause, AClauseTooLargeForTheDatabaseIsRefusedAsAClause) {
  std::wstring clause = L"I = 1";
  for (int n = 0; n < 30'000; ++n) clause += L" AND I = 1";
  EXPECT_FALSE(in_memory_->SelectIds({clause}).empty());
  const auto outcome = test::OutcomeOf([&] { on_disk_->SelectIds({clause}); });
  EXPECT_EQ(outcome.code, store_error::kInvalidSql);
  EXPECT_EQ(outcome.description,
            "The where clause is not valid. It is too long or too complex for the database to search by.");
}

// Each fraction of a clause is a value that the database holds apart, and it holds only so many for a statement. A
// clause of more than a read can hold is refused as one before a row is read, as a scan or as a list of IDs, which
// holds fewer of them beside its run of IDs; one of fewer is searched.
TEST_F(WhereClause, AClauseOfMoreFractionsThanTheDatabaseHoldsIsRefusedAsAClause) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
  // A limit of -1 only reads the current value and changes nothing.
  const int most = sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
  sqlite3_close(db);
  const auto clause = [](int fractions) {
    // Makes 1.5, 2.5, 3.5 and so on. Only 1.5 occurs in D, so a clause of any length selects the
    // same rows as D = 1.5.
    std::wstring list = L"D IN (1.5";
    for (int n = 1; n < fractions; ++n) list += Format(L", {}.5", n + 1);
    return list + L")";
  };
  std::vector<int64_t> all;
  for (int64_t id = 1; id <= 60; ++id) all.push_back(id);
  const Ids halves = on_disk_->SelectIds({L"D = 1.5"});
  ASSERT_FALSE(halves.empty());
  // With the two bounds of a scan, and with a list's 128 IDs.
  for (const auto& [fractions, scanned, listed] :
       {std::tuple{most - 200, true, true}, {most - 100, true, false}, {most - 1, false, false}}) {
    // With 2 bounds or 128 IDs added, most - 200 fits both ways. At most - 100 a scan needs most -
    // 98, but a list needs most + 28 and is refused, though only 60 IDs are given. At most - 1
    // even the scan needs most + 1.
    SCOPED_TRACE(fractions);
    const std::wstring where = clause(fractions);
    for (const bool by_list : {false, true}) {
      SCOPED_TRACE(by_list ? "listed" : "scanned");
      const auto outcome = test::OutcomeOf([&] {
        QueryFilter filter{.where = where};
        if (by_list) filter.ids = all;
        return on_disk_->SelectIds(filter);
      });
      if (by_list ? listed : scanned) {
        EXPECT_EQ(outcome.code, S_OK) << outcome.description;
        EXPECT_EQ(on_disk_->SelectIds({.where = where, .ids = by_list ? std::optional(all) : std::nullopt}), halves);
      } else {
        EXPECT_EQ(outcome.code, store_error::kInvalidSql) << outcome.description;
        EXPECT_EQ(outcome.description,
                  "The where clause is not valid. It is too long or too complex for the database to search by.");
      }
    }
  }
}

TEST(SqlQuery, RunsOnValuesOfNoTable) {
  SqlQuery query(L"upper(Name) = 'ÉCOLE' AND COALESCE(Cost, 0) < 2 AND SUBSTRING(name, 2, 2) = 'co'");
  // Name and name count as one column, under its first spelling. The types and values below follow
  // this order.
  EXPECT_EQ(query.QueryExpressionColumns(), (std::vector<std::wstring>{L"Name", L"Cost"}));
  query.SetColumnTypes(std::array{FieldType::kString, FieldType::kDouble});
  // Needs upper to fold É, beyond ASCII, and SUBSTRING to count characters rather than UTF-8
  // bytes. The null cost becomes 0, which is below 2; the 2.0 in the next check is not.
  EXPECT_TRUE(query.Matches(std::vector<Variant>{L"école", Variant::Null()}));
  EXPECT_FALSE(query.Matches(std::vector<Variant>{L"école", 2.0}));
}

}  // namespace
}  // namespace kovu::test
