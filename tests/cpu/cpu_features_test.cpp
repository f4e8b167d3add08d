// The one switch: which values of KESTREL_NO_SIMD turn every answer off, and
// that the answers stay what they were first, whatever the environment says later.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cpu_features_answers.h"
#include "run_command.h"

namespace {

std::string ProbeAnswers(const std::string& environment) {
  const CommandOutcome run = RunCommand(environment + " '" CPU_FEATURES_PROBE "'");
  EXPECT_EQ(run.status, 0) << environment;
  return run.out;
}

TEST(CpuFeatures, OnlyEmptyOrZeroLeaveTheSwitchOff) {
  const std::string processor = ProbeAnswers("env -u KESTREL_NO_SIMD");
  const std::string none = AnswerBits(CpuFeatures{}) + "\n";
  const struct {
    const char* value;
    bool off;
  } cases[] = {{"", false},  {"0", false}, {"1", true},    {"yes", true},
               {"00", true}, {" ", true},  {"false", true}};
  for (const auto& c : cases)
    EXPECT_EQ(ProbeAnswers(std::string("env KESTREL_NO_SIMD='") + c.value + "'"),
              c.off ? none : processor)
        << "KESTREL_NO_SIMD='" << c.value << "'";
}

// HWL and TexGen ask at different moments; they must get the same answers.
TEST(CpuFeatures, AnsweredOnce) {
  const CpuFeatures& first = UsableCpuFeatures();
  const std::string answers = AnswerBits(first);
  const char* before = std::getenv("KESTREL_NO_SIMD");
  const std::string saved = before != nullptr ? before : "";
  setenv("KESTREL_NO_SIMD", answers.find('1') == std::string::npos ? "0" : "1", 1);
  EXPECT_EQ(&UsableCpuFeatures(), &first);
  EXPECT_EQ(AnswerBits(UsableCpuFeatures()), answers);
  if (before != nullptr) setenv("KESTREL_NO_SIMD", saved.c_str(), 1);
  else unsetenv("KESTREL_NO_SIMD");
}

}  // namespace
