/*
 * ReportFatal and RuntimeError throw their arguments as FatalReport and RuntimeFault exceptions.
 */
#include "report_stand_in.h"

#include "report.h"

void ReportFatal(const char* module, const char* message) { throw FatalReport{module, message}; }

void RuntimeError(int code, const char* detail) { throw RuntimeFault{code, detail}; }
