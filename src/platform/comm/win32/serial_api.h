// The serial operations the device link calls, on Windows: the system's own serial API of kernel32
// (CreateFileA, Get/SetCommTimeouts, Get/SetCommState, WriteFile, ReadFile, CloseHandle, Sleep,
// GetLastError) with its own records (DCB, COMMTIMEOUTS). Nothing of it is wrapped.
#pragma once

#include "platform/windows_api.h"
