// cpu_features_probe - prints UsableCpuFeatures' answers for cpu_features_test.
#include <cstdio>

#include "cpu_features_answers.h"

int main() {
  std::printf("%s\n", AnswerBits(UsableCpuFeatures()).c_str());
  return 0;
}
