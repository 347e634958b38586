#pragma once

#include "platform/framework/xml_serialize.h"
#include "platform/store/memory/plain_workspace.h"

namespace kovu {

/// Rows detached from any workspace, which travel whole in streams and XML: the answers and inputs that a service
/// exchanges with its clients. Its XML type is "RecordSet": the name, the fields and one "Record" of values for each
/// row, its ID and shape among them, in ID order.
class RecordSet final : public ZFClone<Object, IXMLSerialize>, public InMemoryClassBase {
 public:
  static constexpr ClassInfo kClass{Guid("{4510A65B-ACD1-4046-B8B0-10F9D0DA673F}"), L"RecordSet"};

  RecordSet() = default;
  explicit RecordSet(const TableDefinition& definition) { Create(MakeTableSchema(definition)); }

  void Save(ObjectStream& stream) const override { SaveTable(stream); }
  void Load(ObjectStream& stream) override { LoadTable(stream); }
  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
};

}  // namespace kovu
