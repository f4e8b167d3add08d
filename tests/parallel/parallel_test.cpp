// ParallelFor: every row exactly once, from one caller or two at once.
#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Runs ParallelFor over `count` rows and checks each ran once, with a valid slot.
void ExpectEveryRowOnce(int count, int block) {
  std::vector<std::atomic<int>> runs(count);
  std::atomic<bool> badSlot{false}, badBlock{false};
  ParallelFor(count, block, [&](int slot, int first, int last) {
    if (slot < 0 || slot >= kParallelSlots) badSlot = true;
    if (first < 0 || last > count || last - first > block || first >= last) badBlock = true;
    for (int row = first; row < last; ++row) runs[row].fetch_add(1);
  });
  EXPECT_FALSE(badSlot);
  EXPECT_FALSE(badBlock);
  for (int row = 0; row < count; ++row) ASSERT_EQ(runs[row].load(), 1) << "row " << row;
}

TEST(ParallelFor, RunsEveryRowOnceWithAndWithoutTheHelper) {
  const struct {
    int count, block;
  } cases[] = {{0, 4}, {1, 4}, {4, 4}, {5, 4}, {1000, 1}, {1000, 7}, {4096, 16}};
  for (bool helpers : {true, false}) {
    UseParallelHelpers(helpers);
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.count << " rows in blocks of " << c.block);
      ExpectEveryRowOnce(c.count, c.block);
    }
  }
  UseParallelHelpers(true);
}

TEST(ParallelFor, WithoutTheHelperEveryRowRunsOnTheCaller) {
  UseParallelHelpers(false);
  const std::thread::id caller = std::this_thread::get_id();
  bool elsewhere = false;
  ParallelFor(256, 8, [&](int slot, int, int) {
    if (slot != 0 || std::this_thread::get_id() != caller) elsewhere = true;
  });
  EXPECT_FALSE(elsewhere);
  UseParallelHelpers(true);
}

// Two threads share the pool at once, many times over, each with its own rows.
TEST(ParallelFor, TwoCallersAtOnce) {
  std::atomic<int> failures{0};
  auto caller = [&] {
    for (int round = 0; round < 300; ++round) {
      std::vector<std::atomic<int>> runs(97);
      ParallelFor(97, 3, [&](int, int first, int last) {
        for (int row = first; row < last; ++row) runs[row].fetch_add(1);
      });
      for (const std::atomic<int>& r : runs)
        if (r.load() != 1) failures.fetch_add(1);
    }
  };
  std::thread other(caller);
  caller();
  other.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
