#pragma once

#include "platform/com/unknown.h"

namespace kovu {

struct NetworkSchema;

/// Where the ranks of a hierarchy are cut into three ranges.
struct IGPRZHierarchySettings : virtual IUnknown {
  static constexpr Iid<IGPRZHierarchySettings> kIid{"{1266FD4F-DC96-4C24-92C5-862CE8498336}"};
  /// The largest rank of range 1 or 2; DISP_E_BADINDEX for any other.
  virtual HRESULT put_Cutoff(int32_t range, int32_t rank) = 0;
  virtual HRESULT get_Cutoff(int32_t range, int32_t* rank) = 0;
  /// Takes the cutoffs of a network, which needs two levels at least. The value counts as empty afterwards.
  virtual HRESULT InitFromRanges(const NetworkSchema* network) = 0;
};

/// Marks the data type of those values.
struct IGPRZHierarchySettingsType : virtual IUnknown {
  static constexpr Iid<IGPRZHierarchySettingsType> kIid{"{93AD7F56-D061-45CF-BCB2-449FB8EEB28D}"};
};

}  // namespace kovu
