#pragma once
// Arrays of the system are indexed from 1 to an upper bound; element 0 exists
// and is never used. Array<T> makes that explicit: ubound() is size() - 1, and
// an Array built with upper bound n has elements 0..n.
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <vector>

template <class T>
class Array {
 public:
  Array() : items_(1) {}
  explicit Array(int upperBound) : items_(static_cast<std::size_t>(upperBound < 0 ? 0 : upperBound) + 1) {}
  // Elements 1..n from the list; element 0 is default-constructed.
  Array(std::initializer_list<T> oneBased) : items_(1) {
    items_.insert(items_.end(), oneBased.begin(), oneBased.end());
  }

  int ubound() const { return static_cast<int>(items_.size()) - 1; }
  void resize(int upperBound) { items_.resize(static_cast<std::size_t>(upperBound < 0 ? 0 : upperBound) + 1); }

  T& operator[](int i) {
    assert(i >= 0 && i <= ubound());
    return items_[static_cast<std::size_t>(i)];
  }
  const T& operator[](int i) const {
    assert(i >= 0 && i <= ubound());
    return items_[static_cast<std::size_t>(i)];
  }

  // The underlying vector, element 0 included.
  std::vector<T>& raw() { return items_; }
  const std::vector<T>& raw() const { return items_; }

 private:
  std::vector<T> items_;
};
