#pragma once
// The one collection type of the document model: an ordered list that owns
// its items. Items live on the heap so a reference taken from Add() or
// Items(i) stays valid while more items are added; Clear() and the
// collection's destruction free them.
//
// Usage: `auto& dup = nfe.Cobr.Dup.Add(); dup.nDup = "001";`
//        `for (int i = 0; i < c.Count(); ++i) use(c[i]);` or a range-for.
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <vector>

namespace fisc {

template <class Item>
class TOwnedCollection {
 public:
  TOwnedCollection() = default;
  TOwnedCollection(TOwnedCollection&&) noexcept = default;
  TOwnedCollection& operator=(TOwnedCollection&&) noexcept = default;
  // A model is one document; copying a whole tree by accident is a bug.
  TOwnedCollection(const TOwnedCollection&) = delete;
  TOwnedCollection& operator=(const TOwnedCollection&) = delete;

  // Appends a new, default-constructed item (with all its own sub-objects)
  // and returns it.
  Item& Add() {
    items_.push_back(std::make_unique<Item>());
    return *items_.back();
  }

  // Items counted from 0. An index outside 0..Count()-1 throws
  // std::out_of_range rather than reading past the end.
  Item& Items(int i) { return *items_.at(Index(i)); }
  const Item& Items(int i) const { return *items_.at(Index(i)); }
  Item& operator[](int i) { return Items(i); }
  const Item& operator[](int i) const { return Items(i); }

  int Count() const { return static_cast<int>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  void Clear() { items_.clear(); }

  // Range-for over the items themselves (not the owning pointers).
  template <class Ptr, class Ref>
  class Iter {
   public:
    explicit Iter(Ptr p) : p_(p) {}
    Ref operator*() const { return **p_; }
    Iter& operator++() {
      ++p_;
      return *this;
    }
    bool operator!=(const Iter& o) const { return p_ != o.p_; }
    bool operator==(const Iter& o) const { return p_ == o.p_; }

   private:
    Ptr p_;
  };
  using iterator = Iter<typename std::vector<std::unique_ptr<Item>>::iterator, Item&>;
  using const_iterator =
      Iter<typename std::vector<std::unique_ptr<Item>>::const_iterator, const Item&>;
  iterator begin() { return iterator(items_.begin()); }
  iterator end() { return iterator(items_.end()); }
  const_iterator begin() const { return const_iterator(items_.begin()); }
  const_iterator end() const { return const_iterator(items_.end()); }

 private:
  static std::size_t Index(int i) {
    // A negative index must not wrap into a huge valid-looking one.
    if (i < 0) throw std::out_of_range("índice de coleção fora do intervalo");
    return static_cast<std::size_t>(i);
  }

  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace fisc
