// The entry when memory runs out: what it set aside at the start is given back, so that the
// failure can be thrown and told from memory the allocator already holds.
#include "platform/entry.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <new>

#include "support/process.h"

namespace zirkona::testing {
namespace {

// Takes small blocks until the allocator refuses, then asks for a block of 1 KiB (less than the
// console sets aside): under the address-space limit only memory given back can serve it. Exit
// status 0 when it was served, 3 when not.
int exhaust_then_allocate(Platform& /*platform*/) {
  void* held = nullptr;
  try {
    for (;;) {
      void* const block = ::operator new(64);
      *static_cast<void**>(block) = held;
      held = block;
    }
  } catch (const std::bad_alloc&) {
  }
  return std::malloc(1024) != nullptr ? 0 : 3;
}

// The address space this process maps, in bytes.
rlim_t mapped_bytes() {
  unsigned long pages = 0;
  if (std::FILE* const statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  return static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE));
}

TEST(Entry, MemoryRunningOutGivesBackWhatWasSetAside) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory needs more address space than any limit here";
#endif
  if (runs_emulated()) GTEST_SKIP() << "under an emulator the limit binds the emulator, which needs far more";
  const rlim_t mapped = mapped_bytes();
  ASSERT_GT(mapped, 0u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const rlimit limit{mapped + (rlim_t{8} << 20), mapped + (rlim_t{8} << 20)};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(4);
    char program[] = "zirkona";
    char input[] = "in.txt";
    char output[] = "out.txt";
    char* argv[] = {program, input, output, nullptr};
    std::_Exit(run_entry(3, argv, exhaust_then_allocate));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: nothing was given back; 4: no limit could be set";
}

}  // namespace
}  // namespace zirkona::testing
