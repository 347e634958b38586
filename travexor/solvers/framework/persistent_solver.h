#pragma once

#include "platform/framework/json_serialize.h"
#include "platform/framework/persist.h"
#include "platform/framework/xml_serialize.h"
#include "travexor/solvers/framework/definition/setting.h"
#include "travexor/solvers/framework/solver_properties.h"

namespace kovu {

/// The second layer of a solver: its stream, XML and JSON forms. A solver kind only lists its own settings.
class PersistentSolver : public Implements<SolverProperties, IPersistStream, IDocumentVersionSupport, IXMLSerialize,
                                           IJSONObjectSerialize, ISPXPersistStream> {
 public:
  void Save(ObjectStream& stream) const override;
  void Load(ObjectStream& stream) override;
  bool IsDirty() const override { return modified_; }
  void ClearDirty() override { modified_ = false; }
  bool IsSupportedAtVersion(DocumentVersion version) const override { return version >= 1; }

  void Serialize(XMLSerializeData& data) const override;
  void Deserialize(const XMLSerializeData& data) override;
  void SerializeJSON(Json& object, const PropertySet* options) const override;
  void DeserializeJSON(const Json& object, const PropertySet* options) override;

 protected:
  using Implements::Implements;

  /// What a stream is being written for or was written as.
  struct StreamVersions {
    int16_t solver;
    DocumentVersion document;
  };

  struct StreamLayout {
    /// In the property set inside the common part. Each is required unless it is Optional.
    Settings properties;
    /// After the common part, each from the version that it has been there Since. The way of following the clock is
    /// derived for every version but the current one.
    Settings fields;
  };

  /// The kind's own settings in XML and JSON, in order.
  virtual Settings DocumentSettings() = 0;
  virtual StreamLayout StreamSettings(StreamVersions versions) = 0;

  /// Settings between the common ones and the kind's own, which older documents and streams do not have.
  virtual Settings DirectionsSettingList() { return {}; }

  /// The property that holds a line shape as "NO_LINES", "STRAIGHT_LINES", "TRUE_LINES" or "TRUE_LINES_WITH_MEASURES".
  static Setting LineShapeProperty(std::wstring_view name, OutputLineType& lines, StreamVersions versions);

  /// Append the time of day and how it is used: to the settings of documents, and to the fields of a stream that has
  /// had them from version `since` on and the way of following the clock from the next.
  Settings WithTimeOfDay(Settings settings);
  Settings WithTimeOfDayFields(Settings fields, int16_t since);

 private:
  /// The lists of settings refer to members, so they cannot be made of a constant solver even to write it.
  PersistentSolver& Listed() const { return const_cast<PersistentSolver&>(*this); }
  int16_t CurrentVersion() const { return static_cast<int16_t>(traits().stream_versions.size() - 1); }
  template <class Form>
  void ReadDocument(const Form& form);
};

}  // namespace kovu
