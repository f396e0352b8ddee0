// Writers in many threads of two processes at once: none loses another's values, and a
// reader meanwhile always finds a whole store.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"
#include "registry_test_files.h"

namespace platform::registry {
namespace {

constexpr char kKey[] = "Software\\Shared";
constexpr int kProcesses = 2;
constexpr int kThreads = 4;
constexpr int kValuesPerThread = 10;

std::string ValueName(int process, int thread, int i) {
  return "P" + std::to_string(process) + "T" + std::to_string(thread) + "V" + std::to_string(i);
}

// Each thread writes through a TRegistry of its own; returns whether all writes succeeded.
bool WriteFromThreads(const std::filesystem::path& store, int process) {
  std::atomic<bool> ok{true};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      try {
        TRegistry registry(store);
        if (!registry.OpenKey(kKey, true)) ok = false;
        for (int i = 0; i < kValuesPerThread; ++i) {
          registry.WriteInteger(ValueName(process, t, i), process * 1000 + t * 100 + i);
        }
      } catch (const ERegistryException&) {
        ok = false;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return ok;
}

class RegistryConcurrency : public RegistryFilesTest {};

TEST_F(RegistryConcurrency, WritersOfThreadsInTwoProcessesLoseNothing) {
  const auto store = Path("registry.reg");
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) ::_exit(WriteFromThreads(store, p) ? 0 : 1);
    children.push_back(pid);
  }

  // A reader takes no lock; the rename must still never show it a partial file.
  int reads = 0;
  bool reader_failed = false;
  for (std::size_t done = 0; done < children.size();) {
    try {
      TRegistry reader(store);
      if (reader.OpenKeyReadOnly(kKey)) reader.GetValueNames();
      ++reads;
    } catch (const ERegistryException& e) {
      reader_failed = true;
      ADD_FAILURE() << e.Message();
    }
    done = 0;
    for (pid_t& pid : children) {
      int status = 0;
      if (pid > 0 && ::waitpid(pid, &status, WNOHANG) == pid) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed";
        pid = 0;
      }
      if (pid == 0) ++done;
    }
    if (reader_failed) break;
  }
  EXPECT_GT(reads, 0);

  TRegistry registry(store);
  ASSERT_TRUE(registry.OpenKeyReadOnly(kKey));
  EXPECT_EQ(registry.GetValueNames().size(), std::size_t{kProcesses * kThreads * kValuesPerThread});
  for (int p = 0; p < kProcesses; ++p) {
    for (int t = 0; t < kThreads; ++t) {
      for (int i = 0; i < kValuesPerThread; ++i) {
        EXPECT_EQ(registry.ReadInteger(ValueName(p, t, i)), p * 1000 + t * 100 + i);
      }
    }
  }
}

}  // namespace
}  // namespace platform::registry
