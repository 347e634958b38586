#pragma once

#include <string>

#include "platform/com/object.h"

namespace kovu {

class DatasetName;
class Workspace;

/// The numbers are stored in databases and streams.
enum class DatasetType : int32_t {
  kAny = 1,
  kFeatureDataset = 4,
  kFeatureClass = 5,
  kTable = 10,
  kNetworkDataset = 19,
};

/// What a workspace lists of a dataset.
struct CatalogEntry {
  DatasetType type = DatasetType::kAny;
  std::wstring name;
  /// Empty for a dataset that lies in the workspace itself.
  std::wstring feature_dataset;
  /// Of a table.
  int32_t class_id = -1;

  bool IsTable() const { return type == DatasetType::kTable || type == DatasetType::kFeatureClass; }
};

/// Something with a name in a workspace. Like Table, Row and Workspace it is mixed into an object, so that the module
/// can bring its own base: `class X : public Object, public Dataset`. `As<Dataset>(p)` finds it.
class Dataset : public virtual IUnknown {
 public:
  virtual CatalogEntry Entry() const = 0;
  /// Null for an in-memory table that has no workspace or has outlived it.
  virtual Ref<Workspace> GetWorkspace() const = 0;

  std::wstring Name() const { return Entry().name; }
  DatasetType Type() const { return Entry().type; }
  virtual std::wstring Category() const;

  /// The path that OpenDataset takes: "/data/city.lms/main/Streets".
  std::wstring CatalogPath() const;
  /// A new name object that can be stored and opens this dataset again.
  virtual Ref<DatasetName> FullName() const;

  /// Removes the dataset, with all that it holds, from its workspace.
  virtual void Delete();
};

}  // namespace kovu
