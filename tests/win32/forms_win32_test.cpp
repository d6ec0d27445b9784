// The Win32 backend: the tool's window realised as native controls (under Wine on an X display), and
// the model's changes, clicks and timer ticks passing between the controls and their windows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "message_loop.h"
#include "platform/forms/backend.h"
#include "platform/forms/win32/win32_backend.h"
#include "platform/text/utf16.h"
#include "ui/MUnit.h"

namespace {

using win32forms::NativeOf;

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

std::wstring TextOf(HWND window) {
  wchar_t text[4096] = L"";
  GetWindowTextW(window, text, 4096);
  return text;
}

LONG_PTR Style(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }

LOGFONTW FontOf(HWND window) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
  return font;
}

class TMainWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Application->SetTitleFromProgram("zanbrel.exe");
    Application->SetBackend(&PlatformBackend());
    Application->CreateForm(Main);
    PlatformBackend().Show(*Main);
    Pump();
  }
  static void TearDownTestSuite() {
    delete Main;
    Main = nullptr;
    Application->SetBackend(nullptr);
  }
};

TEST_F(TMainWindow, IsAFixedWindowWithTheClientSizeCentredOnTheDesktop) {
  HWND window = NativeOf(*Main);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(ClassOf(window), win32forms::kFormClass);
  EXPECT_EQ(TextOf(window), L"Zanbrel");
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(client.right, 679);
  EXPECT_EQ(client.bottom, 769);
  const LONG_PTR style = Style(window);
  EXPECT_EQ(style & (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX), WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX);
  EXPECT_EQ(style & (WS_MAXIMIZEBOX | WS_THICKFRAME), 0);
  RECT frame, work;
  GetWindowRect(window, &frame);
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  EXPECT_LE(std::abs((frame.left - work.left) - (work.right - frame.right)), 1);
  EXPECT_LE(std::abs((frame.top - work.top) - (work.bottom - frame.bottom)), 1);
}

TEST_F(TMainWindow, UsesTahomaAndTheMemoFixedsysInTheRussianCharacterSet) {
  const LOGFONTW button = FontOf(NativeOf(*Main->AcceptButton1));
  EXPECT_STREQ(button.lfFaceName, L"Tahoma");
  EXPECT_EQ(button.lfHeight, -11);
  const LOGFONTW memo = FontOf(NativeOf(*Main->Memo1));
  EXPECT_STREQ(memo.lfFaceName, L"Fixedsys");
  EXPECT_EQ(memo.lfHeight, -13);
  EXPECT_EQ(memo.lfCharSet, RUSSIAN_CHARSET);
}

// The face the system gives the memo's Fixedsys draws the log's Russian in even cells (under Wine the
// prefix's replacement, DejaVu Sans Mono: Wine's own Fixedsys has no Cyrillic, and without the
// replacement it falls back to a proportional face).
TEST_F(TMainWindow, TheMemosFixedsysIsAMonospaceFaceWithCyrillic) {
  HWND memo = NativeOf(*Main->Memo1);
  HDC dc = GetDC(memo);
  HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(memo, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const auto width = [&](const wchar_t* text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
    return size.cx;
  };
  const LONG w = width(L"W"), i = width(L"i"), zhe = width(L"\u0416"), ya = width(L"\u044f");
  const LONG line = width(L"\u0412\u043a\u043b\u044e\u0447\u0435\u043d (Idling) - 11h");
  SelectObject(dc, previous);
  ReleaseDC(memo, dc);
  EXPECT_EQ(metrics.tmCharSet, RUSSIAN_CHARSET);
  EXPECT_EQ(metrics.tmPitchAndFamily & TMPF_FIXED_PITCH, 0) << "the bit set means a proportional face";
  EXPECT_GT(w, 0);
  EXPECT_EQ(i, w);
  EXPECT_EQ(zhe, w);
  EXPECT_EQ(ya, w);
  EXPECT_EQ(line, 22 * w);
}

TEST_F(TMainWindow, ControlsAreTheSystemsOwnButTheLogWithTheirTexts) {
  EXPECT_EQ(ClassOf(NativeOf(*Main->AcceptButton1)), L"Button");
  EXPECT_EQ(TextOf(NativeOf(*Main->AcceptButton1)), text::Utf8ToUtf16("Принять Stack1"));
  EXPECT_EQ(ClassOf(NativeOf(*Main->Label1)), L"Static");
  EXPECT_EQ(TextOf(NativeOf(*Main->Label1)), text::Utf8ToUtf16("Порт подключения:"));
  EXPECT_EQ(Style(NativeOf(*Main->Label1)) & SS_NOPREFIX, 0) << "'&' marks the accelerator";
  HWND group = NativeOf(*Main->GroupBox1);
  EXPECT_EQ(Style(group) & BS_TYPEMASK, BS_GROUPBOX);
  EXPECT_EQ(TextOf(group), text::Utf8ToUtf16(" Каналы: "));

  HWND combo = NativeOf(*Main->ComboBox1);
  EXPECT_EQ(Style(combo) & 3, CBS_DROPDOWNLIST);
  ASSERT_EQ(SendMessageW(combo, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(combo), L"COM1");

  // The log is the window of our own, a tab stop with the client edge and no scroll bars.
  HWND memo = NativeOf(*Main->Memo1);
  EXPECT_EQ(ClassOf(memo), win32forms::kLogClass);
  EXPECT_EQ(Style(memo) & (WS_TABSTOP | WS_VSCROLL | WS_HSCROLL), WS_TABSTOP);
  EXPECT_EQ(GetWindowLongPtrW(memo, GWL_EXSTYLE) & WS_EX_CLIENTEDGE, WS_EX_CLIENTEDGE);

  HWND list = NativeOf(*Main->ListBox1);
  EXPECT_FALSE(IsWindowEnabled(list));
  EXPECT_EQ(Style(list) & LBS_NOINTEGRALHEIGHT, LBS_NOINTEGRALHEIGHT);
  EXPECT_EQ(SendMessageW(list, LB_GETITEMHEIGHT, 0, 0), 13);

  // Positions are the model's, within the parent.
  RECT button;
  GetWindowRect(NativeOf(*Main->AcceptButton1), &button);
  MapWindowPoints(nullptr, NativeOf(*Main->Panel2), reinterpret_cast<POINT*>(&button), 2);
  EXPECT_EQ(button.left, 3);
  EXPECT_EQ(button.top, 3);
  EXPECT_EQ(button.right - button.left, 88);
  EXPECT_EQ(button.bottom - button.top, 26);
}

TEST_F(TMainWindow, TabMovesThroughTheControlsInTheirTabOrder) {
  HWND window = NativeOf(*Main);
  const std::vector<TControl*> expected = {
      Main->Memo1,         Main->ComboBox1,  Main->ConButton, Main->AcceptButton1, Main->ReturnButton,
      Main->AcceptButton2, Main->HoldButton, Main->Button1,   Main->UnInhButton,   Main->InhibButton};
  HWND at = nullptr;
  for (TControl* control : expected) {
    at = GetNextDlgTabItem(window, at, FALSE);
    EXPECT_EQ(at, NativeOf(*control)) << control->Name;
  }
  EXPECT_EQ(GetNextDlgTabItem(window, at, FALSE), NativeOf(*Main->Memo1)) << "and round again";
}

TEST_F(TMainWindow, LogLinesAreAppendedAndClearedInTheMemo) {
  HWND memo = NativeOf(*Main->Memo1);
  Main->Memo1->Lines.Add("Включен (Idling) - 11h");
  Main->Memo1->Lines.Add("Подтверждено (ACK) - 50h");
  EXPECT_EQ(TextOf(memo), text::Utf8ToUtf16("Включен (Idling) - 11h\r\nПодтверждено (ACK) - 50h\r\n"));
  Main->Memo1->Lines.Clear();
  EXPECT_EQ(TextOf(memo), L"");
}

TEST_F(TMainWindow, TheChannelListAndTheVersionLabelsFollowTheModel) {
  HWND list = NativeOf(*Main->ListBox1);
  Main->ListBox1->Items.Add("01 - 10");
  Main->ListBox1->Items.Add("02 - 50");
  ASSERT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 2);
  wchar_t item[32] = L"";
  SendMessageW(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(item));
  EXPECT_STREQ(item, L"02 - 50");
  Main->ListBox1->Items.Clear();
  EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);

  HWND label = NativeOf(*Main->Label5);
  RECT before;
  GetWindowRect(label, &before);
  Main->Label5->SetCaption("V1.23-&Б");
  EXPECT_EQ(TextOf(label), text::Utf8ToUtf16("V1.23-&Б"));
  RECT after;
  GetWindowRect(label, &after);
  EXPECT_GT(after.right - after.left, before.right - before.left)
      << "an auto-sized label grows with its text";
  Main->Label5->SetCaption("");

  Main->ComboBox1->SetEnabled(false);
  EXPECT_FALSE(IsWindowEnabled(NativeOf(*Main->ComboBox1)));
  Main->ComboBox1->SetEnabled(true);
  EXPECT_TRUE(IsWindowEnabled(NativeOf(*Main->ComboBox1)));
}

// A small form of its own for clicks, selections and ticks.
class SmallForm : public TForm {
 public:
  explicit SmallForm(TComponent* owner) : TForm(owner) {
    ClientWidth = 200;
    ClientHeight = 100;
    SetCaption("Small");
    button = new TButton(this);
    button->SetParent(this);
    button->SetBounds(10, 10, 80, 24);
    button->SetCaption("Go");
    button->TabOrder = 0;
    combo = new TComboBox(this);
    combo->SetParent(this);
    combo->SetBounds(100, 10, 80, 21);
    combo->TabOrder = 1;
    combo->Items.Add("COM1");
    combo->Items.Add("COM2");
    combo->SetItemIndex(0);
    timer = new TTimer(this);
    timer->SetInterval(20);
    timer->SetEnabled(false);
    deadline = new TTimer(this);
    deadline->SetInterval(10000);
    deadline->SetEnabled(false);
  }
  TButton* button;
  TComboBox* combo;
  TTimer* timer;
  TTimer* deadline;
};

TEST(Win32Backend, AClickRunsTheHandlerAndTheComboTellsTheModel) {
  SmallForm form(nullptr);
  int clicks = 0;
  form.button->OnClick = [&](TObject*) { ++clicks; };
  PlatformBackend().Show(form);
  SendMessageW(NativeOf(*form.button), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(clicks, 1);
  form.button->SetEnabled(false);
  SendMessageW(NativeOf(*form.button), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(clicks, 1) << "a disabled button is not clicked";

  HWND combo = NativeOf(*form.combo);
  SendMessageW(combo, CB_SETCURSEL, 1, 0);
  SendMessageW(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
  EXPECT_EQ(form.combo->Text(), "COM2");
}

TEST(Win32Backend, TheTimerTicksThroughTheMessageLoopUntilStopped) {
  SmallForm form(nullptr);
  int ticks = 0;
  form.timer->OnTimer = [&](TObject*) {
    if (++ticks == 3) {
      form.timer->SetEnabled(false);
      PlatformBackend().Quit();
    }
  };
  form.deadline->OnTimer = [&](TObject*) { PlatformBackend().Quit(); };  // bounds the wait
  PlatformBackend().Show(form);
  form.timer->SetEnabled(true);
  form.deadline->SetEnabled(true);
  PlatformBackend().Run();
  EXPECT_EQ(ticks, 3);
}

}  // namespace

// The programs that show these windows say in their manifest (resource 1 of type 24, RT_MANIFEST) that
// they are aware of each monitor's DPI, so the system does not stretch them: zanbrel.exe, and this test
// program, which links the same backend.
TEST(ManifestWin32, TheProgramsDeclareThemselvesAwareOfEachMonitorsDpi) {
  const std::wstring exe = text::Utf8ToUtf16(ZANBREL_EXE);
  HMODULE window =
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(window, nullptr) << ZANBREL_EXE;
  for (HMODULE program : {window, GetModuleHandleW(nullptr)}) {
    HRSRC found = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr);
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(program, found)));
    ASSERT_NE(bytes, nullptr);
    const std::string manifest(bytes, SizeofResource(program, found));
    EXPECT_NE(manifest.find("<dpiAware xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\">"
                            "true/pm</dpiAware>"),
              std::string::npos)
        << manifest;
    EXPECT_NE(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">"
                            "PerMonitorV2, PerMonitor</dpiAwareness>"),
              std::string::npos)
        << manifest;
  }
  FreeLibrary(window);
}
