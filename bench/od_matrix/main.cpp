// Solves a cost matrix and closest facilities on New York, with their rows in a database.

#include <random>

#include "bench/support/new_york.h"
#include "bench/support/report.h"
#include "platform/com/class_registry.h"
#include "platform/framework/gp_messages.h"
#include "platform/network/network_description.h"
#include "platform/store/catalog.h"
#include "platform/store/insert_cursor.h"
#include "platform/store/row_loader.h"
#include "tests/support/streets/real_streets.h"
#include "travexor/context/class_table.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/solvers/framework/solver.h"

namespace kovu::bench {
namespace {

// Separates the cost of storing result rows from the cost of a whole solve. TimeStoringLines
// prepares a real matrix context and times a storing function fed with made-up lines, so the three
// ways of writing get identical data. Solve fills the input classes with random junctions, runs a
// solver in an edit scope and reports how many rows came out. Each measurement has its own
// temporary workspace, so rows from one do not weigh on the next.
struct Input {
  std::wstring_view class_name;
  int count;
};

void AddJunctions(Table& table, int count, const NetworkDataset& network, std::mt19937& random) {
  std::uniform_int_distribution<ElementId> any_junction(1, network.ElementCount(ElementType::kJunction));
  InsertCursor rows(table);
  // Junctions are drawn with repetition, so two rows may share a place; the number in the name
  // still tells them apart.
  for (int i = 1; i <= count; ++i) {
    const Junction junction = network.JunctionById(any_junction(random));
    rows.buffer().SetShape(MakePoint({junction.X(), junction.Y()}, network.GetSpatialReference()));
    rows.buffer().Set(L"Name", Format(L"Location {}", i));
    rows.Insert();
  }
  rows.Flush();
}

Ref<IRZContext> CreateContext(NetworkDataset& network, RZSolver& solver, Workspace& workspace, Messages& messages) {
  const Ref<IRZContext> context =
      Get(&solver, &RZSolver::CreateContextInWorkspace, network.Describe(), L"Analysis", &workspace, nullptr);
  // Binding follows creation at once, so callers receive a context already tied to the network.
  Check(Require<IRZContextEdit>(context)->Bind(&network, &messages));
  return context;
}

/// The values of the line from one origin to one destination of the matrix that the lines are stored for.
struct Line {
  int origin;
  int destination;

  std::wstring Name() const { return Format(L"Location {} - Location {}", origin, destination); }
  // Made up so that values differ between lines: origin 2 and destination 3 give 0.74 + 0.033 =
  // 0.773.
  double Total() const { return 0.37 * origin + 0.011 * destination; }
};

/// Answers the seconds of storing the lines of a 1,000 x 1,000 matrix the way the solver does, the commit included,
/// with no search before them. `store` takes the table, its fields of totals and each line.
template <class Store>
double TimeStoringLines(NetworkDataset& network, Store store) {
  // Declared before the workspace and so destroyed after it: the references to the database go
  // before its folder does.
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "analysis.lms"));
  const auto messages = Make<Messages>();
  const auto solver = Create<RZSolver>(CLSID_RZODCostMatrixSolver);
  const Ref<IRZContext> context = CreateContext(network, *solver, *workspace, *messages);
  const Ref<Table> lines = RequireContextClass(context, L"ODLines");
  const Fields& fields = *lines->GetFields();
  std::vector<int> totals;
  for (const Field& field : fields) {
    // Collected by prefix, so the storing functions need not know which cost attributes the
    // context has.
    if (field.name.starts_with(L"Total_")) totals.push_back(fields.Find(field.name));
  }
  return Seconds([&] {
    EditScope edit(workspace);
    // The last argument is a generator: store does its own preparation, then passes it a function
    // that receives a million lines, origin by origin. That preparation is inside the timing.
    store(*lines, totals, [](auto&& line_out) {
      for (int origin = 1; origin <= 1000; ++origin) {
        for (int destination = 1; destination <= 1000; ++destination) line_out(Line{origin, destination});
      }
    });
    edit.Commit();
  });
}

/// Through the buffer. `Rows` is RowLoader, or InsertCursor for one row to a statement.
template <class Rows>
double StoreLines(NetworkDataset& network) {
  return TimeStoringLines(network, [](Table& lines, const std::vector<int>& totals, auto each_line) {
    Rows rows(lines);
    Row& row = rows.buffer();
    // Field indexes are looked up once here, as a search by name for each of a million rows would
    // distort the timing.
    const int name = lines.FieldIndex(L"Name");
    const int from = lines.FieldIndex(L"OriginID");
    const int to = lines.FieldIndex(L"DestinationID");
    const int rank = lines.FieldIndex(L"DestinationRank");
    each_line([&](const Line& line) {
      // Every total field gets the same value, so the number of such fields changes the amount
      // written but not the pattern.
      for (const int total : totals) row.Set(total, line.Total());
      row.Set(name, line.Name());
      row.Set(from, line.origin);
      row.Set(to, line.destination);
      row.Set(rank, line.destination);
      rows.Insert();
    });
    // Has to come before this function returns, because the caller commits directly afterwards.
    rows.Flush();
  });
}

/// As the solver hands them over: plain values, written on the loader's own thread.
double StorePlainLines(NetworkDataset& network) {
  return TimeStoringLines(network, [](Table& lines, const std::vector<int>& totals, auto each_line) {
    // This order is the order of the values below: name, origin, destination, rank, then the
    // totals from position 4 on. A field added before the totals must also move the start of the
    // fill.
    std::vector<int> given{lines.FieldIndex(L"Name"), lines.FieldIndex(L"OriginID"), lines.FieldIndex(L"DestinationID"),
                           lines.FieldIndex(L"DestinationRank")};
    given.insert(given.end(), totals.begin(), totals.end());
    RowLoader rows(lines, given, RowLoader::Writer::kOwnThread);
    std::vector<PlainValue> values(given.size());
    // Kept outside the line function because values[0] is a view into it. The next line overwrites
    // the text, so the view holds good just for the Insert call that follows.
    std::string name;
    each_line([&](const Line& line) {
      name = ToUtf8(line.Name());
      values[0] = std::string_view(name);
      values[1] = int64_t{line.origin};
      values[2] = int64_t{line.destination};
      values[3] = int64_t{line.destination};
      std::fill(values.begin() + 4, values.end(), PlainValue(line.Total()));
      rows.Insert(values);
    });
    rows.Flush();
  });
}

/// Answers the seconds of the solve, locating and the commit included.
double Solve(NetworkDataset& network, const Guid& solver_class, std::initializer_list<Input> inputs,
             std::wstring_view output, int64_t& row_count) {
  const TemporaryFolder folder;
  const Ref<Workspace> workspace = CreateWorkspace(PathText(folder.path() / "analysis.lms"));
  const auto solver = Create<RZSolver>(solver_class);
  const auto messages = Make<Messages>();
  const Ref<IRZContext> context = CreateContext(network, *solver, *workspace, *messages);
  // One generator serves all inputs in turn, so origins and destinations are different draws,
  // while a rerun draws the same ones.
  std::mt19937 random(1);
  for (const auto& [class_name, count] : inputs)
    AddJunctions(*RequireContextClass(context, class_name), count, network, random);

  // Filling the input classes is finished before the clock starts; the edit scope and its commit
  // are inside.
  const double seconds = Seconds([&] {
    EditScope edit(workspace);
    Get(solver, &RZSolver::Solve, context, messages, nullptr);
    edit.Commit();
  });
  // Counted after the commit and outside the timing.
  row_count = RequireContextClass(context, output)->RowCount();
  return seconds;
}

int Run() {
  const Ref<NetworkDataset> network = test::RealStreets::CreateNetwork(NewYorkCopy("od_matrix"), NewYorkTemplate());
  // A third of what one row to a statement took before.
  ReportSweeps("storing the million lines of a 1,000 x 1,000 matrix", StoreLines<RowLoader>(*network), 26);
  ReportSweeps("the same one row to a statement", StoreLines<InsertCursor>(*network), 100);
  ReportSweeps("the same as plain values, written on a thread of their own", StorePlainLines(*network), 24);
  int64_t lines = 0;
  Report("matrix of 1,000 x 1,000 with its lines stored",
         Solve(*network, CLSID_RZODCostMatrixSolver, {{L"Origins", 1000}, {L"Destinations", 1000}}, L"ODLines", lines),
         "s", 8);
  int64_t routes = 0;
  Report(
      "closest of 100 facilities for 1,000 incidents, with shapes",
      Solve(*network, CLSID_RZClosestFacilitySolver, {{L"Incidents", 1000}, {L"Facilities", 100}}, L"CFRoutes", routes),
      "s", 3);
  // Solve filled in lines above. Both shortfalls are reported as figures and leave the exit code
  // at 0.
  Report("pairs without a line", static_cast<double>(1'000'000 - lines), "pairs", 10'000);
  Report("incidents without a route", static_cast<double>(1000 - routes), "incidents", 10);
  return 0;
}

}  // namespace
}  // namespace kovu::bench

int main() { return kovu::bench::Run(); }
