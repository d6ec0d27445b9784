// The message loop as the Windows-side tests run it between their steps, as the backend's own loop
// runs it: the dialog manager first (when a form is given), which moves the focus on Tab and the arrow
// keys, then the window the message is for. Input sent with SendInput reaches the windows through it.
//
//   Pump     handles what is waiting (paints, notifications, input) without waiting for more
//   PumpFor  handles what comes for that long
#pragma once

#include "platform/windows_api.h"

inline void Pump(HWND form = nullptr) {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (form != nullptr && IsDialogMessageW(form, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline void PumpFor(DWORD ms, HWND form = nullptr) {
  const ULONGLONG until = GetTickCount64() + ms;
  for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    Pump(form);
  }
}
