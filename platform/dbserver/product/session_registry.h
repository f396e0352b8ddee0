// Session numbers. Every live session of a stand-in database holds one row of
// DBSERVER_SESSION (product_objects.h): a SESSION_NUMBER that no other live session holds
// (Oracle's SID, SQL Server's SPID) and an AUDIT_NUMBER given once in the database's life
// (Oracle's AUDSID). A session claims its row in a transaction, after taking away the rows
// of sessions that are surely gone:
//   - PostgreSQL: a session holds an advisory lock on its number for as long as its
//     connection lives; the server drops the lock when the connection ends, however it
//     ended. A number whose lock another session can take belongs to nobody. This holds
//     for sessions of any host.
//   - SQLite: a row names the process that holds it (host, boot, process id namespace,
//     process id and start time) and the session within that process. A row is gone when
//     its process has ended, or, in this very process, when its session has closed. Rows
//     of another host or process namespace are kept: nothing here can tell.
// Session numbers start at kFirstSessionNumber (the products keep the low numbers for
// their own background sessions) and stay below 32768 (SQL Server's SPID is a smallint).
// Audit numbers start above 100000, so that they never look like session numbers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/dbserver/engine/engine.h"
#include "platform/dbserver/product/product.h"

namespace platform::dbserver {

inline constexpr std::int64_t kFirstSessionNumber = 51;

// What the row shows of the session (V$SESSION).
struct SessionRecord {
  Product product = Product::kOracle;
  std::string user;
  std::string program;
};

// A claimed row. Owned by the product session; belongs to its thread.
class ClaimedSession {
 public:
  // Claims a number for the session of `engine`.
  // REQUIRES: no transaction open on `engine`; the stand-in's objects installed.
  // THROWS EngineError when the engine refuses, base::EDatabaseError when every number is
  // taken.
  static std::unique_ptr<ClaimedSession> Claim(Session& engine, const SessionRecord& record);

  ~ClaimedSession();
  ClaimedSession(const ClaimedSession&) = delete;
  ClaimedSession& operator=(const ClaimedSession&) = delete;

  std::int64_t SessionNumber() const { return session_number_; }
  std::int64_t AuditNumber() const { return audit_number_; }

  // Takes the row away (and on PostgreSQL gives the lock back).
  // REQUIRES: `engine` is the session that claimed it, with no transaction open. A failure
  // is dropped: the row is then taken away by the next claim that sees its holder gone.
  void Release(Session& engine) noexcept;

 private:
  ClaimedSession(std::int64_t session_number, std::int64_t audit_number, std::string holder)
      : session_number_(session_number), audit_number_(audit_number), holder_(std::move(holder)) {}

  std::int64_t session_number_;
  std::int64_t audit_number_;
  std::string holder_;
  bool released_ = false;
};

}  // namespace platform::dbserver
