#pragma once
// Live references to scene objects and components. A Ref holds the target's identity, never a
// pointer across frames; it reads as none once the target is destroyed.

#include <cstdint>
#include <type_traits>

#include "platform/core/Assert.h"

namespace tovel {

using Id = std::uint64_t;  // unique for the life of the process, never reused; 0 is none

class Object;
class Component;

namespace handle_detail {
Object* LookupObject(Id id);        // the current world's live object, or null
Component* LookupComponent(Id id);  // the current world's live component, or null
Id IdOf(const Object* object);
Id IdOf(const Component* component);
}  // namespace handle_detail

template <class T>
class Ref {
  static constexpr bool kIsObject = std::is_same_v<std::remove_cv_t<T>, Object>;

 public:
  Ref() = default;
  Ref(std::nullptr_t) {}  // NOLINT(google-explicit-constructor): reads like a pointer
  Ref(T* target) : _id(target ? handle_detail::IdOf(target) : 0) {}  // NOLINT
  template <class U, class = std::enable_if_t<std::is_base_of_v<T, U> && !std::is_same_v<T, U>>>
  Ref(const Ref<U>& other) : _id(other.GetId()) {}  // NOLINT: upcast keeps the identity

  // The target, or null when it was destroyed or never set.
  T* Get() const {
    if (_id == 0) return nullptr;
    if constexpr (kIsObject) {
      return handle_detail::LookupObject(_id);
    } else {
      // The identity was taken from a T, so the live component with it is a T.
      return static_cast<T*>(handle_detail::LookupComponent(_id));
    }
  }
  // Only for a reference known to be live: test it (or Get it) first when it may be gone.
  T* operator->() const { return Live(); }
  T& operator*() const { return *Live(); }
  explicit operator bool() const { return Get() != nullptr; }

  Id GetId() const { return _id; }
  void Reset() { _id = 0; }
  // For remapping references when copying: the identity must belong to a T (or be 0).
  static Ref FromId(Id id) {
    Ref r;
    r._id = id;
    return r;
  }

  // Two references to targets that are gone both read as none, and so compare equal.
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.Get() == nullptr; }

 private:
  T* Live() const {
    T* target = Get();
    TOVEL_ASSERT(target != nullptr, "the reference's target is gone or was never set");
    return target;
  }

  Id _id = 0;
};

}  // namespace tovel
