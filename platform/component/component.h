// TComponent: the base of everything a data module is made of.
//
// Ownership. A component may have an owner, which holds it (std::unique_ptr) and destroys it
// with itself. InsertComponent hands a component to its owner, RemoveComponent takes it back.
// The owned components keep their creation (insertion) order, which is the order of
// Components(i), of loading and of message broadcasts. Components are destroyed in the
// reverse order, the last one first: a component may rely on every component created before
// it (a query on its connection) while it is destroyed.
//
// Names. A name is empty or an identifier (ASCII letters, digits, '_', not starting with a
// digit), unique among the components of one owner ignoring ASCII case. A data module's code
// and its description address components by these names.
//
// Notifications. When a component is inserted into an owner, or removed from it, the owner's
// Notification is called (opInsert, opRemove); the base implementation passes it on to every
// component the owner holds, so siblings hear of each other. A component outside that tree
// that keeps a reference asks to be told with FreeNotification. Before a component is
// destroyed, its owner, its siblings and every component that asked are told opRemove, while
// the component is still whole, so that they drop their references to it. (A component
// without owner, destroyed through its own std::unique_ptr, can only tell its subscribers
// from its base destructor: they must then just compare the pointer, not call into it.)
// Notification must not throw and must not destroy components.
//
// Loading. While a description is read into a tree, its components have csLoading and
// csReading; csReading goes when all of the description has been read, csLoading when the
// component's Loaded runs (the base Loaded clears it).
//
// A component tree belongs to one thread at a time.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/component/object.h"
#include "platform/component/set.h"

namespace platform::component {

enum TOperation { opInsert, opRemove };

enum TComponentStateItem { csLoading, csReading, csDestroying, csDesigning };
using TComponentState = TSet<TComponentStateItem>;

class DescriptionBuilder;

class TComponent : public TPersistent {
 public:
  TComponent() = default;
  // Destroys the owned components, the last created first (see above).
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  static const TClassInfo& StaticClassInfo();
  const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }

  TComponent* Owner() const { return owner_; }

  const std::string& Name() const { return name_; }
  // THROWS EComponentError when name is not empty and not an identifier, or when another
  // component of the owner has that name; the name is then unchanged.
  void SetName(std::string_view name);

  int Tag() const { return tag_; }
  void SetTag(int tag) { tag_ = tag; }

  TComponentState ComponentState() const { return state_; }
  // Marks (or unmarks) this component and all it owns as running in a design environment;
  // components inserted later into a designing owner are marked too.
  void SetDesigning(bool designing);

  int ComponentCount() const { return static_cast<int>(components_.size()); }
  // THROWS base::EListError when index is outside 0..ComponentCount()-1.
  TComponent& Components(int index) const;
  // The position among the owner's components; -1 without owner.
  int ComponentIndex() const;
  // The owned component of that name (ignoring ASCII case); nullptr for none or "".
  TComponent* FindComponent(std::string_view name) const;

  // Takes ownership of component and appends it to the owned components; returns it.
  // THROWS EComponentError when it is null, when its name is taken in this owner, or when it
  // would come to own itself; the component is then destroyed.
  template <std::derived_from<TComponent> T>
  T& InsertComponent(std::unique_ptr<T> component) {
    T* inserted = component.get();
    InsertOwned(std::unique_ptr<TComponent>(std::move(component)));
    return *inserted;
  }
  // Gives up ownership of component and returns it, without owner.
  // THROWS EComponentError when this component does not own it.
  std::unique_ptr<TComponent> RemoveComponent(TComponent& component);
  // Destroys one owned component. THROWS EComponentError when this component does not own it.
  void DestroyComponent(TComponent& component);
  // Destroys every owned component, the last created first.
  void DestroyComponents();

  // Asks that component be told (Notification opRemove) before this one is destroyed; the
  // request is mutual, so this one is told too if component goes first.
  void FreeNotification(TComponent& component);
  void RemoveFreeNotification(TComponent& component);

  // Called once the description this component was read from has been read and every
  // reference in it resolved, in creation order. Clears csLoading; a derived class calls
  // the base first.
  virtual void Loaded();
  // Called by the reader when it has read this component's properties and nested objects.
  // parent is the component whose description nests this one (the root for the top level).
  // Nothing in the base class.
  virtual void ReadFinished(TComponent& parent);

  // The component a description nests this one under when it is written (and that editing
  // tools show as its parent), instead of its owner's top level; none in the base class.
  virtual TComponent* GetParentComponent() const { return nullptr; }
  // Moves this component under parent (code or an editing tool). Nothing in the base class.
  virtual void SetParentComponent(TComponent* /*parent*/) {}
  // The components a description lists nested under this one: those of root (the module
  // being written) whose GetParentComponent is this one. None in the base class.
  virtual void GetChildren(const std::function<void(TComponent&)>& /*proc*/,
                           const TComponent& /*root*/) const {}

 protected:
  // Told of insertions and removals (see above). The base implementation clears the
  // published fields that refer to a removed component and passes the notification on to
  // every owned component; an override calls it.
  virtual void Notification(TComponent* component, TOperation operation);

 private:
  friend class DescriptionBuilder;

  void InsertOwned(std::unique_ptr<TComponent> component);
  std::unique_ptr<TComponent> TakeOwned(TComponent& component);
  void DestroyOwned(std::unique_ptr<TComponent> component);
  void MarkDestroying();
  void TellFreeNotifications();

  TComponent* owner_ = nullptr;
  std::string name_;
  int tag_ = 0;
  int design_left_ = 0;  // position in a designer; stored in descriptions, no effect here
  int design_top_ = 0;
  TComponentState state_;
  std::vector<std::unique_ptr<TComponent>> components_;
  std::vector<TComponent*> free_notifications_;  // mutual: each side lists the other
  bool destruction_told_ = false;
};

// Dispatches message to root and to every component it owns, recursively, parents before
// their components and in creation order. Exceptions of a handler propagate and end the
// broadcast.
void BroadcastMessage(TComponent& root, TMessage& message);

}  // namespace platform::component
