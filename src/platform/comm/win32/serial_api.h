// The serial operations the device link calls, on Windows: the system's own serial API of kernel32
// (CreateFileA, Get/SetCommTimeouts, Get/SetCommState, WriteFile, ReadFile, CloseHandle, Sleep,
// GetLastError) with its own records (DCB, COMMTIMEOUTS). Nothing of it is wrapped.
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
