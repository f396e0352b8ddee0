/*
 * Turns a parsed description into live components under one root, in two passes. Build sends each
 * child object through ReadChild, which recurses into nested objects; ReadProperty walks a
 * property's dotted path, and AssignValue converts the value by the property's kind. A component
 * reference is only queued in fixups_ there, because its target may come later in the text;
 * ResolveFixups sets it once the components exist. loaded_ keeps the creation order for the
 * closing Loaded calls. A builder serves a single Build, since its lists are not emptied between
 * runs.
 */
#include "platform/component/reader.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "platform/base/text.h"
#include "platform/component/class_registry.h"
#include "platform/component/collection.h"
#include "platform/component/description_parser.h"
#include "platform/component/strings.h"

namespace platform::component {

// Creates and fills the objects of a parsed description under one root (see reader.h).
class DescriptionBuilder {
 public:
  DescriptionBuilder(TComponent& root, const std::string& source) : root_(root), source_(source) {}

  void Build(const ObjectNode& top);

 private:
  // A component reference, set once every component of the description exists.
  struct Fixup {
    // Neither pointer owns anything. The object must still exist when ResolveFixups runs, which is
    // why clearing a collection also drops the fixups of its items.
    TPersistent* object;
    const PropertyInfo* property;
    std::string path;
    TextPosition position;
    std::vector<const TCollectionItem*> items;  // the collection items object lies in
  };

  [[noreturn]] void Fail(TextPosition at, const std::string& reason) const {
    throw EReadError(source_, at.line, at.column, reason);
  }
  // Runs fn; a failure it raises becomes an EReadError at the given position.
  template <typename Fn>
  void Guard(TextPosition at, const std::string& context, Fn&& fn) const;
  void ReadChild(const ObjectNode& node, TComponent& parent);
  void ReadProperties(TPersistent& object, const std::vector<PropertyNode>& properties);
  void ReadProperty(TPersistent& object, const PropertyNode& property);
  void AssignValue(TPersistent& object, const PropertyInfo& property, const ValueNode& value);
  void ResolveFixups();
  TComponent* Resolve(std::string_view path) const;

  TComponent& root_;
  const std::string& source_;
  std::vector<TComponent*> loaded_;  // the root, then the created components in order
  std::vector<Fixup> fixups_;
  std::vector<const TCollectionItem*> items_;  // the collection items being read, outermost first
};

template <typename Fn>
void DescriptionBuilder::Guard(TextPosition at, const std::string& context, Fn&& fn) const {
  try {
    fn();
  } catch (const EReadError&) {
    // Keeps the position the error already has. This clause must come first: EReadError is itself
    // a base::Exception and would otherwise be wrapped with a second position.
    throw;
  } catch (const base::Exception& e) {
    // With context "Cannot set Port" and a setter failing with "refused", the reason is "Cannot
    // set Port: refused". Exceptions not derived from base::Exception pass through untranslated.
    Fail(at, context.empty() ? e.Message() : context + ": " + e.Message());
  }
}

void DescriptionBuilder::Build(const ObjectNode& top) {
  // Checked before the try block, while the root is untouched, so this failure needs no clean-up.
  if (!base::SameText(top.class_name.name, root_.ClassName())) {
    Fail(top.class_name.position,
         "The description is of a " + top.class_name.name + ", not of a " + root_.ClassName());
  }
  // Marks where this read's components begin. The clean-up relies on insertion at the end: with 3
  // before and 5 at the failure, it destroys index 4, then 3.
  const int components_before = root_.ComponentCount();
  const std::string name_before = root_.Name();
  try {
    root_.state_.Include(csLoading).Include(csReading);
    loaded_.push_back(&root_);
    if (!top.name.name.empty()) Guard(top.name.position, "", [&] { root_.SetName(top.name.name); });
    ReadProperties(root_, top.properties);
    for (const ObjectNode& child : top.children) ReadChild(child, root_);
    // The setters called by ResolveFixups therefore run with csReading cleared but csLoading still
    // set.
    for (TComponent* component : loaded_) component->state_.Exclude(csReading);
    ResolveFixups();
    for (TComponent* component : loaded_) {
      // csLoading goes right after a component's own Loaded, so while one runs, those later in
      // loaded_ still count as loading.
      component->Loaded();
      component->state_.Exclude(csLoading);
    }
  } catch (...) {
    while (root_.ComponentCount() > components_before) {
      root_.DestroyComponent(root_.Components(root_.ComponentCount() - 1));
    }
    root_.state_.Exclude(csLoading).Exclude(csReading);
    // Assigned directly rather than through SetName, whose failure here would replace the
    // exception being rethrown.
    root_.name_ = name_before;
    throw;
  }
}

void DescriptionBuilder::ReadChild(const ObjectNode& node, TComponent& parent) {
  const std::string& class_name = node.class_name.name;
  const TClassInfo* info = FindClass(class_name);
  if (info == nullptr) Fail(node.class_name.position, "Class " + class_name + " not found");
  if (!info->CanCreate()) {
    Fail(node.class_name.position, "Class " + class_name + " cannot be created by name");
  }
  // created owns the object until InsertComponent takes it over; component stays as a plain
  // pointer for the later steps. If SetName throws, created still holds the object and destroys
  // it.
  std::unique_ptr<TComponent> created = info->Create();
  TComponent* component = created.get();
  // Loading already when the owner and its components hear of the insertion.
  component->state_.Include(csLoading).Include(csReading);
  Guard(node.name.position, "", [&] {
    created->SetName(node.name.name);
    root_.InsertComponent(std::move(created));
  });
  // Recorded before the nested objects are read, so a parent precedes its children: for A
  // containing B the order is root, A, B.
  loaded_.push_back(component);
  // The field is sought in the root's class even for a nested object. An unnamed object, or one
  // without a matching field, is left unbound.
  const FieldInfo* field =
      node.name.name.empty() ? nullptr : root_.ClassInfo().FindField(node.name.name);
  if (field != nullptr) {
    Guard(node.name.position, "Field " + field->name, [&] { field->set(root_, component); });
  }
  ReadProperties(*component, node.properties);
  for (const ObjectNode& child : node.children) ReadChild(child, *component);
  // Comes after the nested objects, so for A containing B, B is told first and then A. References
  // queued from the description are not set yet at this point.
  Guard(node.position, "", [&] { component->ReadFinished(parent); });
}

void DescriptionBuilder::ReadProperties(TPersistent& object,
                                        const std::vector<PropertyNode>& properties) {
  for (const PropertyNode& property : properties) ReadProperty(object, property);
}

// A dotted path walks nested objects ("Options.KeepPrepared"); "X.Strings" is the string
// list X itself, as string lists are written.
void DescriptionBuilder::ReadProperty(TPersistent& object, const PropertyNode& node) {
  TPersistent* target = &object;
  // For "Options.KeepPrepared", the first round moves target to the Options object and the second
  // assigns KeepPrepared there. For "SQL.Strings", the first round already assigns, to SQL itself.
  for (std::size_t i = 0; i < node.path.size(); ++i) {
    const NameNode& segment = node.path[i];
    const PropertyInfo* property = target->ClassInfo().FindProperty(segment.name);
    if (property == nullptr) {
      Fail(segment.position, target->ClassName() + " has no property " + segment.name);
    }
    if (i + 1 == node.path.size()) {
      AssignValue(*target, *property, node.value);
      return;
    }
    // Exists, because the last name of the path has returned above.
    const NameNode& next = node.path[i + 1];
    if (property->Kind() == PropertyKind::kObject) {
      const auto& access = std::get<PropertyInfo::Object>(property->Access());
      Guard(segment.position, "", [&] { target = &access.get(*target); });
    } else if (property->Kind() == PropertyKind::kStrings && i + 2 == node.path.size() &&
               base::SameText(next.name, "Strings")) {
      AssignValue(*target, *property, node.value);
      return;
    } else {
      // "SQL.Strings.X" ends here too, since "Strings" is accepted only as the last name.
      Fail(next.position, "Property " + segment.name + " (" + PropertyKindName(property->Kind()) +
                              ") has no property " + next.name);
    }
  }
}

void DescriptionBuilder::AssignValue(TPersistent& object, const PropertyInfo& property,
                                     const ValueNode& value) {
  using Kind = ValueNode::Kind;
  const std::string& name = property.Name();
  const std::string context = "Cannot set " + name;
  // Must pass before a value's fields are used: integer starts as 0, so without the check a string
  // could be taken for the number 0.
  auto expect = [&](bool valid) {
    if (!valid) {
      Fail(value.position, std::string("Invalid value for property ") + name + ": " +
                               PropertyKindName(property.Kind()) + " expected");
    }
  };
  switch (property.Kind()) {
    case PropertyKind::kInteger: {
      const auto& access = std::get<PropertyInfo::Integer>(property.Access());
      expect(value.kind == Kind::kInteger);
      // Both bounds are allowed: with a range of 0..10, 10 is set and 11 fails.
      if (value.integer < access.min || value.integer > access.max) {
        Fail(value.position,
             "Value " + std::to_string(value.integer) + " out of range for property " + name +
                 " (" + std::to_string(access.min) + ".." + std::to_string(access.max) + ")");
      }
      Guard(value.position, context, [&] { access.set(object, value.integer); });
      return;
    }
    case PropertyKind::kFloat: {
      const auto& access = std::get<PropertyInfo::Float>(property.Access());
      expect(value.kind == Kind::kInteger || value.kind == Kind::kFloat);
      const double real =
          value.kind == Kind::kInteger ? static_cast<double>(value.integer) : value.real;
      Guard(value.position, context, [&] { access.set(object, real); });
      return;
    }
    case PropertyKind::kString: {
      const auto& access = std::get<PropertyInfo::String>(property.Access());
      expect(value.kind == Kind::kString);
      Guard(value.position, context, [&] { access.set(object, value.text); });
      return;
    }
    case PropertyKind::kBoolean: {
      const auto& access = std::get<PropertyInfo::Boolean>(property.Access());
      const bool is_true = base::SameText(value.text, "True");
      // The kind counts as well as the text: a quoted 'True' has the right text but is a string,
      // so it is refused.
      expect(value.kind == Kind::kIdentifier && (is_true || base::SameText(value.text, "False")));
      Guard(value.position, context, [&] { access.set(object, is_true); });
      return;
    }
    case PropertyKind::kEnumeration: {
      const auto& access = std::get<PropertyInfo::Enumeration>(property.Access());
      expect(value.kind == Kind::kIdentifier);
      // Ordinal 0 is a valid result; only an empty optional means an unknown name.
      const std::optional<int> ordinal = access.info->OrdinalOf(value.text);
      if (!ordinal) {
        Fail(value.position, value.text + " is not a value of " + access.info->TypeName());
      }
      Guard(value.position, context, [&] { access.set(object, *ordinal); });
      return;
    }
    case PropertyKind::kSet: {
      const auto& access = std::get<PropertyInfo::Set>(property.Access());
      expect(value.kind == Kind::kSet);
      // One bit per element: ordinals 0 and 2 give 1 | 4 = 5, a repeated element changes nothing,
      // and "[]" gives 0. The shift requires ordinals from 0 to 63.
      std::uint64_t bits = 0;
      for (const NameNode& element : value.names) {
        const std::optional<int> ordinal = access.info->OrdinalOf(element.name);
        if (!ordinal) {
          Fail(element.position, element.name + " is not a value of " + access.info->TypeName());
        }
        bits |= std::uint64_t{1} << *ordinal;
      }
      Guard(value.position, context, [&] { access.set(object, bits); });
      return;
    }
    case PropertyKind::kStrings: {
      const auto& access = std::get<PropertyInfo::Strings>(property.Access());
      expect(value.kind == Kind::kList);
      // Completed before the setter is called, so a line that is not a string fails with the
      // property still unchanged.
      TStringList lines;
      for (const ValueNode& line : value.list) {
        if (line.kind != Kind::kString) {
          Fail(line.position, "Invalid value in string list " + name + ": string expected");
        }
        lines.Add(line.text);
      }
      Guard(value.position, context, [&] { access.set(object, lines); });
      return;
    }
    case PropertyKind::kCollection: {
      const auto& access = std::get<PropertyInfo::Collection>(property.Access());
      expect(value.kind == Kind::kCollection);
      TCollection* collection = nullptr;
      Guard(value.position, context, [&] {
        collection = &access.get(object);
        // A collection assigned twice loses the items of the first assignment, and with
        // them the references still to be set in them.
        for (int i = 0; i < collection->Count(); ++i) {
          const TCollectionItem* gone = &collection->Items(i);
          // Searching the whole chain of items, not just the innermost, also finds references
          // inside a collection nested in the item.
          std::erase_if(fixups_, [&](const Fixup& fixup) {
            return std::find(fixup.items.begin(), fixup.items.end(), gone) != fixup.items.end();
          });
        }
        collection->Clear();
      });
      for (const ItemNode& item : value.items) {
        TCollectionItem* added = nullptr;
        Guard(item.position, context, [&] { added = &collection->Add(); });
        // Fixups queued while the item's properties are read copy this stack, so one inside a
        // nested collection records the outer item, then the inner.
        items_.push_back(added);
        ReadProperties(*added, item.properties);
        items_.pop_back();
      }
      return;
    }
    case PropertyKind::kComponent:
      expect(value.kind == Kind::kIdentifier);
      // The name is not looked up yet, so an unknown one fails only in ResolveFixups.
      fixups_.push_back({&object, &property, value.text, value.position, items_});
      return;
    case PropertyKind::kMethod: {
      const auto& access = std::get<PropertyInfo::Method>(property.Access());
      expect(value.kind == Kind::kIdentifier && value.text.find('.') == std::string::npos);
      // Handlers are found in the root's class and bound to the root, whichever object holds the
      // event.
      const MethodInfo* method = root_.ClassInfo().FindMethod(value.text);
      if (method == nullptr) {
        Fail(value.position, root_.ClassName() + " has no method " + value.text);
      }
      if (method->signature != access.signature) {
        Fail(value.position,
             "Method " + method->name + " does not have the parameters of event " + name);
      }
      Guard(value.position, context,
            [&] { access.set(object, method->bind(root_), method->name); });
      return;
    }
    // Fail does not return, so control cannot run on into the binary case.
    case PropertyKind::kObject:
      Fail(value.position, "Property " + name + " is an object: set its properties one by one");
    case PropertyKind::kBinary: {
      const auto& access = std::get<PropertyInfo::Binary>(property.Access());
      expect(value.kind == Kind::kBinary);
      Guard(value.position, context, [&] { access.set(object, value.bytes); });
      return;
    }
  }
}

void DescriptionBuilder::ResolveFixups() {
  // Resolve goes by name alone; a component of the wrong class has to be refused by the property's
  // setter, and Guard reports that at the reference's position.
  for (const Fixup& fixup : fixups_) {
    TComponent* component = Resolve(fixup.path);
    if (component == nullptr) Fail(fixup.position, "Unresolved reference to " + fixup.path);
    const auto& access = std::get<PropertyInfo::Component>(fixup.property->Access());
    Guard(fixup.position, "Cannot set " + fixup.property->Name(),
          [&] { access.set(*fixup.object, component); });
  }
}

// "a" is a component of the root (or the root itself); "a.b" the component b owned by a.
TComponent* DescriptionBuilder::Resolve(std::string_view path) const {
  // For "a.b", dot is 1 and first is "a"; the loop then starts at 2, finds no further dot, and
  // substr cuts the oversized length down to "b". Any name not found ends the walk with null.
  std::size_t dot = path.find('.');
  const std::string_view first = path.substr(0, dot);
  TComponent* component = root_.FindComponent(first);
  if (component == nullptr && base::SameText(root_.Name(), first)) component = &root_;
  while (component != nullptr && dot != std::string_view::npos) {
    const std::size_t start = dot + 1;
    dot = path.find('.', start);
    component = component->FindComponent(path.substr(start, dot - start));
  }
  return component;
}

void ReadComponent(TComponent& root, std::string_view description, const std::string& source) {
  const ObjectNode top = ParseDescription(description, source);
  DescriptionBuilder(root, source).Build(top);
}

void ReadComponentResource(TComponent& root, std::string_view resource_name) {
  // The resource name doubles as the source, so a message starts like "name:3:5: ".
  ReadComponent(root, GetResource(resource_name), std::string(resource_name));
}

}  // namespace platform::component
