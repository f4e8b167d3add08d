// keep_loaded.cpp - linked into every program of the sanitizer build only:
// dlclose does nothing, so every library stays mapped until the process ends.
// LeakSanitizer finds the pointers a library keeps only while the library is
// mapped; Mesa unloads its driver (and EGL) when a display closes, after which
// what the driver still holds reads as leaked, from an unknown module.
extern "C" int dlclose(void*) { return 0; }
