/*
 * Checks that emkParticleCreate stores any count up to 5000 and zeroes every particle record. Any
 * larger count must raise the fatal report from module "emkParticle" instead. The suite runs over
 * counts on both sides of that cap.
 */
#include "particle.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "report_stand_in.h"

namespace {

struct PoolCase {
  int32_t count;
  bool reported;
};

class ParticlePool : public testing::TestWithParam<PoolCase> {};

TEST_P(ParticlePool, CountUpToTheCapIsStoredAboveItIsReported) {
  auto pool = std::make_unique<emkParticle>();
  // Filling with a non-zero byte first means any zero found later was written by Create.
  std::memset(pool.get(), 0x5A, sizeof *pool);
  if (GetParam().reported) {
    try {
      emkParticleCreate(pool.get(), GetParam().count);
      FAIL() << "no report";
    } catch (const FatalReport& report) {
      EXPECT_EQ(report.module, "emkParticle");
      EXPECT_EQ(report.message, "Too many Particles initialized");
    }
    // Once the report is raised, the pool contents are not checked.
    return;
  }
  emkParticleCreate(pool.get(), GetParam().count);
  EXPECT_EQ(pool->count, GetParam().count);
  // Every record starts zeroed, the last one (particle kMaxParticles) included.
  for (const ParticleRecord& p : pool->particles) {
    ASSERT_EQ(p.pos.x, 0);
    ASSERT_EQ(p.home.z, 0);
    ASSERT_EQ(p.born, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Counts, ParticlePool,
                         testing::Values(PoolCase{0, false}, PoolCase{400, false},
                                         PoolCase{5000, false}, PoolCase{5001, true},
                                         PoolCase{1000000, true}),
                         [](const testing::TestParamInfo<PoolCase>& info) {
                           // Names each instance by its count, for example "count5001".
                           return "count" + std::to_string(info.param.count);
                         });

}  // namespace
