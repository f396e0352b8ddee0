/*
 * Keeps keys and values in vectors, in file order, and finds them through hash maps that hold
 * positions in those vectors. Sections are added by ObtainKey, which appends the key and lets
 * Index record its position and the spelling of the paths above it. Removal shifts positions, so
 * DeleteKeyTree rebuilds both maps, while StoredKey corrects its own in place. MergeDocument
 * drives these operations to apply a parsed file.
 */
#include "platform/registry/store_model.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/base/text.h"

namespace platform::registry {
namespace {

using base::SameText;

// Empty segments are kept, so that NormalizeKeyPath can reject them; an empty path gives no
// segments and passes as the root. The views point into the caller's text.
std::vector<std::string_view> SplitPath(std::string_view path) {
  std::vector<std::string_view> segments;
  if (path.empty()) return segments;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = path.find('\\', start);
    segments.push_back(path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return segments;
}

// The part of `path` below `ancestor` ("B\C" for "A\B\C" below "A"), or nothing when `path`
// is not strictly below it.
std::optional<std::string_view> PathBelow(std::string_view path, std::string_view ancestor) {
  if (ancestor.empty()) {
    if (path.empty()) return std::nullopt;
    return path;
  }
  // The length test comes first, so that the index is in range. The separator test keeps "AB\C"
  // from counting as below "A": the character at position 1 is 'B'.
  if (path.size() <= ancestor.size() + 1 || path[ancestor.size()] != '\\' ||
      !SameText(path.substr(0, ancestor.size()), ancestor)) {
    return std::nullopt;
  }
  return path.substr(ancestor.size() + 1);
}

// The index of a key: its root and its path in upper case.
std::string IndexKey(RootKey root, std::string_view path) {
  // The leading letter lets both roots share one map: "Software\X" becomes "LSOFTWARE\X". Callers
  // cut this string at 1 plus an offset in the path, so upper-casing must not change the length.
  std::string key(1, root == RootKey::kClassesRoot ? 'C' : 'L');
  key += base::UpperCase(path);
  return key;
}

}  // namespace

bool StoredValue::SameData(const StoredValue& other) const {
  if (type != other.type) return false;
  switch (type) {
    case ValueType::kString:
      return text == other.text;
    case ValueType::kDword:
      return dword == other.dword;
    case ValueType::kOther:
      // Compared as text: the same bytes wrapped over different lines count as different data.
      return raw_lines == other.raw_lines;
  }
  return false;
}

const StoredValue* StoredKey::FindValue(std::string_view name) const {
  const auto it = positions_.find(base::UpperCase(name));
  return it == positions_.end() ? nullptr : &values_[it->second];
}

bool StoredKey::SetValue(StoredValue value) {
  // emplace leaves an existing entry alone, so the size passed here is used just for a new name,
  // where it is the position push_back is about to fill.
  const auto [it, is_new] = positions_.emplace(base::UpperCase(value.name), values_.size());
  if (is_new) {
    values_.push_back(std::move(value));
    return true;
  }
  StoredValue& stored = values_[it->second];
  if (stored.SameData(value)) return false;
  value.name = std::move(stored.name);
  value.comments = std::move(stored.comments);
  stored = std::move(value);
  return true;
}

bool StoredKey::DeleteValue(std::string_view name) {
  const auto it = positions_.find(base::UpperCase(name));
  if (it == positions_.end()) return false;
  const std::size_t position = it->second;
  values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
  positions_.erase(it);
  // Later values have moved down by one: after position 1 of three goes, position 2 becomes 1.
  for (auto& [unused, later] : positions_) {
    if (later > position) --later;
  }
  return true;
}

const StoredKey* Store::FindKey(RootKey root, std::string_view path) const {
  const auto it = sections_.find(IndexKey(root, path));
  return it == sections_.end() ? nullptr : &keys_[it->second];
}

StoredKey* Store::FindKey(RootKey root, std::string_view path) {
  return const_cast<StoredKey*>(std::as_const(*this).FindKey(root, path));
}

bool Store::KeyExists(RootKey root, std::string_view path) const {
  return path.empty() || spellings_.contains(IndexKey(root, path));
}

// The returned reference points into keys_ and lasts until the next key is added or a tree is
// deleted.
StoredKey& Store::ObtainKey(RootKey root, std::string_view path) {
  if (StoredKey* existing = FindKey(root, path)) return *existing;
  // Spell the path as the deepest key that exists on the way does, so that one key has one
  // name. The keys here were all spelled this way, so that spelling agrees with the ones
  // above it.
  const std::string upper = IndexKey(root, path);
  std::string spelled(path);
  std::size_t end = path.size();
  // Shortens the path by one segment per round. With "SOFTWARE\x" stored, "Software\X\Y" fails at
  // length 12, matches at length 10 and becomes "SOFTWARE\x\Y". The test for 0 keeps end - 1 from
  // wrapping around.
  while (true) {
    const auto it = spellings_.find(upper.substr(0, 1 + end));
    if (it != spellings_.end()) {
      spelled = it->second;
      spelled += path.substr(end);
      break;
    }
    if (end == 0) break;
    end = path.rfind('\\', end - 1);
    if (end == std::string_view::npos) break;
  }
  StoredKey& key = keys_.emplace_back(root, std::move(spelled));
  Index(keys_.size() - 1);
  return key;
}

// An empty path removes all keys of the root. Ancestors that existed just through the deleted
// sections vanish too, because spellings_ is rebuilt from the remaining ones.
bool Store::DeleteKeyTree(RootKey root, std::string_view path) {
  const auto deleted = std::erase_if(keys_, [&](const StoredKey& key) {
    return key.root == root && (SameText(key.path, path) || PathBelow(key.path, path));
  });
  if (deleted == 0) return false;
  sections_.clear();
  spellings_.clear();
  for (std::size_t i = 0; i < keys_.size(); ++i) Index(i);
  return true;
}

std::vector<std::string> Store::SubkeyNames(RootKey root, std::string_view path) const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  for (const StoredKey& key : keys_) {
    if (key.root != root) continue;
    const auto below = PathBelow(key.path, path);
    if (!below) continue;
    // For "A\B\C" below "A" this yields "B". Without a further separator, find gives npos and the
    // whole rest is taken.
    const std::string_view name = below->substr(0, below->find('\\'));
    if (seen.insert(base::UpperCase(name)).second) names.emplace_back(name);
  }
  return names;
}

void Store::Index(std::size_t position) {
  const StoredKey& key = keys_[position];
  const std::string upper = IndexKey(key.root, key.path);
  sections_.emplace(upper, position);
  // "A\B" records the spellings "A" and "A\B". emplace keeps the earlier entry, so the first
  // spelling wins.
  for (std::size_t end = 0; end <= key.path.size(); ++end) {
    if (end == key.path.size() || key.path[end] == '\\') {
      spellings_.emplace(upper.substr(0, 1 + end), key.path.substr(0, end));
    }
  }
}

std::optional<std::string> NormalizeKeyPath(std::string_view path) {
  // One separator is stripped at each end, so "\" alone means the root. A line break is refused
  // because it would split the section header in the file.
  if (path.starts_with('\\')) path.remove_prefix(1);
  if (path.ends_with('\\')) path.remove_suffix(1);
  if (path.find_first_of("\r\n") != std::string_view::npos) return std::nullopt;
  for (std::string_view segment : SplitPath(path)) {
    if (segment.empty()) return std::nullopt;
  }
  return std::string(path);
}

const char* RootKeyName(RootKey root) {
  return root == RootKey::kClassesRoot ? "HKEY_CLASSES_ROOT" : "HKEY_LOCAL_MACHINE";
}

std::string FullKeyName(RootKey root, std::string_view path) {
  std::string name = RootKeyName(root);
  if (!path.empty()) {
    name += '\\';
    name += path;
  }
  return name;
}

void MergeDocument(Store& store, const RegistryDocument& document) {
  for (const FileSection& section : document.sections) {
    if (section.deleted) {
      store.DeleteKeyTree(section.root, section.path);
      continue;
    }
    // Must be asked before ObtainKey, after which the key exists in either case.
    const bool is_new = store.FindKey(section.root, section.path) == nullptr;
    StoredKey& key = store.ObtainKey(section.root, section.path);
    if (is_new) key.comments = section.comments;
    for (const FileValue& line : section.lines) {
      if (line.deleted) {
        key.DeleteValue(line.value.name);
      } else {
        key.SetValue(line.value);
      }
    }
  }
}

}  // namespace platform::registry
