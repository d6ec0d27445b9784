// Texts on Windows: UTF-8 to UTF-16 and back through the system's converters, the Windows-1251
// conversion checked against the system's own code page 1251, and the system's error messages.
#include <gtest/gtest.h>

#include <string>

#include "platform/comm/port_names.h"
#include "platform/text/cp1251.h"
#include "platform/text/utf16.h"

namespace {

TEST(Utf16, CyrillicCaptionsBecomeTheirCodeUnits) {
  EXPECT_EQ(text::Utf8ToUtf16("Принять Stack1"), L"\u041F\u0440\u0438\u043D\u044F\u0442\u044C Stack1");
  EXPECT_EQ(text::Utf8ToUtf16(" Каналы: "), L" \u041A\u0430\u043D\u0430\u043B\u044B: ");
  EXPECT_EQ(text::Utf8ToUtf16(""), L"");
}

TEST(Utf16, TextsGoThereAndBackUnchanged) {
  for (const std::string text :
       {"Порт подключения:", "Распознана купюра, канал 62, деноминация 02 (Escrow) - 13h+62h", "№ € ‰ Ё ё",
        "A&B && C"})
    EXPECT_EQ(text::Utf16ToUtf8(text::Utf8ToUtf16(text)), text);
}

TEST(Utf16, CharactersBeyondTheBasicPlaneBecomeSurrogatePairs) {
  EXPECT_EQ(text::Utf8ToUtf16("\xF0\x9F\x98\x80"), L"\xD83D\xDE00");
  EXPECT_EQ(text::Utf16ToUtf8(L"\xD83D\xDE00"), "\xF0\x9F\x98\x80");
}

TEST(Utf16, BrokenUtf8BecomesTheReplacementCharacter) {
  EXPECT_EQ(text::Utf8ToUtf16("a\xFF"
                              "b"),
            L"a\xFFFD"
            L"b");
}

// Our own Windows-1251 table (used by both builds) gives what Windows' code page 1251 gives, for
// every byte but 98h, which the code page leaves empty and we show as U+FFFD.
TEST(Cp1251, AgreesWithTheSystemsCodePageForEveryByte) {
  for (int b = 1; b < 256; ++b) {
    if (b == 0x98) continue;
    const char byte = static_cast<char>(b);
    wchar_t system[4] = L"";
    const int n = MultiByteToWideChar(1251, 0, &byte, 1, system, 4);
    ASSERT_EQ(n, 1) << "byte " << b;
    EXPECT_EQ(text::Utf8ToUtf16(text::Cp1251ToUtf8(std::string(1, byte))), std::wstring(system, 1))
        << "byte " << b;
  }
  EXPECT_EQ(text::Cp1251ToUtf8("\x98"), "\xEF\xBF\xBD");
}

std::wstring SystemMessage(DWORD error, DWORD language) {
  wchar_t buffer[512] = L"";
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error,
                                 language, buffer, 512, nullptr);
  return std::wstring(buffer, n);
}

TEST(DescribeError, IsTheSystemsMessageOnOneLine) {
  for (DWORD error :
       {ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_INVALID_HANDLE}) {
    const std::string described = comm::DescribeError(error);
    const std::wstring system = SystemMessage(error, 0);
    ASSERT_FALSE(system.empty()) << error;
    EXPECT_FALSE(described.empty());
    EXPECT_EQ(described.find_first_of("\r\n"), std::string::npos) << described;
    EXPECT_NE(described.back(), ' ');
    EXPECT_EQ(system.rfind(text::Utf8ToUtf16(described), 0), 0u)
        << described << " is not the start of the system's text";
  }
  EXPECT_NE(comm::DescribeError(ERROR_FILE_NOT_FOUND), comm::DescribeError(ERROR_ACCESS_DENIED));
}

TEST(DescribeError, ACodeWithoutAMessageIsGivenByNumber) {
  EXPECT_EQ(comm::DescribeError(0x2000ABCDu), "error 536914893");
}

TEST(PortNames, Com1AndCom2AreTheSystemsOwnNames) {
  EXPECT_EQ(comm::PortDevicePath("COM1"), "COM1");
  EXPECT_EQ(comm::PortDevicePath("COM2"), "COM2");
  EXPECT_EQ(comm::PortDevicePath("COM3"), "");
  EXPECT_EQ(comm::PortDevicePath("/dev/ttyS0"), "");
}

}  // namespace
