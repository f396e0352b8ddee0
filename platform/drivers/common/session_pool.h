// SessionPool: the process-wide pool of product sessions, keyed by everything that makes
// two sessions interchangeable (product, engine locator, user, password). A connection
// with pooling on takes a session from here when it needs one and gives it back when it
// is done with it, so that many short-lived connections share a few server sessions.
//
// A session is given back only when it holds no transaction (the pool rolls back one that
// does, to be safe). The pool keeps at most MaxPoolSize idle sessions per key (a session
// given back beyond that is closed) and opens MinPoolSize sessions ahead when a key is
// first used.
//
// Thread-safe. Idle sessions are closed when the process exits, or by Clear.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/dbserver/product/product_session.h"

namespace platform::drivers {

struct PoolLimits {
  int max_pool_size = 100;
  int min_pool_size = 0;
};

class SessionPool {
 public:
  static SessionPool& Process();

  // An idle session of that key, or a new one.
  // THROWS what dbserver::ConnectProduct throws.
  std::unique_ptr<dbserver::ProductSession> Acquire(const dbserver::ConnectOptions& options,
                                                    const PoolLimits& limits);
  // Never throws: a session that cannot be kept is closed.
  void Release(const dbserver::ConnectOptions& options, const PoolLimits& limits,
               std::unique_ptr<dbserver::ProductSession> session) noexcept;

  // The idle sessions of that key.
  std::size_t IdleCount(const dbserver::ConnectOptions& options) const;
  // Closes every idle session.
  void Clear() noexcept;

  SessionPool(const SessionPool&) = delete;
  SessionPool& operator=(const SessionPool&) = delete;

 private:
  SessionPool();
  ~SessionPool();
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform::drivers
