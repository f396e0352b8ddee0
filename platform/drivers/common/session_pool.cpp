/*
 * Keeps idle product sessions in a map from connect data to a list, guarded by one mutex. Acquire
 * takes from the list or opens a session; Release rolls back, then stores the session or lets it
 * close. Opening, rolling back and closing surplus sessions happen outside the lock, so a slow
 * server does not hold up callers using other keys.
 */
#include "platform/drivers/common/session_pool.h"

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace platform::drivers {

namespace {

using Key = std::tuple<int, std::string, std::string, std::string>;

Key KeyOf(const dbserver::ConnectOptions& o) {
  return {static_cast<int>(o.product), o.locator, o.user, o.password};
}

}  // namespace

struct SessionPool::State {
  mutable std::mutex mutex;
  std::map<Key, std::vector<std::unique_ptr<dbserver::ProductSession>>> idle;
};

SessionPool::SessionPool() : state_(std::make_unique<State>()) {}
SessionPool::~SessionPool() { Clear(); }

SessionPool& SessionPool::Process() {
  // Never destroyed: the idle sessions close from an exit handler registered after the
  // first session opened, so that they go before the stand-in's own process state does.
  static SessionPool* pool = new SessionPool;
  return *pool;
}

namespace {

// The exit handler is registered once, and only after a connect has succeeded. Exit handlers run
// in reverse order of registration, so this one runs before the cleanup of statics that the first
// connect set up.
std::unique_ptr<dbserver::ProductSession> OpenSession(const dbserver::ConnectOptions& options) {
  auto session = dbserver::ConnectProduct(options);
  static std::once_flag exit_handler;
  std::call_once(exit_handler, [] { std::atexit([] { SessionPool::Process().Clear(); }); });
  return session;
}

}  // namespace

std::unique_ptr<dbserver::ProductSession> SessionPool::Acquire(
    const dbserver::ConnectOptions& options, const PoolLimits& limits) {
  const Key key = KeyOf(options);
  bool first_use = false;
  {
    std::lock_guard lock(state_->mutex);
    auto found = state_->idle.find(key);
    if (found == state_->idle.end()) {
      first_use = true;
      // Creating the empty list marks the key as used, so a second thread arriving now does not
      // open the minimum number of sessions as well.
      state_->idle[key];
    } else if (!found->second.empty()) {
      // The session given back last is taken first.
      auto session = std::move(found->second.back());
      found->second.pop_back();
      return session;
    }
  }
  // Sessions open outside the lock: a logon may take a while.
  auto session = OpenSession(options);
  if (first_use) {
    // Counting starts at 1 because the session being returned counts towards the minimum: with a
    // minimum of 3, i runs over 1 and 2, and two extra sessions go idle.
    for (int i = 1; i < limits.min_pool_size && i <= limits.max_pool_size; ++i) {
      Release(options, limits, OpenSession(options));
    }
  }
  return session;
}

void SessionPool::Release(const dbserver::ConnectOptions& options, const PoolLimits& limits,
                          std::unique_ptr<dbserver::ProductSession> session) noexcept {
  if (!session) return;
  try {
    if (session->InTransaction()) session->Rollback();
  } catch (...) {
    return;  // a session that cannot end its transaction is not shared; it closes here
  }
  // Declared before the lock's scope so that a surplus session is destroyed, and thereby closed,
  // after the mutex is released.
  std::unique_ptr<dbserver::ProductSession> surplus;
  {
    std::lock_guard lock(state_->mutex);
    auto& idle = state_->idle[KeyOf(options)];
    if (static_cast<int>(idle.size()) < limits.max_pool_size) {
      idle.push_back(std::move(session));
    } else {
      surplus = std::move(session);
    }
  }
}

std::size_t SessionPool::IdleCount(const dbserver::ConnectOptions& options) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->idle.find(KeyOf(options));
  return found == state_->idle.end() ? 0 : found->second.size();
}

void SessionPool::Clear() noexcept {
  // The swap empties the map under the lock; the sessions close when closing goes out of scope,
  // after unlocking. Keys are forgotten too, so the next Acquire of a key counts as its first use.
  decltype(state_->idle) closing;
  {
    std::lock_guard lock(state_->mutex);
    closing.swap(state_->idle);
  }
}

}  // namespace platform::drivers
