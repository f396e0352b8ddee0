/*
 * Gives each database session a number no other live session has, plus an audit number from a
 * counter, and records both in a table row. Claim opens a transaction and lets ClaimOnce delete
 * the rows of dead holders, take the lowest free number and insert the new row; a lost race for a
 * number is tried again. Whether a holder lives is decided by a Liveness: on SQLite from facts
 * about its process and the tokens in LiveTokens, on PostgreSQL from an advisory lock. A claim
 * must end in Release on an engine session that is still open, since the destructor gives nothing
 * back.
 */
#include "platform/dbserver/product/session_registry.h"

#include <mutex>
#include <set>
#include <sstream>
#include <vector>

#include "platform/base/date_time.h"
#include "platform/base/errors.h"
#include "platform/dbserver/engine/engine_error.h"
#include "platform/dbserver/product/process_identity.h"
#include "platform/dbserver/product/product_objects.h"

namespace platform::dbserver {
namespace {

constexpr std::int64_t kLastSessionNumber = 32767;
// A claim that loses a race for a number (PostgreSQL, between reading the rows and
// inserting) tries again; more losses than this mean something else is wrong.
constexpr int kClaimAttempts = 5;

// The sessions of this process that hold a row, by the token their holder text ends with.
class LiveTokens {
 public:
  // Tokens count up from "1" and are not reused within the process, so the row of a closed session
  // is not mistaken for that of a newer one.
  std::string Add() {
    std::lock_guard lock(mutex_);
    std::string token = std::to_string(++last_);
    live_.insert(token);
    return token;
  }
  void Remove(const std::string& token) {
    std::lock_guard lock(mutex_);
    live_.erase(token);
  }
  bool Contains(const std::string& token) const {
    std::lock_guard lock(mutex_);
    return live_.contains(token);
  }

 private:
  // Sessions on several threads share this object; mutable lets the const Contains lock it.
  mutable std::mutex mutex_;
  std::set<std::string> live_;
  std::uint64_t last_ = 0;
};

// One set for the process, built at first use; C++ makes that first use safe between threads.
LiveTokens& Tokens() {
  static LiveTokens tokens;
  return tokens;
}

// Empty parts in the middle are kept, but std::getline gives none after a final "|": "a||b" has
// three parts and "a|b|" has two. An empty text has none.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::istringstream in(text);
  for (std::string part; std::getline(in, part, '|');) parts.push_back(part);
  return parts;
}

// How an engine tells whether the holder of a number still lives.
class Liveness {
 public:
  virtual ~Liveness() = default;
  virtual std::string NewHolder(Session& engine) = 0;
  // False only when the holder of `number` is surely gone.
  virtual bool Lives(Session& engine, std::int64_t number, const std::string& holder) = 0;
  // Makes `number` this session's; false when a live session holds it.
  virtual bool Take(Session& engine, std::int64_t number) = 0;
  // Gives back what Lives or Take took, but `kept` (0: everything).
  virtual void GiveBack(Session& engine, std::int64_t kept) noexcept = 0;
  // Undoes NewHolder and drops the hold on `number`. After a failed claim it is called with 0, as
  // no number is held then.
  virtual void Release(Session& engine, std::int64_t number,
                       const std::string& holder) noexcept = 0;
};

// SQLite: "sqlite|host|boot|pid namespace|pid|start time|token".
class ProcessLiveness final : public Liveness {
 public:
  // Registers a live token as a side effect, so each call needs a matching Release or the token
  // stays live until the process ends.
  std::string NewHolder(Session&) override {
    const ProcessFacts p = ThisProcess();
    return "sqlite|" + p.machine + "|" + p.boot_id + "|" + p.pid_namespace + "|" +
           std::to_string(p.pid) + "|" + p.start_time + "|" + Tokens().Add();
  }

  bool Lives(Session&, std::int64_t, const std::string& holder) override {
    const std::vector<std::string> h = Split(holder);
    const ProcessFacts p = ThisProcess();
    // What cannot be judged from here counts as alive: a text of another form, or a process on
    // another machine. A wrong "alive" costs one number, while a wrong "gone" would give two
    // sessions the same one.
    if (h.size() != 7 || h[0] != "sqlite" || h[1] != p.machine) return true;
    if (h[2] != p.boot_id) return false;  // the machine started again since
    // A process id means something only within its own namespace, so the holder cannot be looked
    // up from here.
    if (h[3] != p.pid_namespace) return true;
    // The holder is this very process, which plainly runs, so the token decides whether that one
    // session is still open.
    if (h[4] == std::to_string(p.pid) && h[5] == p.start_time) return Tokens().Contains(h[6]);
    pid_t pid = 0;
    try {
      pid = static_cast<pid_t>(std::stol(h[4]));
    } catch (const std::exception&) {
      // A process id that is no number, or is too large for one, cannot be checked and so counts
      // as alive.
      return true;
    }
    const std::optional<std::string> start = ProcessStartTime(pid);
    // Process ids are used again, so the start time must match as well. If the row names process
    // 4120 with start 900 and 4120 now has start 5000, the holder is gone.
    return start && *start == h[5];
  }

  // There is no lock to take on SQLite: the row itself is the claim, so GiveBack has nothing to do
  // either.
  bool Take(Session&, std::int64_t) override { return true; }
  void GiveBack(Session&, std::int64_t) noexcept override {}

  void Release(Session&, std::int64_t, const std::string& holder) noexcept override {
    const std::vector<std::string> h = Split(holder);
    // The token is the last part of the holder text.
    if (!h.empty()) Tokens().Remove(h.back());
  }
};

// PostgreSQL: the advisory lock (kAdvisoryLockSpace, number) is held by the session whose
// number it is; the holder text names the server process, for a reader of the table.
class LockLiveness final : public Liveness {
 public:
  std::string NewHolder(Session& engine) override {
    return "postgresql|" + engine.Execute("SELECT pg_backend_pid()").rows.at(0).at(0).AsString();
  }

  // Getting the lock proves that no other session holds it. The lock then stays with this session,
  // noted in held_, until Take picks the number or GiveBack lets it go.
  bool Lives(Session& engine, std::int64_t number, const std::string&) override {
    return !TryLock(engine, number);
  }

  bool Take(Session& engine, std::int64_t number) override {
    // PostgreSQL counts repeated locks by one session, and each needs its own unlock. Looking in
    // held_ first avoids a second lock on a number Lives already took, which the single unlock in
    // Release would not free.
    return held_.contains(number) || TryLock(engine, number);
  }

  void GiveBack(Session& engine, std::int64_t kept) noexcept override {
    for (const std::int64_t number : held_) {
      if (number != kept) Unlock(engine, number);
    }
    held_.clear();
    // The kept number stays noted, so GiveBack with 0 can still free it if the insert or the
    // commit fails later.
    if (kept != 0) held_.insert(kept);
  }

  void Release(Session& engine, std::int64_t number, const std::string&) noexcept override {
    // Does not consult held_: the lock belongs to the server session, and ClaimedSession::Release
    // comes here through a new object whose set is empty.
    Unlock(engine, number);
  }

 private:
  // Does not wait: a lock held elsewhere gives false at once. The lock is tied to the session and
  // not to the transaction, so neither commit nor rollback frees it.
  bool TryLock(Session& engine, std::int64_t number) {
    const bool taken =
        engine.Execute("SELECT pg_try_advisory_lock($1, $2)", {kAdvisoryLockSpace, number})
            .rows.at(0)
            .at(0)
            .AsInt64() != 0;
    if (taken) held_.insert(number);
    return taken;
  }

  static void Unlock(Session& engine, std::int64_t number) noexcept {
    try {
      engine.Execute("SELECT pg_advisory_unlock($1, $2)", {kAdvisoryLockSpace, number});
    } catch (...) {
      // The server drops it with the connection.
    }
  }

  std::set<std::int64_t> held_;
};

std::unique_ptr<Liveness> LivenessOf(Session& engine) {
  if (engine.Kind() == EngineKind::kPostgreSql) return std::make_unique<LockLiveness>();
  return std::make_unique<ProcessLiveness>();
}

// A session number of 0 means that none was found.
struct Claimed {
  std::int64_t session = 0;
  std::int64_t audit = 0;
};

// One attempt, in the transaction the caller opened.
Claimed ClaimOnce(Session& engine, Liveness& liveness, const SessionRecord& record,
                  const std::string& holder) {
  std::set<std::int64_t> used;
  const Result rows = engine.Execute("SELECT SESSION_NUMBER, HOLDER FROM DBSERVER_SESSION");
  for (const Row& row : rows.rows) {
    const std::int64_t number = row[0].AsInt64();
    const std::string row_holder = row[1].AsString();
    if (liveness.Lives(engine, number, row_holder)) {
      used.insert(number);
    } else {
      // The holder is part of the condition, so a row that another session has meanwhile written
      // under the same number is left alone.
      engine.Execute("DELETE FROM DBSERVER_SESSION WHERE SESSION_NUMBER = $1 AND HOLDER = $2",
                     {number, row_holder});
    }
  }
  Claimed claimed;
  for (std::int64_t n = kFirstSessionNumber; n <= kLastSessionNumber; ++n) {
    // The lowest free number wins. On PostgreSQL, Take also passes over a number that has no
    // visible row yet but is locked by a claim still under way.
    if (!used.contains(n) && liveness.Take(engine, n)) {
      claimed.session = n;
      break;
    }
  }
  // Frees the locks that Lives gathered on other dead numbers. When no number was found this
  // passes 0 and frees them all before the error below.
  liveness.GiveBack(engine, claimed.session);
  if (claimed.session == 0) throw base::EDatabaseError("Every session number is taken");
  // Raising and reading the counter in one statement keeps two claims from getting the same
  // number: from 41 it becomes 42, and 42 is returned. A rollback takes the step back as well.
  claimed.audit = engine
                      .Execute(
                          "UPDATE DBSERVER_COUNTER SET LAST_NUMBER = LAST_NUMBER + 1 "
                          "WHERE NAME = 'AUDSID' RETURNING LAST_NUMBER")
                      .rows.at(0)
                      .at(0)
                      .AsInt64();
  const ProcessFacts p = ThisProcess();
  // If another session has inserted the same number first, this fails with a unique violation,
  // which Claim answers with a new attempt.
  engine.Execute(
      "INSERT INTO DBSERVER_SESSION (SESSION_NUMBER, AUDIT_NUMBER, PRODUCT, USERNAME, OSUSER, "
      "MACHINE, PROGRAM, PROCESS, LOGON_TIME, HOLDER) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, "
      "$10)",
      {claimed.session, claimed.audit, record.product == Product::kOracle ? "ORACLE" : "MSSQL",
       record.user, p.os_user, p.machine, record.program.empty() ? p.program : record.program,
       std::to_string(p.pid), base::Variant::FromDateTime(base::Now()), holder});
  return claimed;
}

}  // namespace

std::unique_ptr<ClaimedSession> ClaimedSession::Claim(Session& engine,
                                                      const SessionRecord& record) {
  const std::unique_ptr<Liveness> liveness = LivenessOf(engine);
  // Made once and used for all attempts, so there is a single token to remove at the end.
  const std::string holder = liveness->NewHolder(engine);
  // Has no end condition: the loop is left by the return or by a throw.
  for (int attempt = 1;; ++attempt) {
    engine.Begin();
    try {
      const Claimed claimed = ClaimOnce(engine, *liveness, record, holder);
      engine.Commit();
      return std::unique_ptr<ClaimedSession>(
          new ClaimedSession(claimed.session, claimed.audit, holder));
    } catch (const EngineError& e) {
      if (engine.InTransaction()) engine.Rollback();
      // The rollback undoes the rows but not the advisory locks, so these are given back
      // separately before the next attempt.
      liveness->GiveBack(engine, 0);
      // Only a lost race is worth another try; the fifth loss, or any other engine error, goes to
      // the caller.
      if (e.Kind() != ErrorKind::kUniqueViolation || attempt == kClaimAttempts) {
        liveness->Release(engine, 0, holder);
        throw;
      }
    } catch (...) {
      if (engine.InTransaction()) engine.Rollback();
      liveness->GiveBack(engine, 0);
      liveness->Release(engine, 0, holder);
      // Failures that are not engine errors, such as having no number left, get the same cleaning
      // up but no new attempt.
      throw;
    }
  }
}

// Cannot give the number back, as it has no engine session to do it with; the owner calls Release
// before closing the engine.
ClaimedSession::~ClaimedSession() = default;

void ClaimedSession::Release(Session& engine) noexcept {
  if (released_) return;
  // Set before the work, so a second call does nothing even if the deletion below fails.
  released_ = true;
  try {
    engine.Execute("DELETE FROM DBSERVER_SESSION WHERE SESSION_NUMBER = $1 AND HOLDER = $2",
                   {session_number_, holder_});
  } catch (...) {
    // Left for the next claim to take away.
  }
  // Comes after the deletion, so the number is still guarded while its row goes. It also runs when
  // the deletion failed; the row left behind then counts as dead at the next claim.
  LivenessOf(engine)->Release(engine, session_number_, holder_);
}

}  // namespace platform::dbserver
