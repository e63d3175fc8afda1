// The start of the Windows layer: the command line's arguments in UTF-8.
#include <string>

#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

const wchar_t* const COMMAND_LINE = L"TWINLST.EXE /n1 \"C:\\Fotos M\u00fcller\\*.*\" \u0142\u00f3d\u017a";

LPWSTR WINAPI stub_command_line() { return const_cast<LPWSTR>(COMMAND_LINE); }

// `text` as the C library gives an argument: in the ANSI code page.
std::string in_ansi(const std::wstring& text) {
  std::string out(4 * text.size() + 1, '\0');
  out.resize(static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, text.c_str(), static_cast<int>(text.size()),
                                                     out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
  return out;
}

// Each argument the C library gave in the ANSI code page comes in UTF-8 as
// typed, a letter the code page lacks included; where the C library's
// argument is another (the two splits differ), or there is none, it
// stands as given.
TEST_F(Layer, ArgumentsComeFromTheCommandLineInUtf8) {
  win32.get_command_line = stub_command_line;
  const struct {
    int index;
    std::string given;
    std::string taken;
  } rows[] = {
      {1, "/n1", "/n1"},
      {2, in_ansi(L"C:\\Fotos M\u00fcller\\*.*"), "C:\\Fotos M\xC3\xBCller\\*.*"},
      {3, in_ansi(L"\u0142\u00f3d\u017a"), "\xC5\x82\xC3\xB3" "d\xC5\xBA"},
      {3, "lodz?", "lodz?"},
      {4, "extra", "extra"},
  };
  for (const auto& row : rows) EXPECT_EQ(dos_argument(row.index, row.given.c_str()), row.taken) << row.index;
}

}  // namespace
}  // namespace win32_test
