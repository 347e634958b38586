#pragma once

// Giving the rows of a class of routes their lines. Measures that do not fit the class are dropped with a warning.

namespace kovu {

class SolveSession;
class Table;
class TrackCancel;
struct IRZDissolvePathAgent;

/// From the context's traversal result, whose "RouteID" is a row's object ID. Warns when an edge has no shape.
void WriteTrueShapes(SolveSession& session, Table& routes, bool with_measures, bool forward = true);
/// Answers false in place of that warning, and heeds `cancel`, which may be null, as it reads the edges' shapes and
/// makes each line.
bool TryWriteTrueShapes(SolveSession& session, Table& routes, bool with_measures, TrackCancel* cancel,
                        bool forward = true);

/// From an agent that has made one line for each row.
void WriteStraightLines(SolveSession& session, Table& routes, IRZDissolvePathAgent& lines);

}  // namespace kovu
