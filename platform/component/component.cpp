/*
 * Keeps a tree of named components in which an owner holds its children, and tells the tree when
 * one comes or goes. Insertion checks the component, links it and then sends opInsert; removal
 * unlinks it first and then sends opRemove, so a component that leaves is not told of its own
 * removal. An owner destroys a component through DestroyOwned, which also tells the subscribers in
 * free_notifications_, a list kept in pairs on both sides. destruction_told_ stops the destructor
 * from telling them a second time.
 */
#include "platform/component/component.h"

#include <algorithm>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/component/class_builder.h"
#include "platform/component/errors.h"

namespace platform::component {
namespace {

// Plain ASCII comparisons keep the result independent of the locale: "qry_1" passes, while "1qry",
// "a-b" and an empty name fail.
bool IsIdentifier(std::string_view name) {
  auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
  if (name.empty() || !letter(name.front())) return false;
  return std::all_of(name.begin(), name.end(),
                     [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

}  // namespace

const TClassInfo& TComponent::StaticClassInfo() {
  static const TClassInfo info =
      DefineClass<TComponent, TPersistent>("TComponent", [](ClassBuilder<TComponent>& c) {
        c.String("Name", &TComponent::Name,
                 [](TComponent& self, const std::string& name) { self.SetName(name); });
        c.Integer("Tag", &TComponent::Tag, &TComponent::SetTag);
        c.Integer(
            "Left", [](TComponent& self) { return self.design_left_; },
            [](TComponent& self, int left) { self.design_left_ = left; });
        c.Integer(
            "Top", [](TComponent& self) { return self.design_top_; },
            [](TComponent& self, int top) { self.design_top_ = top; });
      });
  return info;
}

TComponent::~TComponent() {
  // Already told when an owner destroyed this component through DestroyOwned; otherwise the
  // subscribers hear of it here. The derived parts are gone by now, so virtual calls on this
  // object reach the TComponent versions.
  if (!destruction_told_) {
    MarkDestroying();
    TellFreeNotifications();
  }
  DestroyComponents();
}

void TComponent::SetName(std::string_view name) {
  if (name == name_) return;
  if (!name.empty() && !IsIdentifier(name)) {
    throw EComponentError("Component name '" + std::string(name) + "' is not a valid identifier");
  }
  if (owner_ != nullptr && !name.empty()) {
    const TComponent* other = owner_->FindComponent(name);
    // A change of case alone, such as "Query" to "query", finds this component itself and must
    // pass.
    if (other != nullptr && other != this) {
      throw EComponentError("A component named " + std::string(name) + " already exists");
    }
  }
  name_ = name;
}

void TComponent::SetDesigning(bool designing) {
  if (designing) {
    state_.Include(csDesigning);
  } else {
    state_.Exclude(csDesigning);
  }
  for (const auto& component : components_) component->SetDesigning(designing);
}

TComponent& TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) {
    throw base::EListError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return *components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const {
  if (owner_ == nullptr) return -1;
  for (int i = 0; i < owner_->ComponentCount(); ++i) {
    if (&owner_->Components(i) == this) return i;
  }
  return -1;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const auto& component : components_) {
    if (base::SameText(component->name_, name)) return component.get();
  }
  return nullptr;
}

void TComponent::InsertOwned(std::unique_ptr<TComponent> component) {
  if (component == nullptr) throw EComponentError("No component to insert");
  // Walks from this component up to the root: inserting one of these would close a ring of
  // ownership.
  for (const TComponent* owner = this; owner != nullptr; owner = owner->owner_) {
    if (owner == component.get()) {
      throw EComponentError("Component " + component->name_ + " cannot own itself");
    }
  }
  // Unnamed components do not clash, because FindComponent returns nullptr for an empty name.
  if (FindComponent(component->name_) != nullptr) {
    throw EComponentError("A component named " + component->name_ + " already exists");
  }
  if (state_.Contains(csDesigning)) component->SetDesigning(true);
  TComponent* inserted = component.get();
  inserted->owner_ = this;
  components_.push_back(std::move(component));
  // Sent after the component is in the list, so it hears of its own insertion along with its
  // siblings.
  Notification(inserted, opInsert);
}

std::unique_ptr<TComponent> TComponent::TakeOwned(TComponent& component) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [&](const auto& owned) { return owned.get() == &component; });
  if (it == components_.end()) {
    throw EComponentError("Component " + component.name_ + " is not owned by " +
                          (name_.empty() ? ClassName() : name_));
  }
  std::unique_ptr<TComponent> taken = std::move(*it);
  components_.erase(it);
  taken->owner_ = nullptr;
  return taken;
}

std::unique_ptr<TComponent> TComponent::RemoveComponent(TComponent& component) {
  std::unique_ptr<TComponent> removed = TakeOwned(component);
  Notification(removed.get(), opRemove);
  return removed;
}

void TComponent::DestroyComponent(TComponent& component) { DestroyOwned(TakeOwned(component)); }

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // Taken out of the list before it is destroyed, so the notification walk reaches only the
    // components that remain.
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last->owner_ = nullptr;
    DestroyOwned(std::move(last));
  }
}

// Everyone hears of the removal while the component is still whole; then it goes.
void TComponent::DestroyOwned(std::unique_ptr<TComponent> component) {
  // Set first, so that the handlers told below find csDestroying on the component; a plain
  // RemoveComponent does not set it.
  component->MarkDestroying();
  Notification(component.get(), opRemove);
  component->TellFreeNotifications();
  component.reset();
}

void TComponent::MarkDestroying() {
  state_.Include(csDestroying);
  for (const auto& component : components_) component->MarkDestroying();
}

void TComponent::TellFreeNotifications() {
  destruction_told_ = true;
  while (!free_notifications_.empty()) {
    TComponent* other = free_notifications_.back();
    // Both entries go before the call, so neither side keeps a pointer to the other, and the loop
    // stays valid if the handler calls RemoveFreeNotification.
    free_notifications_.pop_back();
    std::erase(other->free_notifications_, this);
    other->Notification(this, opRemove);
  }
}

void TComponent::FreeNotification(TComponent& component) {
  if (&component == this) return;
  // Checking one list is enough, since entries are added and erased on both sides together.
  if (std::find(free_notifications_.begin(), free_notifications_.end(), &component) !=
      free_notifications_.end()) {
    return;
  }
  free_notifications_.push_back(&component);
  component.free_notifications_.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent& component) {
  std::erase(free_notifications_, &component);
  std::erase(component.free_notifications_, this);
}

void TComponent::Loaded() { state_.Exclude(csLoading); }

void TComponent::ReadFinished(TComponent& /*parent*/) {}

void TComponent::Notification(TComponent* component, TOperation operation) {
  if (operation == opRemove && component != nullptr) {
    ClassInfo().ForEachField([&](const FieldInfo& field) {
      // A published field that still pointed to the component would dangle once it is destroyed.
      if (field.get(*this) == component) field.set(*this, nullptr);
    });
  }
  // By index: a handler that inserts a component must not invalidate the walk.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    components_[i]->Notification(component, operation);
  }
}

void BroadcastMessage(TComponent& root, TMessage& message) {
  root.Dispatch(message);
  // The count is read again at each step, so a component that a handler appends to root still gets
  // the message.
  for (int i = 0; i < root.ComponentCount(); ++i) BroadcastMessage(root.Components(i), message);
}

}  // namespace platform::component
