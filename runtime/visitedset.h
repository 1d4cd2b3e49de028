// The addresses a walk has been to, for walks that must not go round a cycle or visit a node
// twice. Most walks see a handful of nodes: those are kept in a small array searched in place, and
// only a walk past them takes a hash set (no allocation for the common case).
#pragma once
#include <cstddef>
#include <unordered_set>

class DVKVisitedSet {
 public:
  // true the first time an address is given, false when it was given before.
  bool insert(const void* address) {
    if (count_ < kNear) {
      for (size_t i = 0; i < count_; i++)
        if (near_[i] == address) return false;
      near_[count_++] = address;
      return true;
    }
    if (far_.empty()) far_.insert(near_, near_ + kNear);
    return far_.insert(address).second;
  }

 private:
  static constexpr size_t kNear = 16;
  const void* near_[kNear];
  size_t count_ = 0;
  std::unordered_set<const void*> far_;
};
