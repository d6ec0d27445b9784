// The serial operations the device link calls, on Windows: the system's own serial API of kernel32
// (CreateFileA, Get/SetCommTimeouts, Get/SetCommState, WriteFile, ReadFile, CloseHandle, Sleep,
// GetLastError) with its own records (DCB, COMMTIMEOUTS), and the network serial port
// ("rfc2217://HOST:PORT", remote_port.h) behind the same calls.
//
// The calls that take a port are this layer's own (comm::port), each passing a handle of the system's
// to kernel32 unchanged and one of a network port to remote_port.h; the link, which calls them from its
// namespace, finds them there instead of the system's. Sleep and GetLastError are the system's.
#pragma once

#include "platform/windows_api.h"

namespace comm::port {

// Each with the type of the system's call of its name.
decltype(::CreateFileA) CreateFileA;
decltype(::GetCommTimeouts) GetCommTimeouts;
decltype(::SetCommTimeouts) SetCommTimeouts;
decltype(::GetCommState) GetCommState;
decltype(::SetCommState) SetCommState;
decltype(::WriteFile) WriteFile;
decltype(::ReadFile) ReadFile;
decltype(::CloseHandle) CloseHandle;

}  // namespace comm::port

// The link calls them by these names from its namespace. Each is an object there, a pointer to this
// layer's call: a name that lookup finds as an object is looked for nowhere else, so the system's call of
// the same name, which the argument types (DCB, COMMTIMEOUTS) would otherwise bring in, stays out.
namespace devlink {
inline constexpr auto CreateFileA = &comm::port::CreateFileA;
inline constexpr auto GetCommTimeouts = &comm::port::GetCommTimeouts;
inline constexpr auto SetCommTimeouts = &comm::port::SetCommTimeouts;
inline constexpr auto GetCommState = &comm::port::GetCommState;
inline constexpr auto SetCommState = &comm::port::SetCommState;
inline constexpr auto WriteFile = &comm::port::WriteFile;
inline constexpr auto ReadFile = &comm::port::ReadFile;
inline constexpr auto CloseHandle = &comm::port::CloseHandle;
}  // namespace devlink
