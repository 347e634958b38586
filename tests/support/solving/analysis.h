#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gmock/gmock.h>

#include "platform/framework/gp_messages.h"
#include "platform/framework/track_cancel.h"
#include "tests/support/basics/failures.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/class_ids/solvers.h"
#include "travexor/interfaces/context.h"
#include "travexor/interfaces/solver_kinds.h"

namespace kovu::test {

enum class SolvePath { kEngine, kClassic };

inline constexpr SolvePath kBothPaths[] = {SolvePath::kEngine, SolvePath::kClassic};

inline std::ostream& operator<<(std::ostream& out, SolvePath path) {
  return out << (path == SolvePath::kEngine ? "Engine" : "Classic");
}

inline double Date(int month, int day, int hour, int minute = 0) {
  return OleDate::FromCivil({2026, month, day, hour, minute})->days;
}
inline OleDate Clock(int hour, int minute = 0) { return {(hour * 60 + minute) / 1440.0}; }

/// Matches values that are each within `tolerance` of the one expected in the same place.
testing::Matcher<const std::vector<double>&> AreNear(std::vector<double> expected, double tolerance = 1e-6);

/// A solver with a context on a network, by the network's default travel mode:
///
///     Analysis route(town.network(), Create<IRZSolver>(CLSID_RZRouteSolver), SolvePath::kClassic);
///     route.Add(L"Stops", town.Point("AB", 0.25));
///     route.Add(L"Stops", town.Point('E'), {{L"CurbApproach", 1}});
///     route.Add(L"Barriers", town.Point("BC"), {{L"BarrierType", 2}, {L"Attr_Minutes", 5.0}});
///     ASSERT_OK(route.Solve());
///     EXPECT_EQ(route.Column<double>(L"Routes", L"Total_Minutes"), std::vector{7.75});
class Analysis {
 public:
  using Values = std::initializer_list<Table::NamedValue>;

  Analysis(NetworkDataset* network, Ref<IRZSolver> solver, SolvePath path = SolvePath::kEngine);
  /// With its classes in a workspace of their own rather than in memory.
  Analysis(NetworkDataset* network, Ref<IRZSolver> solver, Workspace& workspace);

  IRZSolver& solver() const { return *solver_; }
  /// The solver as any of its interfaces, or as its class.
  template <class T = IRZSolverDefinition>
  Ref<T> settings() const {
    return Require<T>(solver_);
  }
  IRZContext& context() const { return *context_; }
  Ref<Table> table(std::wstring_view class_name) const;

  void UseTravelMode(std::wstring_view name);
  void Accumulate(std::vector<std::wstring> attributes);
  void Override(std::wstring_view name, Variant value);
  void UsePath(SolvePath path) { Override(L"UseRuntime", path == SolvePath::kEngine); }

  /// Adds a point at the nearest place on the network, whether that can be travelled or not; a line or polygon is
  /// located by the next solve. Answers the row's ID.
  int32_t Add(std::wstring_view class_name, const Geometry* shape, Values values = {});
  int32_t AddUnlocated(std::wstring_view class_name, const Geometry* shape, Values values = {});
  /// Exactly there, as a junction or on an edge, and with the curb approach that its directions ask for.
  int32_t AddPlace(std::wstring_view class_name, const TestNetwork& town, const MapPlace& place, Values values = {});
  void Edit(std::wstring_view class_name, int32_t id, Values values);
  /// Solves then take the rows as they are.
  void KeepLocations();

  /// What follows tells of the latest solve.
  HRESULT Solve(TrackCancel* cancel = nullptr);
  /// Solves again and again, cancelling one poll later each time, until a solve comes through. Calls `check` after each
  /// that was aborted, and answers their number; any other failure is thrown.
  int CancelAtEachPoll(const std::function<void()>& check);
  /// The rows of each class named, as RowTexts gives them, then the context's result: none, or whether it is valid and
  /// the row count of each of its traversed sources.
  using ClassStates = std::vector<std::vector<std::wstring>>;
  ClassStates StatesOf(const std::vector<std::wstring>& class_names) const;
  /// Cancels at each poll as CancelAtEachPoll does, and expects the classes named and the result to hold after each
  /// abort one of these, all the same one: what they held before the sweep (the result may be marked not valid, as any
  /// failed solve leaves it), the whole answer of the solve that came through, or `cleared` where one is given (what a
  /// solve leaves once it has emptied the earlier answer). No class is half written, and none written beside one left
  /// as it was. Answers how many aborts left each.
  struct CancelledStates {
    int before = 0;
    int cleared = 0;
    int whole = 0;
  };
  CancelledStates ExpectEachCancelBeforeOrWhole(const std::vector<std::wstring>& class_names,
                                                const ClassStates* cleared = nullptr);
  /// Sweeps the cancels of a solve as ExpectEachCancelBeforeOrWhole does, and then, once `give_less` has changed a
  /// setting so that the answer is less, those of the next solve, whose aborts may also leave what a solve leaves once
  /// it has emptied the earlier answer: the classes as they were before the first solve. The first answer differs from
  /// them; more than `at_least` aborts of the first sweep left what was before, and more of the second the emptied
  /// classes. Answers the classes before the first solve and its answer.
  struct TwoAnswers {
    ClassStates none;
    ClassStates answer;
  };
  TwoAnswers ExpectEachCancelOfTwoAnswers(const std::vector<std::wstring>& class_names,
                                          const std::function<void()>& give_less, int at_least);
  /// Solves with a cancel that the user gives as the solve's progressor first shows a state for which `given` answers
  /// true: from then on every poll is told to stop. `given` is told of each change of the progressor, one at a time, on
  /// the thread that made it. Answers the solve's outcome, and whether the cancel was given.
  struct GivenCancel {
    HRESULT outcome = S_OK;
    bool given = false;
  };
  GivenCancel SolveCancelledWhen(std::function<bool(const StepProgressor::State&)> given);
  /// Solves with a cancel given as SolveCancelledWhen gives it, and expects it to come too late to be heeded: it is
  /// given, the solve succeeds and the classes named hold `answer`.
  void ExpectACancelTooLateToHeed(const std::vector<std::wstring>& class_names, const ClassStates& answer,
                                  std::function<bool(const StepProgressor::State&)> given);
  /// Every row of the class as the text of its values; a shape as its part and vertex counts.
  std::vector<std::wstring> RowTexts(std::wstring_view class_name) const;
  bool partial() const { return partial_; }
  const Messages& messages() const { return *messages_; }
  /// How many messages hold the text.
  int CountMessages(std::wstring_view text) const;
  /// A count of the latest solve's metrics, such as "NetworkHierarchySearches", or -1 where none was reported; the
  /// solve reports them after Override(L"ReturnPerformanceMetrics", 1).
  int64_t Metric(std::wstring_view key) const;
  /// A time of the latest solve's metrics, such as "GraphSearchTimeInSeconds", or -1 where none was reported.
  double MetricSeconds(std::wstring_view key) const;

  std::vector<Ref<Row>> Rows(std::wstring_view class_name) const;
  /// A field of all rows, as int32_t, double or std::wstring. Null reads as -1, or as the empty text.
  template <class T>
  std::vector<T> Column(std::wstring_view class_name, std::wstring_view field) const {
    std::vector<T> column;
    for (const Ref<Row>& row : Rows(class_name)) {
      const int index = row->GetFields().IndexOf(field);
      if constexpr (std::is_arithmetic_v<T>) {
        column.push_back(static_cast<T>(row->Double(index, -1)));
      } else {
        column.push_back(row->Text(index));
      }
    }
    return column;
  }

 private:
  std::vector<std::wstring> ResultTexts() const;
  /// The text after a metric's key, up to the end of its message.
  std::optional<std::wstring> MetricText(std::wstring_view key) const;

  Ref<NetworkDataset> network_;
  Ref<IRZSolver> solver_;
  Ref<IRZContext> context_;
  Ref<Messages> messages_ = Make<Messages>();
  bool partial_ = false;
};

}  // namespace kovu::test
