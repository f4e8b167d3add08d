// report.h - the two ways the show stops on a failure.
#pragma once

// A failure a module detects: writes error.txt in the current directory (four
// lines, CR LF; an unwritable file is skipped), gives the screen back (see
// SetScreenRelease) and exits with status 1. The music is left to end with the
// process.
[[noreturn]] void ReportFatal(const char* module, const char* message);

// A fault no module reports (unreadable data file, unhandled exception, fatal
// signal): one line "Runtime error <code> at 0x<address>: <detail>" on stderr
// and exit status <code>, no error.txt. Codes: 2 file not found, 100 read
// error (file too short or malformed), 200 division by zero, 216 access
// violation, 217 unhandled exception or abort.
[[noreturn]] void RuntimeError(int code, const char* detail);

// Routes std::terminate and the fatal signals to the run-time error line.
void InstallRuntimeErrorHandlers();

// What ReportFatal and RuntimeError call before they exit, to release the
// window and its context and give a full-screen display its desktop mode and
// cursor back. The driver sets it once at start; unset, nothing is released.
void SetScreenRelease(void (*release)());
