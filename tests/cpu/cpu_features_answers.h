// cpu_features_answers.h - every answer of a CpuFeatures as one string of 0s and 1s.
#pragma once

#include <string>

#include "cpu_features.h"

inline std::string AnswerBits(const CpuFeatures& cpu) {
  const bool answers[] = {cpu.avx2,       cpu.bmi1,       cpu.bmi2,     cpu.popcnt,
                          cpu.avx512f,    cpu.avx512bw,   cpu.avx512vl, cpu.avx512dq,
                          cpu.avx512vbmi, cpu.avx512vbmi2};
  std::string bits;
  for (bool answer : answers) bits += answer ? '1' : '0';
  return bits;
}
