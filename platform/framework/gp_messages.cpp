/*
 * Keeps messages in order under one lock, held also while the listener runs, so other threads wait
 * for it.
 */
#include "platform/framework/gp_messages.h"

#include <algorithm>

namespace kovu {

Messages::Messages(Listener listener) : listener_(std::move(listener)) {}

Messages::~Messages() = default;

void Messages::Add(GPMessage message) {
  const std::lock_guard lock(mutex_);
  messages_.push_back(message);
  // Passes the parameter, not the stored element, so the reference survives a listener that adds
  // messages itself, which the recursive lock permits.
  if (listener_) listener_(message);
}

void Messages::Append(const Messages& other) {
  // Iterates over a copy, so a list can be appended to itself.
  for (GPMessage& message : other.All()) Add(std::move(message));
}

void Messages::Replace(size_t index, GPMessage message) {
  const std::lock_guard lock(mutex_);
  if (index >= messages_.size()) throw HrException(E_INVALIDARG, L"There is no message at that index.");
  // The listener is not told of the change.
  messages_[index] = std::move(message);
}

void Messages::Clear() {
  const std::lock_guard lock(mutex_);
  messages_.clear();
}

std::vector<GPMessage> Messages::All() const {
  const std::lock_guard lock(mutex_);
  return messages_;
}

size_t Messages::size() const {
  const std::lock_guard lock(mutex_);
  return messages_.size();
}

Severity Messages::MaxSeverity() const {
  const std::lock_guard lock(mutex_);
  // Also the result for an empty list.
  Severity highest = Severity::kInformative;
  for (const GPMessage& message : messages_) highest = std::max(highest, message.severity);
  return highest;
}

}  // namespace kovu
