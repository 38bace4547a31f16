// The growable list behind every list of the layout analyser: element
// pointers in the store's lists, element ids in neighbour sets, composites
// and the passes' work lists. Cursors are indexes of the next entry; an
// entry removed at the cursor does not make the walk skip the next one.
// Reordering moves the entry each round picks to a buffer that then
// becomes the list (the passes' selection sorts).
#pragma once

#include <cstdint>
#include <vector>

namespace tvk {

template <typename V>
class LayList {
 public:
  explicit LayList(int capacity = 100) { entries_.reserve(capacity > 0 ? capacity : 0); }

  int Append(V v) {
    entries_.push_back(v);
    return Count();
  }
  int Count() const { return static_cast<int>(entries_.size()); }
  int Capacity() const { return static_cast<int>(entries_.capacity()); }
  V At(int i) const { return entries_[i]; }
  void Set(int i, V v) { entries_[i] = v; }
  void Clear() {
    entries_.clear();
    reorder_.clear();
  }

  V First(int& cursor) const {
    cursor = 0;
    return Next(cursor);
  }
  V Next(int& cursor) const { return cursor < Count() ? entries_[cursor++] : V{}; }
  V FirstLive(int& cursor) const {
    cursor = 0;
    return NextLive(cursor);
  }
  V NextLive(int& cursor) const {
    while (cursor < Count())
      if (V v = entries_[cursor++]) return v;
    return V{};
  }
  V Last() const { return entries_.empty() ? V{} : entries_.back(); }

  // Removes the entry the cursor just returned; answers the new count.
  int RemoveAtCursor(int& cursor) {
    const int i = cursor - 1 > 0 ? cursor - 1 : 0;
    if (i < Count()) entries_.erase(entries_.begin() + i);
    if (cursor > 0) --cursor;
    return Count();
  }
  // Removes every entry equal to v; answers how many went.
  int RemoveValue(V v) {
    const int before = Count();
    std::erase(entries_, v);
    return before - Count();
  }
  bool Contains(V v) const {
    for (V e : entries_)
      if (e == v) return true;
    return false;
  }

  void CopyFrom(const LayList& other) {
    Clear();
    AppendAll(other);
  }
  void AppendAll(const LayList& other) {
    for (V v : other.entries_) entries_.push_back(v);
  }

  void BeginReorder() {
    reorder_.clear();
    reorder_.reserve(entries_.size());
  }
  void MoveToReorder(int& cursor) {
    if (cursor < 1 || cursor > Count()) return;
    reorder_.push_back(entries_[cursor - 1]);
    RemoveAtCursor(cursor);
  }
  void EndReorder() {
    entries_.swap(reorder_);
    reorder_.clear();
  }

 private:
  std::vector<V> entries_;
  std::vector<V> reorder_;
};

}  // namespace tvk
