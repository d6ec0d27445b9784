// The Win32 backend's native windows, for the Windows-side tests and tools that look at them.
//
// Every realised control is one native window: the form a top-level window of the class
// kFormClass, a panel a child of kPanelClass, the others the system's own controls (BUTTON with
// BS_PUSHBUTTON or BS_GROUPBOX, STATIC, EDIT, COMBOBOX, LISTBOX).
//
//   NativeWindow  the window that realises a control, or null while its form has not been shown
#pragma once

#include "platform/windows_api.h"

#include "platform/forms/forms.h"

namespace win32forms {

inline constexpr const wchar_t* kFormClass = L"ZanbrelForm";
inline constexpr const wchar_t* kPanelClass = L"ZanbrelPanel";

HWND NativeWindow(const TControl& control);

}  // namespace win32forms
