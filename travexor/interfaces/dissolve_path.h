#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com/ref.h"
#include "platform/com/variant.h"

namespace kovu {

class Geometry;
class Table;
class TrackCancel;
struct IRZContext;

/// Which features the rows of a routes class join.
struct PairLinesRequest {
  /// Null for the context's class of the name `routes_class`.
  Table* routes = nullptr;
  std::wstring_view routes_class;
  std::wstring_view origin_class;
  std::wstring_view destination_class;
  /// The fields of the routes class that hold the object IDs of the two ends.
  std::wstring_view origin_id_field;
  std::wstring_view destination_id_field;
};

/// Makes the lines of routes. An agent serves one pass: it makes straight lines once, or dissolves once.
struct IRZDissolvePathAgent : virtual IUnknown {
  static constexpr Iid<IRZDissolvePathAgent> kIid{"{308F1C41-D0DB-4DAA-BC77-4DB61770CFAA}"};

  /// One line for each row of "Routes", in row order, through those stops of its route that were used. The flag is only
  /// ever set to true.
  virtual HRESULT CreateSequenceLines(IRZContext* context, std::wstring_view stop_class,
                                      std::wstring_view sequence_field, bool* empty_stop_geometry) = 0;
  /// One line for each row of the routes class, in row order; it is empty where an end has no shape. The flags are only
  /// ever set to true.
  virtual HRESULT CreatePairLines(IRZContext* context, const PairLinesRequest& request, bool* origin_missing,
                                  bool* destination_missing) = 0;
  virtual HRESULT get_Count(int32_t* count) = 0;
  /// A straight line. It is known by its position; the key is empty.
  virtual HRESULT QueryItem(int32_t index, Variant* key, Ref<Geometry>* line) = 0;

  /// Gives the traversed elements their shapes and prepares to read the edges, from the first row or from the last.
  virtual HRESULT BeginDissolve(IRZContext* context, std::wstring_view key_field, bool with_measures, bool forward,
                                TrackCancel* cancel) = 0;
  /// The next run of edges with one key, as a line with a part for each leg. S_FALSE with an empty line when one of the
  /// edges has no shape, and with an empty key and null after the last route.
  virtual HRESULT NextDissolvedPath(TrackCancel* cancel, Variant* key, Ref<Geometry>* line) = 0;
};

}  // namespace kovu
