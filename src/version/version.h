// version.h - the version kestrel, hwl and texgen print for --version: the
// project's (CMakeLists.txt), then "(git <description>)" when built from a
// checkout.
#pragma once

extern const char* const kKestrelVersion;
