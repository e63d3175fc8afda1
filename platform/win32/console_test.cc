// The keyboard of the Windows layer: a console read by its events (one key
// per key press, an arrow or function key one key that is not y, no key
// from a key let go or a shift), and standard input that is no console read
// as a pipe.
#include <deque>
#include <string>

#include "platform/win32/layer_fixture.h"

namespace win32_test {
namespace {

struct Stubs {
  bool input_console = false;
  bool output_console = false;
  std::wstring console_text;  // what went to the console through WriteConsoleW
  std::deque<INPUT_RECORD> events;
  std::string bytes;  // standard input as a pipe
  std::string output;
};
Stubs stubs;

INPUT_RECORD key(bool down, WORD virtual_key, wchar_t c) {
  INPUT_RECORD r{};
  r.EventType = KEY_EVENT;
  r.Event.KeyEvent.bKeyDown = down;
  r.Event.KeyEvent.wRepeatCount = 1;
  r.Event.KeyEvent.wVirtualKeyCode = virtual_key;
  r.Event.KeyEvent.uChar.UnicodeChar = c;
  return r;
}

INPUT_RECORD mouse() {
  INPUT_RECORD r{};
  r.EventType = MOUSE_EVENT;
  return r;
}

BOOL WINAPI stub_mode(HANDLE h, LPDWORD mode) {
  *mode = 0;
  return (h == GetStdHandle(STD_INPUT_HANDLE) && stubs.input_console) ||
         (h == GetStdHandle(STD_OUTPUT_HANDLE) && stubs.output_console);
}
BOOL WINAPI stub_write_console(HANDLE, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
  stubs.console_text.append(static_cast<const wchar_t*>(text), count);
  *written = count;
  return TRUE;
}
BOOL WINAPI stub_peek(HANDLE, PINPUT_RECORD r, DWORD, LPDWORD got) {
  *got = stubs.events.empty() ? 0 : 1;
  if (*got) *r = stubs.events.front();
  return TRUE;
}
BOOL WINAPI stub_read_events(HANDLE, PINPUT_RECORD r, DWORD, LPDWORD got) {
  if (stubs.events.empty()) return FALSE;  // the real call would wait
  *r = stubs.events.front();
  stubs.events.pop_front();
  *got = 1;
  return TRUE;
}
BOOL WINAPI stub_read(HANDLE h, LPVOID buf, DWORD count, LPDWORD got, LPOVERLAPPED o) {
  if (h != GetStdHandle(STD_INPUT_HANDLE)) return ReadFile(h, buf, count, got, o);
  *got = 0;
  if (stubs.bytes.empty()) {
    SetLastError(ERROR_BROKEN_PIPE);
    return FALSE;
  }
  *static_cast<char*>(buf) = stubs.bytes[0];
  stubs.bytes.erase(0, 1);
  *got = 1;
  return TRUE;
}
BOOL WINAPI stub_write(HANDLE h, LPCVOID buf, DWORD count, LPDWORD written, LPOVERLAPPED o) {
  if (h != GetStdHandle(STD_OUTPUT_HANDLE)) return WriteFile(h, buf, count, written, o);
  stubs.output.append(static_cast<const char*>(buf), count);
  *written = count;
  return TRUE;
}

class Keyboard : public Layer {
 protected:
  void begin(bool input_console, bool output_console = false) {
    stubs = Stubs{};
    stubs.input_console = input_console;
    stubs.output_console = output_console;
    win32.write_console = stub_write_console;
    win32.get_console_mode = stub_mode;
    win32.peek_console_input = stub_peek;
    win32.read_console_input = stub_read_events;
    win32.read_file = stub_read;
    win32.write_file = stub_write;
    start_on_c();
  }
};

TEST_F(Keyboard, AConsoleGivesOneKeyPerKeyPress) {
  begin(true);
  EXPECT_EQ(dos_key_waiting(), 0);
  stubs.events = {mouse(), key(false, 'Y', L'y'), key(true, VK_SHIFT, 0)};
  EXPECT_EQ(dos_key_waiting(), 0) << "no key: a mouse event, a key let go, a shift";
  EXPECT_TRUE(stubs.events.empty()) << "the events that are no key were taken out";
  stubs.events = {key(true, 'Y', L'y'), key(false, 'Y', L'y'), key(true, VK_LEFT, 0),
                  key(true, VK_SHIFT, 0), key(true, 'N', L'N'), key(true, VK_ESCAPE, 27),
                  key(true, 'E', L'\u00e9')};
  EXPECT_EQ(dos_key_waiting(), 1);
  EXPECT_EQ(dos_read_key_echo(), 'y');
  EXPECT_EQ(dos_read_key_echo(), 0) << "an arrow is one key that is not y";
  EXPECT_EQ(dos_read_key_echo(), 'N');
  EXPECT_EQ(dos_key_waiting(), 1);
  EXPECT_EQ(dos_read_key(), 27) << "ESC at any time";
  EXPECT_EQ(dos_read_key(), 0) << "a letter beyond ASCII is no answer";
  EXPECT_EQ(stubs.output, "yN") << "the echo shows the answers only";
  EXPECT_EQ(dos_read_key(), -1) << "the console's input gone";
}

TEST_F(Keyboard, StandardInputThatIsNoConsoleIsReadAsAPipe) {
  begin(false);
  stubs.bytes = std::string("y\x1b[", 3);
  EXPECT_EQ(dos_key_waiting(), 0) << "the ESC polls see no key";
  EXPECT_EQ(dos_read_key(), 'y');
  EXPECT_EQ(dos_read_key(), 27) << "every byte is one answer";
  EXPECT_EQ(dos_read_key(), '[');
  EXPECT_EQ(dos_read_key(), -1) << "at the end of the input every prompt reads as no";
  EXPECT_EQ(dos_read_key_echo(), -1);
}

TEST_F(Keyboard, TextGoesToAPipeAsItsUtf8Bytes) {
  begin(false);
  dos_printf("%s %d\n", "\xC3\x9C", 7);
  EXPECT_EQ(stubs.output, "\xC3\x9C 7\n");
  EXPECT_EQ(dos_console_width(), 80) << "no console: 80 columns";
}

TEST_F(Keyboard, TextGoesToAConsoleAsUtf16) {
  begin(false, true);
  dos_printf("Host name: %s\n", "\xC3\x9C" "bersicht.txt");
  EXPECT_EQ(stubs.console_text, L"Host name: \u00DCbersicht.txt\n");
  EXPECT_EQ(stubs.output, "") << "nothing as bytes";
}

}  // namespace
}  // namespace win32_test
