#pragma once
// Work that other threads (and the local outside services) hand to the main thread. Posting is
// thread-safe; delivery happens once per frame, on the main thread, in the order posted. Work
// posted while a delivery runs waits for the next frame.

#include <functional>
#include <mutex>
#include <vector>

namespace tovel {

class MainThreadQueue {
 public:
  void Post(std::function<void()> work);
  // Runs what was posted before this call; returns how many ran.
  std::size_t Deliver();
  bool Empty() const;

 private:
  mutable std::mutex _mutex;
  std::vector<std::function<void()>> _items;
};

}  // namespace tovel
