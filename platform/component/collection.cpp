/*
 * Owns items produced by a factory and points each item's collection_ back at the list that holds
 * it. An item finds its index by searching that list instead of storing it, so deletion needs no
 * renumbering.
 */
#include "platform/component/collection.h"

#include <string>
#include <utility>

#include "platform/base/errors.h"
#include "platform/component/class_builder.h"

namespace platform::component {

const TClassInfo& TCollectionItem::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TCollectionItem, TPersistent>("TCollectionItem", [](auto&) {});
  return info;
}

// Returns -1 for an item outside any collection. The search is linear; after item 0 of three is
// deleted, the former item 2 reports 1.
int TCollectionItem::Index() const {
  if (collection_ == nullptr) return -1;
  for (int i = 0; i < collection_->Count(); ++i) {
    if (&collection_->Items(i) == this) return i;
  }
  return -1;
}

TCollection::TCollection(ItemFactory item_factory) : item_factory_(std::move(item_factory)) {}

TCollection::~TCollection() = default;

const TClassInfo& TCollection::StaticClassInfo() {
  static const TClassInfo info = DefineClass<TCollection, TPersistent>("TCollection", [](auto&) {});
  return info;
}

TCollectionItem& TCollection::Items(int index) const {
  if (index < 0 || index >= Count()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *items_[static_cast<std::size_t>(index)];
}

// The returned reference survives later growth of items_, since only the owning pointers move; it
// ends when the item is deleted, cleared or replaced by Assign.
TCollectionItem& TCollection::Add() {
  std::unique_ptr<TCollectionItem> item = item_factory_();
  item->collection_ = this;
  items_.push_back(std::move(item));
  return *items_.back();
}

void TCollection::Delete(int index) {
  Items(index);  // range check
  items_.erase(items_.begin() + index);
}

void TCollection::Clear() { items_.clear(); }

void TCollection::Assign(const TPersistent& source) {
  const auto* other = dynamic_cast<const TCollection*>(&source);
  if (other == nullptr) {
    TPersistent::Assign(source);  // throws
    return;
  }
  if (other == this) return;
  std::vector<std::unique_ptr<TCollectionItem>> copies;
  copies.reserve(other->items_.size());
  for (const auto& item : other->items_) {
    // Copies come from this collection's own factory, not the source's. They gather in a separate
    // list, so a throw from the factory or an item's Assign leaves the present items untouched.
    std::unique_ptr<TCollectionItem> copy = item_factory_();
    copy->Assign(*item);
    copy->collection_ = this;
    copies.push_back(std::move(copy));
  }
  // The old items now sit in copies and are destroyed on return.
  items_.swap(copies);
}

}  // namespace platform::component
