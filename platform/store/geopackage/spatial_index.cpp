/*
 * Keeps a table's R*Tree by packing many boxes at once into SQLite's shadow tables, rather than
 * inserting each through the virtual table. Boxes gather in a waiting list, and a flush chooses
 * between plain inserts, packing into an empty tree, packing all rows again, and packing the new
 * ones into leaves beside the old. Packing writes nodes and parents top down, then the table that
 * leads from a row to its leaf, and the tree is whole only once all of these agree. A search
 * flushes first, as the tables know nothing of waiting boxes.
 */
#include "platform/store/geopackage/spatial_index.h"

#include <fmt/format.h>

#include <algorithm>
#include <bit>
#include <iterator>
#include <optional>
#include <ranges>
#include <string>
#include <tuple>
#include <utility>

#include "platform/framework/text.h"
#include "platform/store/errors.h"

namespace kovu::geopackage {
namespace {

using sqlite::QuoteName;

/// Rows written to a shadow table by one statement.
constexpr size_t kRowsPerStatement = 128;

// A node of SQLite's R*Tree, big-endian: the tree's depth (in the root only) and the count in 16 bits each, then for
// each entry an ID of 64 bits and four floats. The root is node 1.
constexpr size_t kNodeHeaderSize = 4;
constexpr size_t kEntrySize = 24;

// The suffix is joined to the index's name before quoting. The body follows "AFTER", and Create
// fills in its placeholders.
struct Trigger {
  std::wstring_view suffix;
  std::string_view body;
};

// The four update triggers split the cases by whether the ID changed and whether the new shape has
// an extent, so that one at most acts on a given row. {put} and {drop} carry no semicolon of their
// own, and {drop} ends in its WHERE condition, which lets _update4 widen it with OR to the new ID
// as well.
constexpr Trigger kTriggers[] = {
    {L"_insert", "INSERT ON {t} WHEN {filled} BEGIN {put}; END"},
    {L"_update1", "UPDATE OF {c} ON {t} WHEN OLD.{i} = NEW.{i} AND {filled} BEGIN {put}; END"},
    {L"_update2", "UPDATE OF {c} ON {t} WHEN OLD.{i} = NEW.{i} AND NOT {filled} BEGIN {drop}; END"},
    {L"_update3", "UPDATE ON {t} WHEN OLD.{i} != NEW.{i} AND {filled} BEGIN {drop}; {put}; END"},
    {L"_update4", "UPDATE ON {t} WHEN OLD.{i} != NEW.{i} AND NOT {filled} BEGIN {drop} OR id = NEW.{i}; END"},
    {L"_delete", "DELETE ON {t} WHEN OLD.{c} NOT NULL BEGIN {drop}; END"},
};

// Writes the highest byte first, so 0x1234 becomes 0x12, 0x34, and returns the place after the
// last byte, from which the next value goes on.
template <class Unsigned>
char* PutBigEndian(char* out, Unsigned value) {
  for (size_t byte = sizeof(Unsigned); byte-- > 0;) *out++ = static_cast<char>(value >> (8 * byte));
  return out;
}

template <class Unsigned>
Unsigned GetBigEndian(const char* in) {
  Unsigned value = 0;
  // Through unsigned char, since a plain char may be signed: a byte of 0xFF would otherwise widen
  // to -1 and set all the higher bits.
  for (size_t byte = 0; byte < sizeof(Unsigned); ++byte) value = (value << 8) | static_cast<unsigned char>(in[byte]);
  return value;
}

// A node as read back. In a leaf the ID of an entry is a row's, in a node above the leaves it is
// the number of the child node.
struct StoredNode {
  /// Known in the root only.
  size_t depth = 0;
  std::vector<Box> entries;
};

// Reads one node through a statement that the caller keeps for many. A node that is not there
// gives no bytes and so counts as damaged, as does one too short for the count it states: 51
// entries need 4 + 24 * 51 = 1228 bytes.
StoredNode ReadNode(sqlite::Statement& read, const std::wstring& index, int64_t number) {
  read.With(number);
  const std::string_view bytes = read.Step() ? read.Bytes(0) : std::string_view();
  const size_t count = bytes.size() < kNodeHeaderSize ? 0 : GetBigEndian<uint16_t>(bytes.data() + 2);
  if (bytes.size() < kNodeHeaderSize || bytes.size() < kNodeHeaderSize + kEntrySize * count) {
    throw HrException(store_error::kStorage, Format(L"Node {} of the spatial index \"{}\" is damaged.", number, index));
  }
  StoredNode node{GetBigEndian<uint16_t>(bytes.data()), std::vector<Box>(count)};
  const char* in = bytes.data() + kNodeHeaderSize;
  for (Box& box : node.entries) {
    box.id = static_cast<int64_t>(GetBigEndian<uint64_t>(in));
    in += 8;
    for (float* edge : {&box.xmin, &box.xmax, &box.ymin, &box.ymax}) {
      *edge = std::bit_cast<float>(GetBigEndian<uint32_t>(in));
      in += 4;
    }
  }
  // The bytes belong to the statement's current row, so they are let go only after all entries are
  // copied. The reset also makes the statement ready for the next number.
  read.Reset();
  return node;
}

// How many entries fit a node: 1228 bytes give (1228 - 4) / 24 = 51. The lower bound of three
// entries' size leaves (72 - 4) / 24 = 2, because with one entry to a node no level would be
// smaller than the one below it.
size_t CapacityOf(size_t node_size) { return (std::max(node_size, 3 * kEntrySize) - kNodeHeaderSize) / kEntrySize; }

// Lays out a node as ReadNode reads it, with zeros after the last entry. `id_base` is added to
// each ID, which turns a child's place in its level into its node number; it is 0 where the IDs
// are already final.
std::string NodeBytes(std::span<const Box> entries, int64_t id_base, size_t depth, size_t node_size) {
  // Room for all entries even where they exceed the node's size, so that the writes below stay
  // inside the buffer.
  std::string bytes(std::max(node_size, kNodeHeaderSize + kEntrySize * entries.size()), '\0');
  char* out = PutBigEndian(bytes.data(), static_cast<uint16_t>(depth));
  out = PutBigEndian(out, static_cast<uint16_t>(entries.size()));
  for (const Box& box : entries) {
    out = PutBigEndian(out, static_cast<uint64_t>(id_base + box.id));
    for (const float edge : {box.xmin, box.xmax, box.ymin, box.ymax})
      out = PutBigEndian(out, std::bit_cast<uint32_t>(edge));
  }
  bytes.resize(node_size);
  return bytes;
}

/// Puts rows into a shadow table of the index, many to a statement, which spreads the statement's own cost thin. A row
/// is a tuple of its values; a text is bound as a blob. What is put may wait until Finish.
template <class... Values>
class GroupWriter {
 public:
  using Row = std::tuple<Values...>;

  /// The statement up to its values.
  GroupWriter(sqlite::Connection& db, std::string insert) : db_(db), insert_(std::move(insert)) {
    waiting_.reserve(kRowsPerStatement);
  }

  void Put(Row row) {
    waiting_.push_back(std::move(row));
    if (waiting_.size() < kRowsPerStatement) return;
    // Prepared at the first full group and then kept, so that a writer of few rows never pays for
    // a statement of 128.
    if (!group_) group_.emplace(db_, Statement(kRowsPerStatement));
    Write(*group_);
  }

  // Must be called after the last Put, as destroying the writer writes nothing. It may also be
  // called in between, to have the rows so far in the table before another writer goes on; with
  // none waiting it does nothing.
  void Finish() {
    if (waiting_.empty()) return;
    sqlite::Statement rest(db_, Statement(waiting_.size()));
    Write(rest);
  }

 private:
  // Two values and three rows give "(?, ?), (?, ?), (?, ?)" after the insert's own text.
  std::string Statement(size_t rows) const {
    std::string row = "(?";
    for (size_t value = 1; value < sizeof...(Values); ++value) row += ", ?";
    row += ")";
    std::string sql = insert_ + row;
    for (size_t more = 1; more < rows; ++more) sql += ", " + row;
    return sql;
  }

  // Texts stay where they are until the statement has run.
  static void Bind(sqlite::Statement& statement, int parameter, const std::string& bytes) {
    statement.BindInPlace(parameter, bytes, false);
  }
  static void Bind(sqlite::Statement& statement, int parameter, int64_t value) { statement.Bind(parameter, value); }

  void Write(sqlite::Statement& statement) {
    // Parameters count from 1 and run on through the rows: with two values to a row, the second
    // row takes 3 and 4.
    int parameter = 0;
    for (const Row& row : waiting_) {
      std::apply([&](const auto&... values) { (Bind(statement, ++parameter, values), ...); }, row);
    }
    statement.Run();
    // Only after the run, since the bound blobs still point into these rows.
    waiting_.clear();
  }

  sqlite::Connection& db_;
  std::string insert_;
  std::optional<sqlite::Statement> group_;
  std::vector<Row> waiting_;
};

/// Sorts the pairs by row ID. The rows of a table filled in one go are numbered one after another, and then each pair
/// goes straight to its place.
void SortByRow(std::vector<std::pair<int64_t, int64_t>>& leaf_of_row) {
  if (leaf_of_row.empty()) return;
  const auto [lowest, highest] = std::ranges::minmax(leaf_of_row | std::views::keys);
  // Rows 7, 5, 6 span 7 - 5 + 1 = 3 places for 3 pairs and go to places 2, 0 and 1. Rows 5, 5, 7
  // pass this test too, but the second 5 finds its place taken, and the list, untouched so far, is
  // sorted instead.
  if (static_cast<uint64_t>(highest - lowest) + 1 == leaf_of_row.size()) {
    // Node numbers begin at 1, so 0 can mark a place as free.
    constexpr int64_t kNoLeaf = 0;
    std::vector<std::pair<int64_t, int64_t>> placed(leaf_of_row.size(), {0, kNoLeaf});
    const bool each_once = std::ranges::all_of(leaf_of_row, [&](const std::pair<int64_t, int64_t>& entry) {
      auto& place = placed[static_cast<size_t>(entry.first - lowest)];
      if (place.second != kNoLeaf) return false;
      place = entry;
      return true;
    });
    if (each_once) {
      leaf_of_row = std::move(placed);
      return;
    }
  }
  std::ranges::sort(leaf_of_row);
}

}  // namespace

std::wstring SpatialIndex::NameFor(std::wstring_view table, std::wstring_view shape_column) {
  return L"rtree_" + std::wstring(table) + L"_" + std::wstring(shape_column);
}

void SpatialIndex::Create(sqlite::Connection& db, std::wstring_view table, std::wstring_view id_column,
                          std::wstring_view shape_column) {
  using namespace fmt::literals;
  const std::wstring name = NameFor(table, shape_column);
  const std::string index = QuoteName(name);
  const std::string id = QuoteName(id_column);
  const std::string shape = QuoteName(shape_column);
  // For a null shape this is false rather than null, so that its negation in the triggers holds.
  const std::string filled = fmt::format("(NEW.{0} NOT NULL AND NOT ST_IsEmpty(NEW.{0}))", shape);
  const std::string drop = fmt::format("DELETE FROM {} WHERE id = OLD.{}", index, id);
  const std::string put = fmt::format(
      "INSERT OR REPLACE INTO {0} VALUES (NEW.{1}, ST_MinX(NEW.{2}), ST_MaxX(NEW.{2}), ST_MinY(NEW.{2}), "
      "ST_MaxY(NEW.{2}))",
      index, id, shape);

  // This also makes the shadow tables _node, _rowid and _parent, to which packing writes directly.
  db.RunScript("CREATE VIRTUAL TABLE " + index + " USING rtree(id, minx, maxx, miny, maxy)");
  for (const Trigger& trigger : kTriggers) {
    db.RunScript("CREATE TRIGGER " + QuoteName(name + std::wstring(trigger.suffix)) + " AFTER " +
                 fmt::format(fmt::runtime(trigger.body), "t"_a = QuoteName(table), "i"_a = id, "c"_a = shape,
                             "filled"_a = filled, "put"_a = put, "drop"_a = drop));
  }
  db.Run(
      "INSERT INTO gpkg_extensions VALUES (?, ?, 'gpkg_rtree_index', "
      "'http://www.geopackage.org/spec120/#extension_rtree', 'write-only')",
      table, shape_column);
}

// A row without an extent gets no entry. The highest waiting ID is kept beside the list so that
// Remove can tell without a search that a row is not waiting.
void SpatialIndex::Add(int64_t id, const Envelope& envelope) {
  if (envelope.IsEmpty()) return;
  waiting_.push_back(Box::Around(id, envelope));
  highest_waiting_id_ = std::max(highest_waiting_id_, id);
  if (waiting_.size() >= limits_.max_waiting_rows) Flush();
}

// A box still waiting would come back at the next flush, so it must reach the tree before it can
// be deleted. With IDs 1 to 10 waiting, removing 11 flushes nothing, while removing 4 does.
void SpatialIndex::Remove(int64_t id) {
  // Rows that get their first shape one after another, in the order of their IDs, need not end the wait.
  if (id <= highest_waiting_id_) Flush();
  db_.Run("DELETE FROM " + Table() + " WHERE id = ?", id);
}

void SpatialIndex::Clear() {
  // Read before the nodes go, since the size is known only from the root. The new root has the
  // same length, and its zeros read as depth 0 and no entries: an empty leaf.
  const int64_t node_size = db_.QueryInt("SELECT length(data) FROM " + Table(L"_node") + " WHERE nodeno = 1");
  for (const auto* suffix : {L"_rowid", L"_parent", L"_node"}) db_.Run("DELETE FROM " + Table(suffix));
  db_.Run("INSERT INTO " + Table(L"_node") + " VALUES (1, zeroblob(?))", node_size);
  waiting_.clear();
}

void SpatialIndex::Flush() {
  if (waiting_.empty()) return;
  // The list is emptied first, so the ways of packing below work on rows of their own and find
  // nothing waiting.
  std::vector<Box> rows = std::exchange(waiting_, {});
  highest_waiting_id_ = std::numeric_limits<int64_t>::min();
  if (rows.size() >= limits_.min_rows_to_pack) {
    // With the default limits, 1000 waiting rows allow 25000 stored ones, and the count stops at
    // 25001, which is enough to tell that there are more. One million rows waiting for a tree of
    // 20 million pass this test, but 21 million are too many to pack again, so they are packed
    // beside.
    const size_t most_stored = limits_.most_stored_per_waiting_to_pack * rows.size();
    // Counted no further than needed, which keeps a flush into a large tree from reading all of it.
    const auto stored =
        static_cast<size_t>(db_.QueryInt("SELECT count(*) FROM (SELECT 1 FROM " + Table(L"_rowid") + " LIMIT ?)",
                                         static_cast<int64_t>(most_stored) + 1));
    if (stored == 0) return Pack(std::move(rows));
    if (stored <= most_stored) {
      if (stored + rows.size() <= limits_.most_rows_to_pack_again) return Repack(std::move(rows), stored);
      return PackBeside(std::move(rows));
    }
  }
  sqlite::Statement insert(db_, "INSERT OR REPLACE INTO " + Table() + " VALUES (?, ?, ?, ?, ?)");
  for (const Box& box : rows) insert.With(box.id, box.xmin, box.xmax, box.ymin, box.ymax).Run();
}

size_t SpatialIndex::NodeSize() {
  return static_cast<size_t>(db_.QueryInt("SELECT length(data) FROM " + Table(L"_node") + " WHERE nodeno = 1"));
}

// The leaves hold each box as the floats it was given, which the table reads back as they are.
void SpatialIndex::Repack(std::vector<Box> rows, size_t stored) {
  // A new box of a row replaces the one stored, as an insert would.
  const int64_t highest_stored = db_.QueryInt("SELECT max(rowid) FROM " + Table(L"_rowid"));
  // Only IDs up to the highest stored one can replace anything, so a load of new rows above it
  // leaves this list empty and the searches below cheap.
  std::vector<int64_t> replaced;
  for (const Box& box : rows) {
    if (box.id <= highest_stored) replaced.push_back(box.id);
  }
  std::ranges::sort(replaced);

  rows.reserve(rows.size() + stored);
  sqlite::Statement entries(db_, "SELECT id, minx, maxx, miny, maxy FROM " + Table());
  // Read to its end, where Step resets the statement, so that no read is open on the tables when
  // Clear empties them.
  while (entries.Step()) {
    const int64_t id = entries.Int(0);
    if (std::ranges::binary_search(replaced, id)) continue;
    rows.push_back({id, static_cast<float>(entries.Double(1)), static_cast<float>(entries.Double(2)),
                    static_cast<float>(entries.Double(3)), static_cast<float>(entries.Double(4))});
  }
  Clear();
  Pack(std::move(rows));
}

// The tree must be empty, with its root in place: the node size is taken from the root, which is
// then overwritten.
void SpatialIndex::Pack(std::vector<Box> rows) {
  const size_t node_size = NodeSize();
  std::vector<std::pair<int64_t, int64_t>> leaf_of_row;
  leaf_of_row.reserve(rows.size());
  // The root is node 1, the levels below it follow.
  WriteTree(BoxTree(std::move(rows), CapacityOf(node_size)), 2, true, node_size, leaf_of_row);
  SortByRow(leaf_of_row);
  WriteLeavesOfRows(leaf_of_row);
}

void SpatialIndex::PackBeside(std::vector<Box> rows) {
  const int64_t highest_stored = db_.QueryInt("SELECT max(rowid) FROM " + Table(L"_rowid"));
  // Goes through the virtual table, which may rearrange nodes as it deletes. It therefore comes
  // before any node is read below.
  sqlite::Statement replace(db_, "DELETE FROM " + Table() + " WHERE id = ?");
  for (const Box& box : rows) {
    if (box.id <= highest_stored) replace.With(box.id).Run();
  }

  const size_t node_size = NodeSize();
  sqlite::Statement read(db_, "SELECT data FROM " + Table(L"_node") + " WHERE nodeno = ?");
  StoredNode root = ReadNode(read, name_, 1);
  // The root is the only leaf: a small tree.
  if (root.depth == 0) return Repack(std::move(rows), root.entries.size());
  std::vector<int64_t> old_upper_nodes;
  std::vector<Box> leaves = std::move(root.entries);
  // Goes down one level each time until `leaves` holds the entries that point to leaves. At depth
  // 1 the root's entries do so already; at depth 3 two rounds pass, and both levels between root
  // and leaves are noted for deletion.
  for (size_t depth = root.depth; depth > 1; --depth) {
    std::vector<Box> below;
    for (const Box& node : leaves) {
      old_upper_nodes.push_back(node.id);
      std::ranges::move(ReadNode(read, name_, node.id).entries, std::back_inserter(below));
    }
    leaves = std::move(below);
  }

  // New leaves are numbered above all nodes there are, old upper ones included, so that no number
  // is used twice.
  int64_t number = db_.QueryInt("SELECT max(nodeno) FROM " + Table(L"_node"));
  std::vector<std::pair<int64_t, int64_t>> leaf_of_row;
  leaf_of_row.reserve(rows.size());
  {
    const BoxTree packed(std::move(rows), CapacityOf(node_size));
    GroupWriter<int64_t, std::string> nodes(db_, "INSERT INTO " + Table(L"_node") + " (nodeno, data) VALUES ");
    for (size_t node = 0; node < packed.NodeCount(0); ++node) {
      const auto entries = packed.Node(0, node);
      nodes.Put({++number, NodeBytes(entries, 0, 0, node_size)});
      for (const Box& box : entries) leaf_of_row.emplace_back(box.id, number);
      leaves.push_back(packed.Bounds(0, node));
      // From here on the box stands for the leaf, as an entry of the level above, and no longer
      // for a row.
      leaves.back().id = number;
    }
    nodes.Finish();
  }

  // Old leaves get new parents too, so all are dropped, and WriteTree writes one for each leaf and
  // each new upper node. The root is not among the nodes dropped: it is replaced under its number
  // 1.
  db_.Run("DELETE FROM " + Table(L"_parent"));
  sqlite::Statement drop(db_, "DELETE FROM " + Table(L"_node") + " WHERE nodeno = ?");
  for (const int64_t node : old_upper_nodes) drop.With(node).Run();
  std::vector<std::pair<int64_t, int64_t>> no_rows;
  WriteTree(BoxTree(std::move(leaves), CapacityOf(node_size)), number + 1, false, node_size, no_rows);
  SortByRow(leaf_of_row);
  WriteLeavesOfRows(leaf_of_row, highest_stored);
}

// The numbers of a level follow those of the level above, so a child's number is known before the
// child is written. With `first` 2 and levels of 1, 3 and 100 nodes, the root is 1, the middle
// level 2 to 4 and the lowest 5 to 104.
void SpatialIndex::WriteTree(const BoxTree& tree, int64_t first, bool over_rows, size_t node_size,
                             std::vector<std::pair<int64_t, int64_t>>& leaf_of_row) {
  GroupWriter<int64_t, std::string> nodes(db_, "INSERT OR REPLACE INTO " + Table(L"_node") + " (nodeno, data) VALUES ");
  GroupWriter<int64_t, int64_t> parents(db_, "INSERT INTO " + Table(L"_parent") + " (nodeno, parentnode) VALUES ");
  int64_t level_first = 1;
  int64_t below_first = first;
  for (size_t level = tree.LevelCount(); level-- > 0;) {
    // Above the lowest level an entry's ID is the child's place in its level, to which that
    // level's first number is added. In the lowest level the IDs are those of rows or of written
    // leaves already.
    const int64_t child_base = level == 0 ? 0 : below_first;
    for (size_t node = 0; node < tree.NodeCount(level); ++node) {
      const int64_t number = level_first + static_cast<int64_t>(node);
      const auto entries = tree.Node(level, node);
      // Over leaves already written, the tree's lowest level stands one above them, hence the 1
      // added: two levels give depth 1 over rows and 2 over leaves.
      const size_t depth = number == 1 ? level + (over_rows ? 0 : 1) : 0;
      nodes.Put({number, NodeBytes(entries, child_base, depth, node_size)});
      for (const Box& box : entries) {
        if (level == 0 && over_rows) {
          leaf_of_row.emplace_back(box.id, number);
        } else {
          parents.Put({child_base + box.id, number});
        }
      }
    }
    if (level > 0) {
      level_first = below_first;
      below_first += static_cast<int64_t>(tree.NodeCount(level - 1));
    }
  }
  nodes.Finish();
  parents.Finish();
}

// SQLite gives a row without an ID one past the highest, straight at the end of the table, while a row with its own ID
// must first be looked for. Sorted, each row that follows the one before it, above those stored, goes in without.
void SpatialIndex::WriteLeavesOfRows(std::span<const std::pair<int64_t, int64_t>> leaf_of_row, int64_t highest_stored) {
  GroupWriter<int64_t, int64_t> with_ids(db_, "INSERT INTO " + Table(L"_rowid") + " (rowid, nodeno) VALUES ");
  GroupWriter<int64_t> next_ids(db_, "INSERT INTO " + Table(L"_rowid") + " (nodeno) VALUES ");
  // The row before must be the highest in the table for SQLite to give this one the right ID, so
  // it must be no lower than any stored row and directly precede this one.
  const auto follows = [&](size_t entry) {
    return entry > 0 && leaf_of_row[entry - 1].first >= highest_stored &&
           leaf_of_row[entry].first == leaf_of_row[entry - 1].first + 1;
  };
  for (size_t entry = 0; entry < leaf_of_row.size(); ++entry) {
    const auto [row, leaf] = leaf_of_row[entry];
    if (follows(entry)) {
      next_ids.Put({leaf});
      continue;
    }
    // Each writer is emptied before the other goes on, or SQLite would count on from the wrong
    // row. Of rows 5, 6, 7, 10, 11, row 5 is written with its ID, 6 and 7 without, then 10 with
    // and 11 without.
    next_ids.Finish();
    with_ids.Put({row, leaf});
    if (entry + 1 < leaf_of_row.size() && follows(entry + 1)) with_ids.Finish();
  }
  // At most one of the two still holds rows here, so their order does not matter.
  next_ids.Finish();
  with_ids.Finish();
}

std::vector<int64_t> SpatialIndex::Search(const Envelope& envelope) {
  // Waiting rows are not in the table yet and would be missed.
  Flush();
  sqlite::Statement found =
      db_.Query("SELECT id FROM " + Table() + " WHERE maxx >= ? AND minx <= ? AND maxy >= ? AND miny <= ?",
                envelope.xmin, envelope.xmax, envelope.ymin, envelope.ymax);
  std::vector<int64_t> ids;
  while (found.Step()) ids.push_back(found.Int(0));
  return ids;
}

}  // namespace kovu::geopackage
