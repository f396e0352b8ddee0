// Collections: a list of items of one class, each with published properties of its own
// (parameter lists, for instance). The collection owns its items and creates them with the
// item factory it was given, so that a description can add items without knowing their
// class. A collection belongs to the object that publishes it, and to that object's thread.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <vector>

#include "platform/component/object.h"

namespace platform::component {

class TCollection;

class TCollectionItem : public TPersistent {
 public:
  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  // The collection that owns the item; nullptr while it belongs to none.
  TCollection* Collection() const { return collection_; }
  // The item's position in its collection; -1 without collection.
  int Index() const;

 private:
  friend class TCollection;
  TCollection* collection_ = nullptr;
};

class TCollection : public TPersistent {
 public:
  using ItemFactory = std::function<std::unique_ptr<TCollectionItem>()>;
  template <std::derived_from<TCollectionItem> TItem>
  static ItemFactory ItemsOf() {
    return [] { return std::make_unique<TItem>(); };
  }

  explicit TCollection(ItemFactory item_factory);
  TCollection(const TCollection&) = delete;
  TCollection& operator=(const TCollection&) = delete;
  ~TCollection() override;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  int Count() const { return static_cast<int>(items_.size()); }
  // THROWS base::EListError when index is outside 0..Count()-1.
  TCollectionItem& Items(int index) const;
  // Appends a new item made by the item factory.
  TCollectionItem& Add();
  // THROWS base::EListError when index is outside 0..Count()-1.
  void Delete(int index);
  void Clear();

  // Replaces the items by copies of the source collection's items (new items, each given
  // the source item with Assign). THROWS base::EConvertError when source is no collection
  // or an item cannot be copied; the collection is then unchanged.
  void Assign(const TPersistent& source) override;

 private:
  ItemFactory item_factory_;
  std::vector<std::unique_ptr<TCollectionItem>> items_;
};

}  // namespace platform::component
