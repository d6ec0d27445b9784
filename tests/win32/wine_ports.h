// Test kit for the Windows-side suites: the ports this run mapped in its own Wine prefix.
//
//   Environment  an environment variable's value, or ""
//   MappedPort   where Wine's port registry sends a COM name in this prefix, or "" when it is not mapped
#pragma once

#include <cstdlib>
#include <string>

#include "platform/text/utf16.h"
#include "platform/windows_api.h"

inline std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

inline std::string MappedPort(const wchar_t* name) {
  wchar_t target[1024] = L"";
  DWORD size = sizeof target;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, L"Software\\Wine\\Ports", name, RRF_RT_REG_SZ, nullptr, target,
                   &size) != ERROR_SUCCESS)
    return "";
  return text::Utf16ToUtf8(target);
}
