// report_stand_in.h - the show's two failure paths, turned into exceptions so a
// test can see which report a call makes and carry on.
#pragma once

#include <string>

struct FatalReport {
  std::string module;
  std::string message;
};

struct RuntimeFault {
  int code;
  std::string detail;
};
