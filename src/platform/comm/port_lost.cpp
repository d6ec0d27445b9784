#include "port_lost.h"

#include "port_errors.h"

namespace comm {

bool PortLost(DWORD error) {
  switch (error) {
    case ERROR_NOT_READY:
    case ERROR_BAD_COMMAND:
    case ERROR_ACCESS_DENIED:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_REMOVED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_GEN_FAILURE:
    case net::kErrorConnectionLost: return true;
    default: return false;
  }
}

bool AbortedByLine(DWORD error, DWORD lineErrors) {
  constexpr DWORD kLineErrors = CE_RXOVER | CE_OVERRUN | CE_RXPARITY | CE_FRAME | CE_BREAK;
  return error == ERROR_OPERATION_ABORTED && (lineErrors & kLineErrors) != 0;
}

}  // namespace comm
