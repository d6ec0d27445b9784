// The form toolkit on Win32's windows, for the Windows-side tests and tools that look at them.
// Everything of this backend is in the namespace win32forms (the backend itself is Win32Backend,
// PlatformBackend() on this platform), as the FLTK backend's is in fltkforms.
//
// Every realised control is one native window: the form a top-level window of the class
// kFormClass, a panel a child of kPanelClass, the memo's log a child of kLogClass (log_window.h),
// the others the system's own controls (BUTTON with BS_PUSHBUTTON or BS_GROUPBOX, STATIC, COMBOBOX,
// LISTBOX).
//
// Each window is laid out at its form's DPI (scale.h; see win32_backend.cpp), the model keeping the
// designed pixels.
//
//   NativeOf      the window that realises a control, or null while its form has not been shown
//   LogLayoutOf   where the log window of a memo stands, its selection and rows (null for others)
#pragma once

#include "platform/windows_api.h"

#include "platform/forms/forms.h"
#include "platform/forms/log_layout.h"

namespace win32forms {

inline constexpr const wchar_t* kFormClass = L"ZanbrelForm";
inline constexpr const wchar_t* kPanelClass = L"ZanbrelPanel";
inline constexpr const wchar_t* kLogClass = L"ZanbrelLog";

HWND NativeOf(const TControl& control);
const LogLayout* LogLayoutOf(HWND window);

}  // namespace win32forms
