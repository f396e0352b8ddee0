// The prepared statements a session keeps, by their text, least recently used dropped
// first. The owner of the cache owns the statements; one dropped to make room is handed
// back so that its owner can release it on the connection (PostgreSQL) or just let it go.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace platform::dbserver {

template <typename Statement>
class StatementCache {
 public:
  explicit StatementCache(std::size_t capacity) : capacity_(capacity) {}

  // The statement kept for the text, now the most recently used; null when none is.
  Statement* Find(std::string_view text) {
    const auto it = index_.find(std::string(text));
    if (it == index_.end()) return nullptr;
    entries_.splice(entries_.begin(), entries_, it->second);
    return it->second->second.get();
  }

  // Keeps a statement for a text that has none yet. Returns the statement dropped to stay
  // within the capacity, or null.
  std::unique_ptr<Statement> Insert(std::string text, std::unique_ptr<Statement> statement) {
    entries_.emplace_front(text, std::move(statement));
    index_.emplace(std::move(text), entries_.begin());
    if (entries_.size() <= capacity_) return nullptr;
    std::unique_ptr<Statement> dropped = std::move(entries_.back().second);
    index_.erase(entries_.back().first);
    entries_.pop_back();
    return dropped;
  }

  // Forgets one text (a statement that can no longer run).
  void Erase(std::string_view text) {
    const auto it = index_.find(std::string(text));
    if (it == index_.end()) return;
    entries_.erase(it->second);
    index_.erase(it);
  }

  // Drops every statement, most recently used first.
  void Clear() {
    index_.clear();
    entries_.clear();
  }

  std::size_t Size() const { return entries_.size(); }

 private:
  using Entry = std::pair<std::string, std::unique_ptr<Statement>>;
  std::size_t capacity_;
  std::list<Entry> entries_;
  std::unordered_map<std::string, typename std::list<Entry>::iterator> index_;
};

}  // namespace platform::dbserver
