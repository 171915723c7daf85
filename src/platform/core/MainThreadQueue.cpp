/*
 * Collects callbacks under a mutex and runs them in batches outside it.
 */
#include "platform/core/MainThreadQueue.h"

namespace tovel {

void MainThreadQueue::Post(std::function<void()> work) {
  std::lock_guard lock(_mutex);
  _items.push_back(std::move(work));
}

std::size_t MainThreadQueue::Deliver() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(_mutex);
    // Emptying the list first lets running work call Post without locking the mutex twice.
    batch.swap(_items);
  }
  for (auto& work : batch) work();
  return batch.size();
}

bool MainThreadQueue::Empty() const {
  std::lock_guard lock(_mutex);
  return _items.empty();
}

}  // namespace tovel
