// report.h - the two ways the show stops on a failure.
#pragma once

// A failure a module detects: writes error.txt (four lines, CR LF), releases
// the window and context, restores the desktop mode, exits with status 1.
[[noreturn]] void ReportFatal(const char* module, const char* message);

// A fault no module reports (unreadable data file, unhandled exception, fatal
// signal): one line "Runtime error <code> at 0x<address>: <detail>" on stderr
// and a non-zero exit, no error.txt. Codes: 2 file not found, 100 read error
// (file too short or malformed), 216 access violation, 217 unhandled exception.
[[noreturn]] void RuntimeError(int code, const char* detail);
