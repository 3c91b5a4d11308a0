// The program's version, set once by the build (CMake's project version), so
// the window title, trawlix-scan --version and the packages agree.
#pragma once

#ifndef TRAWLIX_VERSION_TEXT
#define TRAWLIX_VERSION_TEXT "0.0.0"
#endif

static const char trawlix_version[] = TRAWLIX_VERSION_TEXT;
