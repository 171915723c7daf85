#pragma once
// A list of handlers for one event of an ad request. Raising it calls the handlers in the order
// they were added. The list is an immutable vector behind a shared pointer: adding, removing
// and clearing build a new vector and swap it in with a compare-and-swap loop, so any thread
// may change the list without a lock, and a raise walks the vector it loaded, untouched by
// changes made while it runs (a handler removed by an earlier handler of the same raise still
// runs in that raise, the next raise no longer sees it).
//
// The free std::atomic_load / std::atomic_compare_exchange_weak on the shared pointer are used
// because the web build's standard library has no std::atomic<std::shared_ptr>.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Vantor::Ads {

template <class... Args>
class SubscriberList {
 public:
  using Handler = std::function<void(const Args&...)>;
  // Names one added handler, for Remove; never 0.
  using Token = std::uint64_t;

  SubscriberList() = default;
  SubscriberList(const SubscriberList&) = delete;
  SubscriberList& operator=(const SubscriberList&) = delete;

  Token Add(Handler handler) {
    Token token = _lastToken.fetch_add(1) + 1;
    Replace([&](const Entries& old) {
      Entries next = old;
      next.push_back({token, handler});
      return next;
    });
    return token;
  }
  // False when no handler has that token.
  bool Remove(Token token) {
    bool found = false;
    Replace([&](const Entries& old) {
      Entries next;
      found = false;
      for (const Entry& entry : old) {
        if (entry.token == token) {
          found = true;
        } else {
          next.push_back(entry);
        }
      }
      return next;
    });
    return found;
  }
  void Clear() {
    Replace([](const Entries&) { return Entries(); });
  }

  bool Empty() const { return Load()->empty(); }
  std::size_t Count() const { return Load()->size(); }

  // Calls every handler, in order. Touches nothing of the list after loading it, so a handler
  // may destroy the list's owner.
  void Raise(const Args&... args) const {
    std::shared_ptr<const Entries> entries = Load();
    for (const Entry& entry : *entries) {
      if (entry.handler) entry.handler(args...);
    }
  }

 private:
  struct Entry {
    Token token;
    Handler handler;
  };
  using Entries = std::vector<Entry>;

  std::shared_ptr<const Entries> Load() const {
    std::shared_ptr<const Entries> entries = std::atomic_load(&_entries);
    return entries ? entries : Empty_();
  }
  static std::shared_ptr<const Entries> Empty_() {
    static const std::shared_ptr<const Entries> empty = std::make_shared<const Entries>();
    return empty;
  }
  // Builds the next list from the current one until the swap finds the list it built from.
  template <class Build>
  void Replace(Build build) {
    std::shared_ptr<const Entries> old = std::atomic_load(&_entries);
    std::shared_ptr<const Entries> next;
    do {
      next = std::make_shared<const Entries>(build(old ? *old : Entries()));
    } while (!std::atomic_compare_exchange_weak(&_entries, &old, next));
  }

  std::shared_ptr<const Entries> _entries;
  std::atomic<Token> _lastToken{0};
};

}  // namespace Vantor::Ads
