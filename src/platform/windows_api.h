// <windows.h> as every Windows-only file of the platform layers includes it: without the rarely used
// parts, without the min and max macros, and without the MessageBox macro.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

// <windows.h> names its ANSI/Unicode function pairs through macros, and MessageBox is one of them:
// left defined, it would rename TApplication::MessageBox and TFormsBackend::MessageBox to
// MessageBoxA/W in every file that sees this header and leave them as they are in every file that
// does not. The window code calls the system's MessageBoxW by its full name.
#undef MessageBox
