#include "tests/fuzz/targets/traversal.h"

#include <map>
#include <string_view>

#include "platform/network/network_types.h"
#include "platform/store/cursor.h"
#include "tests/fuzz/targets/packed.h"
#include "tests/support/directions/described_routes.h"
#include "tests/support/streets/streets.h"
#include "travexor/interfaces/result.h"

namespace kovu::fuzz {
namespace {

using test::DescribedRoutes;

const test::TestNetwork& Town() {
  static const test::TestNetwork town = test::Streets(R"(
      A---B---C
          |   |
          D---E)")
                                            .Name("ABC", L"High Street")
                                            .Name("BD", L"Mill Lane")
                                            .Build();
  return town;
}

Ref<Table> TraversalClass(const DescribedRoutes& routes, ElementType type) {
  const auto result = Require<IRZTraversalResultQuery>(Get(routes.context(), &IRZContext::get_Result));
  return Get(result, &IRZTraversalResultQuery::get_ElementClass, type);
}

/// The fields of a traversal row that the input sets: all of its numbers. The ID and the shape are not among them.
std::vector<int> NumberFields(const Fields& fields) {
  std::vector<int> numbers;
  for (int field = 0; field < fields.Count(); ++field) {
    switch (fields[field].type) {
      case FieldType::kSmallInteger:
      case FieldType::kInteger:
      case FieldType::kBigInteger:
      case FieldType::kSingle:
      case FieldType::kDouble:
      case FieldType::kDate:
        numbers.push_back(field);
        break;
      default:
        break;
    }
  }
  return numbers;
}

bool IsInteger(FieldType type) {
  return type == FieldType::kSmallInteger || type == FieldType::kInteger || type == FieldType::kBigInteger;
}

/// Each table, junctions, edges and turns, as its count of rows in a byte and then its rows: each as its ID in four
/// bytes, a mask of the fields that are null in four, and the number of each field in eight, an integer or a double
/// as the field takes it.
std::string PackTraversal(const DescribedRoutes& routes) {
  std::string packed;
  for (const ElementType type : kElementTypes) {
    const Ref<Table> table = TraversalClass(routes, type);
    const std::vector<int> numbers = NumberFields(*table->GetFields());
    const Fields& fields = *table->GetFields();
    std::string rows;
    uint8_t count = 0;
    for (const Row& row : table->Search()) {
      ++count;
      Append(rows, static_cast<int32_t>(row.Id()));
      uint32_t nulls = 0;
      for (size_t i = 0; i < numbers.size() && i < 32; ++i) nulls |= row.IsNull(numbers[i]) ? 1u << i : 0;
      Append(rows, nulls);
      for (const int field : numbers) {
        if (IsInteger(fields[field].type)) {
          Append(rows, row.Int64(field));
        } else {
          Append(rows, row.Double(field));
        }
      }
    }
    Append(packed, count);
    packed += rows;
  }
  return packed;
}

/// The rows of a table as the solve wrote them, whose shapes the input's rows of the same IDs take.
using Shapes = std::map<int64_t, Ref<Geometry>>;

void PutRows(Table& table, const Shapes& shapes, std::string_view& input) {
  table.DeleteAllRows();
  const Fields& fields = *table.GetFields();
  const std::vector<int> numbers = NumberFields(fields);
  uint8_t count = 0;
  if (!Take(input, count)) return;
  for (uint8_t k = 0; k < count; ++k) {
    int32_t id = 0;
    uint32_t nulls = 0;
    if (!Take(input, id) || !Take(input, nulls)) return;
    const Ref<Row> row = table.CreateRowBuffer();
    for (size_t i = 0; i < numbers.size(); ++i) {
      const int field = numbers[i];
      Variant value;
      if (IsInteger(fields[field].type)) {
        int64_t number = 0;
        if (!Take(input, number)) return;
        value = number;
      } else {
        double number = 0;
        if (!Take(input, number)) return;
        value = number;
      }
      try {
        row->Set(field, i < 32 && (nulls >> i & 1) ? Variant::Null() : value);
      } catch (const HrException&) {
        // A number that the field cannot hold leaves its default, as a store would refuse to keep it.
      }
    }
    if (id < 0 || table.FindRow(id)) continue;
    if (const auto shape = shapes.find(id); shape != shapes.end()) row->SetShape(shape->second.get());
    row->SetId(id);
    table.InsertKeepingId(*row);
  }
}

/// A route solved once, whose traversal each input replaces.
struct SolvedRoute {
  DescribedRoutes routes{Town(), "AB", "CE"};
  std::map<ElementType, Shapes> shapes;

  SolvedRoute() {
    for (const ElementType type : kElementTypes) {
      for (const Row& row : TraversalClass(routes, type)->Search()) {
        if (row.IsFeature() && row.Shape()) shapes[type][row.Id()] = row.ShapeCopy();
      }
    }
  }
};

}  // namespace

std::vector<std::string> TraversalSeeds() {
  std::vector<std::string> seeds;
  for (const auto& [from, to] : {std::pair("AB", "CE"), std::pair("AB", "BC"), std::pair("BD", "DE")})
    seeds.push_back(PackTraversal(DescribedRoutes(Town(), from, to)));
  return seeds;
}

void ReadTraversal(const std::string& input) {
  static SolvedRoute solved;
  std::string_view rest = input;
  for (const ElementType type : kElementTypes) PutRows(*TraversalClass(solved.routes, type), solved.shapes[type], rest);
  solved.routes.messages->Clear();
  solved.routes.Texts();
}

}  // namespace kovu::fuzz
