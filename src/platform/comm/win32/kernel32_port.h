// The local port kind on Windows: the system's own serial API of kernel32, passed through unchanged.
// Every name that is not another kind's is given to CreateFileA as it is ("COM1", "\\.\COM10"); its
// handle is the system's, so the system's calls take it too; each call returns the system's reason as
// GetLastError gave it.
#pragma once

#include "port_kind.h"

namespace comm {

class Kernel32Port : public PortKind {
 public:
  bool Claims(const std::string& device) const override;
  HANDLE Open(const std::string& device, DWORD access, DWORD share, DWORD& error) override;
  DWORD GetTimeouts(HANDLE handle, COMMTIMEOUTS* timeouts) override;
  DWORD SetTimeouts(HANDLE handle, const COMMTIMEOUTS* timeouts) override;
  DWORD GetState(HANDLE handle, DCB* dcb) override;
  DWORD SetState(HANDLE handle, const DCB* dcb) override;
  DWORD Write(HANDLE handle, const void* bytes, DWORD count, DWORD* written) override;
  DWORD Read(HANDLE handle, void* bytes, DWORD count, DWORD* got) override;
  DWORD Close(HANDLE handle) override;
};

}  // namespace comm
