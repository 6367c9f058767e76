/*
 * Runs the same searches on many threads at once and compares each answer with one computed
 * beforehand on a single thread. Even-numbered threads use the C++ interface and odd ones the C
 * face, and both are reduced to the same string of result text plus ending. Comparison waits until
 * the workers have been joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "library/point_sets.h"
#include "zirkona/zirkona.h"
#include "zirkona/zirkona.hpp"

namespace zirkona::testing {
namespace {

// The result file and the ending, as bytes.
std::string fingerprint(const Result& result) {
  return result_text(result) + std::to_string(static_cast<int>(result.ending));
}

TEST(Threads, ManySearchesAtOnceGiveWhatOneAloneGives) {
  const std::vector<std::vector<Point>> sets = library_point_sets(300);
  std::vector<std::string> expected;
  for (const auto& set : sets) expected.push_back(fingerprint(enclosing_circle(set)));

  // hardware_concurrency may return 0 when the number is unknown; 16 threads still run then.
  const unsigned threads = std::max(16u, 2 * std::thread::hardware_concurrency());
  std::vector<std::vector<std::string>> found(threads, std::vector<std::string>(sets.size()));
  // Holds the workers back until the last one has started, so that their searches overlap.
  std::latch start(threads);
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread begins elsewhere in the sets, half of them through the C face.
      for (std::size_t k = 0; k < sets.size(); ++k) {
        // With 303 sets, thread 1 begins at set 37 and thread 9 at 333 % 303 = 30; each thread
        // still visits every set once.
        const std::size_t i = (k + t * 37) % sets.size();
        if (t % 2 == 0) {
          // Each thread writes only to its own row, sized beforehand, so no lock is needed.
          found[t][i] = fingerprint(enclosing_circle(sets[i]));
          continue;
        }
        std::vector<double> xy;
        for (const Point& p : sets[i]) xy.insert(xy.end(), {p.x, p.y});
        zirkona_result out{};
        zirkona_enclosing_circle(xy.data(), sets[i].size(), &out);
        char text[512];
        zirkona_result_text(&out, text, sizeof text);
        found[t][i] = std::string(text) + std::to_string(out.ending);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  for (unsigned t = 0; t < threads; ++t) {
    for (std::size_t i = 0; i < sets.size(); ++i)
      ASSERT_EQ(found[t][i], expected[i]) << "thread " << t << " set " << i;
  }
}

}  // namespace
}  // namespace zirkona::testing
