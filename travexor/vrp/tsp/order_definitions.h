#pragma once

#include <span>
#include <vector>

#include "travexor/vrp/general/folder.h"

namespace VRP::General {

/// The sequencers work on the problem's orders; these two lead there from the folder's records, and back.
inline std::vector<const Order*> definitions_of(std::span<Order_record* const> records) {
  std::vector<const Order*> orders;
  for (const Order_record* record : records) orders.push_back(record->definition);
  return orders;
}

/// A null stays a null.
inline std::vector<Order_record*> records_of(Folder& folder, std::span<const Order* const> orders) {
  std::vector<Order_record*> records;
  for (const Order* order : orders) records.push_back(order ? folder.find_order(order->id) : nullptr);
  return records;
}

}  // namespace VRP::General
