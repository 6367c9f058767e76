// Times whole processes, interleaved: in every round each program runs once on each input, in an
// order shuffled anew every round, so that a slow spell of the machine, the caches and whatever the
// run before leaves behind fall on all of them alike. Prints, per program and input, the median and
// the 90th percentile of the wall times, the largest peak resident memory and the median number of
// minor page faults of its runs. Each run is a fork and exec from this small process, so the
// figures belong to the program, not to a large parent. Each program writes its own output file,
// which is synced after each run, outside the timed part: a program that syncs its result must not
// pay for the unsynced writes of the one before it.
//
// Usage: zirkona_run_timer ROUNDS OUTPUT PROGRAM... -- INPUT...
// Output lines: "program input median_ms p90_ms max_rss_kib median_minor_faults".
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct Figures {
  std::vector<double> ms;
  std::vector<long> faults;
  long peak_kib = 0;
};

// One run of `program input output`; false when it did not exit with 0.
bool run(const std::string& program, const std::string& input, const std::string& output, Figures& figures) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::execl(program.c_str(), program.c_str(), input.c_str(), output.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  const auto end = std::chrono::steady_clock::now();
  figures.ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  figures.faults.push_back(usage.ru_minflt);
  figures.peak_kib = std::max(figures.peak_kib, usage.ru_maxrss);
  if (const int fd = ::open(output.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The value below which `share` of `values` lie (0.5: the median).
template <class T>
T quantile(std::vector<T> values, double share) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(share * static_cast<double>(values.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fprintf(stderr, "usage: %s ROUNDS OUTPUT PROGRAM... -- INPUT...\n", argv[0]);
    return 2;
  }
  const int rounds = std::atoi(argv[1]);
  const std::string output = argv[2];
  std::vector<std::string> programs;
  std::vector<std::string> inputs;
  bool after_programs = false;
  for (int k = 3; k < argc; ++k) {
    const std::string argument = argv[k];
    if (argument == "--") {
      after_programs = true;
    } else {
      (after_programs ? inputs : programs).push_back(argument);
    }
  }
  if (rounds < 1 || programs.empty() || inputs.empty()) return 2;

  std::vector<Figures> figures(programs.size() * inputs.size());
  std::vector<std::size_t> order(figures.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::mt19937_64 random(20261226u);
  const auto all_once = [&](bool keep) {
    std::shuffle(order.begin(), order.end(), random);
    for (const std::size_t slot_index : order) {
      const std::size_t p = slot_index / inputs.size();
      const std::size_t i = slot_index % inputs.size();
      Figures scratch;
      if (!run(programs[p], inputs[i], output + "." + std::to_string(p),
               keep ? figures[slot_index] : scratch)) {
        std::fprintf(stderr, "run_timer: %s %s failed\n", programs[p].c_str(), inputs[i].c_str());
        std::exit(1);
      }
    }
  };
  for (int k = 0; k < 5; ++k) all_once(false);  // warm the caches
  for (int k = 0; k < rounds; ++k) all_once(true);

  for (std::size_t p = 0; p < programs.size(); ++p) {
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const Figures& slot = figures[p * inputs.size() + i];
      std::printf("%s %s %.4f %.4f %ld %ld\n", programs[p].c_str(), inputs[i].c_str(), quantile(slot.ms, 0.5),
                  quantile(slot.ms, 0.9), slot.peak_kib, quantile(slot.faults, 0.5));
    }
  }
  return 0;
}
