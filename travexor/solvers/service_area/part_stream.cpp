/*
 * A locked queue between the searching thread and the storing one: batches go in at the back and
 * come out at the front, and closing it wakes a waiting reader.
 */
#include "travexor/solvers/service_area/part_stream.h"

namespace kovu::sa {

void PartStream::Put(std::vector<rz::ServiceAreaEdge> parts) {
  // An edge's parts lie side by side.
  size_t edges = 0;
  // Counted before the lock is taken, so readers are not held up. Parts on edges 4, 4, 7 count as
  // two.
  for (size_t i = 0; i < parts.size(); ++i)
    edges += i == 0 || graph_.EdgeOf(parts[i].arc) != graph_.EdgeOf(parts[i - 1].arc);
  const std::lock_guard lock(mutex_);
  edges_ += edges;
  waiting_.push_back(std::move(parts));
  changed_.notify_all();
}

void PartStream::Close() {
  const std::lock_guard lock(mutex_);
  closed_ = true;
  changed_.notify_all();
}

std::optional<std::vector<rz::ServiceAreaEdge>> PartStream::Next() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || !waiting_.empty(); });
  return TakeFront();
}

std::optional<std::vector<rz::ServiceAreaEdge>> PartStream::NextIfCome() {
  const std::lock_guard lock(mutex_);
  return TakeFront();
}

size_t PartStream::EdgesPut() const {
  const std::lock_guard lock(mutex_);
  return edges_;
}

// The caller must hold `mutex_`, as this does not lock.
std::optional<std::vector<rz::ServiceAreaEdge>> PartStream::TakeFront() {
  if (waiting_.empty()) return std::nullopt;
  std::vector<rz::ServiceAreaEdge> front = std::move(waiting_.front());
  waiting_.pop_front();
  return front;
}

}  // namespace kovu::sa
