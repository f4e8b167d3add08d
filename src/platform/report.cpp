#include "report.h"

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <initializer_list>

namespace {

constexpr const char* kFirstLine = "Sorry, but the following module had something to say:";

void (*screenRelease)() = nullptr;

void WriteReportFile(const char* module, const char* message) {
  FILE* file = std::fopen("error.txt", "wb");
  if (!file) return;
  std::fprintf(file, "%s\r\n\r\n%s\r\n%s\r\n", kFirstLine, module, message);
  std::fclose(file);
}

// Signal-safe: builds the line by hand and writes it with one call.
void WriteRuntimeErrorLine(int code, uintptr_t address, const char* detail) {
  char line[512];
  size_t n = 0;
  auto put = [&](const char* text) {
    while (*text && n < sizeof line - 1) line[n++] = *text++;
  };
  put("Runtime error ");
  char digits[12];
  int d = 0;
  unsigned value = static_cast<unsigned>(code);
  do digits[d++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) && d < 11);
  while (d > 0 && n < sizeof line - 1) line[n++] = digits[--d];
  put(" at 0x");
  const uint64_t wide = address;  // 32 bits in the web build
  for (int shift = (wide >> 32) ? 60 : 28; shift >= 0; shift -= 4)
    if (n < sizeof line - 1) line[n++] = "0123456789ABCDEF"[(wide >> shift) & 15];
  if (detail && *detail) {
    put(": ");
    put(detail);
  }
  line[n++] = '\n';
  ssize_t ignored = write(STDERR_FILENO, line, n);
  (void)ignored;
}

void OnTerminate() {
  const char* detail = "unhandled exception";
  if (std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& e) {
      detail = e.what();
    } catch (...) {
    }
  }
  RuntimeError(217, detail);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
  int code = 217;
  const char* detail = "abort";
  if (signal == SIGSEGV || signal == SIGBUS) code = 216, detail = "access violation";
  if (signal == SIGFPE) code = 200, detail = "division by zero";
  if (signal == SIGILL) detail = "illegal instruction";
  uintptr_t address = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
#if defined(__x86_64__) && defined(REG_RIP)
  if (context)
    address = static_cast<uintptr_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#else
  (void)context;
#endif
  WriteRuntimeErrorLine(code, address, detail);
  _exit(code);
}

}  // namespace

void ReportFatal(const char* module, const char* message) {
  // Also on stderr: without a display, or where error.txt cannot be written,
  // that line is all anyone sees.
  std::fprintf(stderr, "kestrel: %s: %s\n", module, message);
  WriteReportFile(module, message);
  if (screenRelease) screenRelease();
  // Out at once: the music and the rasteriser still run threads of their own.
  std::fflush(nullptr);
  std::_Exit(1);
}

void RuntimeError(int code, const char* detail) {
  WriteRuntimeErrorLine(code, reinterpret_cast<uintptr_t>(__builtin_return_address(0)), detail);
  if (screenRelease) screenRelease();
  std::fflush(nullptr);
  std::_Exit(code);
}

void SetScreenRelease(void (*release)()) { screenRelease = release; }

void InstallRuntimeErrorHandlers() {
  std::set_terminate(OnTerminate);
#ifdef __EMSCRIPTEN__
  return;  // no signals in a browser: a trap there stops the page's script
#endif
  // A stack overflow needs a stack of its own to report on.
  static char alternateStack[64 * 1024];
  stack_t stack = {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
  struct sigaction action = {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
#ifdef KESTREL_SANITIZE
  // The sanitizer's own handler names a bad access and prints where it happened.
  for (int signal : {SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
#else
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(signal, &action, nullptr);
#endif
}
