// The keyboard of the Windows layer: a console read by its events (one key
// per key press, an arrow or function key one key that is not y, no key
// from a key let go or a shift), and standard input that is no console read
// as a pipe; notices on standard error; the end of a run by Ctrl-C.
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/services_cases.h"
#include "platform/win32/failure.h"
#include "tests/windows/layer_fixture.h"

namespace win32_test {
namespace {

struct Stubs {
  bool input_console = false;
  bool output_console = false;
  std::wstring console_text;  // what went to the console through WriteConsoleW
  std::deque<INPUT_RECORD> events;
  std::string bytes;  // standard input as a pipe
  DWORD pipe_end = ERROR_BROKEN_PIPE;  // how the pipe's read fails once its bytes are read
  std::string output;
  int output_fails = 0;  // writes to standard output: 0 work, 1 fail (ERROR_NO_DATA), 2 store nothing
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
// A write to standard output as stubs.output_fails says; false when it
// fails or stores nothing, *written and the last error set.
bool output_taken(LPDWORD written) {
  *written = 0;
  if (stubs.output_fails == 1) SetLastError(ERROR_NO_DATA);
  return stubs.output_fails == 0;
}
BOOL WINAPI stub_write_console(HANDLE, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
  if (!output_taken(written)) return stubs.output_fails == 2;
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
    SetLastError(stubs.pipe_end);
    return FALSE;
  }
  *static_cast<char*>(buf) = stubs.bytes[0];
  stubs.bytes.erase(0, 1);
  *got = 1;
  return TRUE;
}
BOOL WINAPI stub_write(HANDLE h, LPCVOID buf, DWORD count, LPDWORD written, LPOVERLAPPED o) {
  if (h != GetStdHandle(STD_OUTPUT_HANDLE)) return WriteFile(h, buf, count, written, o);
  if (!output_taken(written)) return stubs.output_fails == 2;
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
  EXPECT_EQ(dos_read_key(), DOS_KEY_FAILED) << "a console whose read fails gives no key";
}

// The key code tells ESC where the character does not: Wine's console gives
// ESC with the character 0.
TEST_F(Keyboard, EscapeIsTheKeyCodeWhateverTheCharacter) {
  begin(true);
  for (wchar_t c : {L'\x1b', L'\0'}) {
    stubs.events = {key(true, VK_ESCAPE, c)};
    EXPECT_EQ(dos_key_waiting(), 1);
    EXPECT_EQ(dos_read_key(), 27) << static_cast<int>(c);
  }
  stubs.events = {key(true, VK_ESCAPE, 0)};
  EXPECT_EQ(dos_read_key_echo(), 27);
  EXPECT_EQ(stubs.output, "") << "ESC is never echoed";
}

// Standard input that is no console is read as a pipe, with or without the
// echo (the cases every layer meets alike).
TEST_F(Keyboard, StandardInputThatIsNoConsoleIsReadAsAPipe) {
  for (const services_cases::PipeCase& c : services_cases::kPipeAnswers) {
    for (bool echo : {false, true}) {
      SCOPED_TRACE(testing::PrintToString(c.typed) + (echo ? " with the echo" : ""));
      begin(false);
      stubs.bytes = c.typed;
      EXPECT_EQ(dos_key_waiting(), 0);
      for (size_t i = 0; i < c.keys.size(); i++)
        EXPECT_EQ(echo ? dos_read_key_echo() : dos_read_key(), c.keys[i]) << "answer " << i;
      EXPECT_EQ(stubs.output, echo ? c.echo : "");
    }
  }
}

// A pipe or a file gets its lines ended by CR LF, as from DOS: every LF
// with a CR before it.
TEST_F(Keyboard, TextGoesToAPipeAsItsUtf8BytesWithCrLfLineEnds) {
  begin(false);
  dos_printf("%s %d\n", "\xC3\x9C", 7);
  EXPECT_EQ(stubs.output, "\xC3\x9C 7\r\n");
  stubs.output.clear();
  dos_printf("\nCancelled.\n\n");
  const char status[] = "C:\\WORK\b\b\b\b\b\b\b";
  dos_write_console(status, sizeof status - 1);
  EXPECT_EQ(stubs.output, std::string("\r\nCancelled.\r\n\r\n") + status) << "no LF, no CR added";
  EXPECT_EQ(dos_console_width(), 0) << "no console: no line to fit";
}

TEST_F(Keyboard, TextGoesToAConsoleAsUtf16) {
  begin(false, true);
  dos_printf("Host name: %s\n", "\xC3\x9C" "bersicht.txt");
  EXPECT_EQ(stubs.console_text, L"Host name: \u00DCbersicht.txt\n") << "a console's line ends as they stand";
  EXPECT_EQ(stubs.output, "") << "nothing as bytes";
  EXPECT_EQ(dos_console_width(), 80) << "a console that tells no width: 80 columns";
}

// The layer's host paths are in the long form; what the user reads names
// them as Windows shows them: "\\?\C:\..." as "C:\...", "\\?\UNC\..." as
// "\\server\...".  A long form with no other form stays, and so does a DOS path.
TEST_F(Keyboard, MessagesShowHostPathsAsWindowsShowsThem) {
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"\nThe program file \\\\?\\E:\\TWINLST.EXE is in use by another run. Cancelled.\n",
       "\r\nThe program file E:\\TWINLST.EXE is in use by another run. Cancelled.\r\n"},
      {"(\\\\?\\UNC\\server\\share\\TWINLST.EXE)", "(\\\\server\\share\\TWINLST.EXE)"},
      {"\\\\?\\unc\\pc\\s\\X", "\\\\pc\\s\\X"},
      {"in place of \\\\?\\C:\\A.EXE; the new list is in \\\\?\\C:\\A.TMP.",
       "in place of C:\\A.EXE; the new list is in C:\\A.TMP."},
      {"\\\\?\\Volume{0b1c}\\X and \\\\?\\", "\\\\?\\Volume{0b1c}\\X and \\\\?\\"},
      {"C:\\WORK\\*.* <-- Not found on other PC.", "C:\\WORK\\*.* <-- Not found on other PC."},
  };
  for (const Case& c : cases) {
    begin(false);
    dos_printf("%s", c.text);
    EXPECT_EQ(stubs.output, c.shown) << c.text;
  }
  begin(false, true);
  dos_printf("Cannot read \\\\?\\C:\\Daten M\xC3\xBCller\\TWINLST.EXE.\n");
  EXPECT_EQ(stubs.console_text, L"Cannot read C:\\Daten M\u00FCller\\TWINLST.EXE.\n") << "on a console too";
}

// Notices go to standard error, control bytes written as \\xNN and host
// paths as Windows shows them: as UTF-8 bytes to a pipe, the line ended by
// CR LF, as UTF-16 to a console.
struct ErrorStubs {
  bool console = false;
  std::string bytes;
  std::wstring text;
};
ErrorStubs errors;
HANDLE const FAKE_ERROR = reinterpret_cast<HANDLE>(0x4F3);
HANDLE WINAPI stub_std_handle(DWORD which) { return which == STD_ERROR_HANDLE ? FAKE_ERROR : GetStdHandle(which); }
BOOL WINAPI stub_error_mode(HANDLE h, LPDWORD mode) {
  *mode = 0;
  return h == FAKE_ERROR && errors.console;
}
BOOL WINAPI stub_error_write(HANDLE h, LPCVOID buf, DWORD count, LPDWORD written, LPOVERLAPPED o) {
  if (h != FAKE_ERROR) return WriteFile(h, buf, count, written, o);
  errors.bytes.append(static_cast<const char*>(buf), count);
  *written = count;
  return TRUE;
}
BOOL WINAPI stub_error_console(HANDLE h, const VOID* text, DWORD count, LPDWORD written, LPVOID) {
  if (h == FAKE_ERROR) errors.text.append(static_cast<const wchar_t*>(text), count);
  *written = count;
  return TRUE;
}

TEST_F(Layer, NoticesGoToStandardErrorWithControlBytesWrittenOut) {
  for (bool console : {false, true}) {
    errors = ErrorStubs{};
    errors.console = console;
    win32.get_std_handle = stub_std_handle;
    win32.get_console_mode = stub_error_mode;
    win32.write_file = stub_error_write;
    win32.write_console = stub_error_console;
    start_on_c();
    dos_write_error("twinlst: cannot read \\\\?\\C:\\\xC3\x9C\tX\\");
    if (console) {
      EXPECT_EQ(errors.text, L"twinlst: cannot read C:\\\u00DC\\x09X\\\n");
      EXPECT_EQ(errors.bytes, "");
    } else {
      EXPECT_EQ(errors.bytes, "twinlst: cannot read C:\\\xC3\x9C\\x09X\\\r\n");
    }
    layer_forget();
  }
}

// ----- a console that fails

// A read of a pipe that fails is no key: only a pipe whose writer is gone,
// or a file at its end, is the end of the input; the bytes read before the
// failure are answers as they were.
TEST_F(Keyboard, AFailedReadOfAPipeIsNoKey) {
  const struct {
    DWORD error;
    int last;  // what the read after the byte gives
  } rows[] = {
      {ERROR_BROKEN_PIPE, -1}, {ERROR_HANDLE_EOF, -1}, {ERROR_NOT_ENOUGH_MEMORY, DOS_KEY_FAILED},
      {ERROR_OPERATION_ABORTED, DOS_KEY_FAILED},
  };
  for (const auto& row : rows) {
    for (bool echo : {false, true}) {
      SCOPED_TRACE(std::to_string(row.error) + (echo ? " with the echo" : ""));
      begin(false);
      stubs.bytes = "y";
      stubs.pipe_end = row.error;
      EXPECT_EQ(echo ? dos_read_key_echo() : dos_read_key(), 'y');
      EXPECT_EQ(echo ? dos_read_key_echo() : dos_read_key(), row.last);
      if (row.last == DOS_KEY_FAILED) {
        char reason[128], words[128];
        dos_failure_reason(reason, sizeof reason);
        failure_words(row.error, words, sizeof words);
        EXPECT_STREQ(reason, words);
      }
    }
  }
}

// standard error, caught apart from standard output.
std::string error_bytes;
BOOL WINAPI stub_error_or_output(HANDLE h, LPCVOID buf, DWORD count, LPDWORD written, LPOVERLAPPED o) {
  if (h != FAKE_ERROR) return stub_write(h, buf, count, written, o);
  error_bytes.append(static_cast<const char*>(buf), count);
  *written = count;
  return TRUE;
}

// A question whose text could not be written, to a console or a pipe,
// takes no answer: the next read of one gives DOS_KEY_FAILED and reads
// nothing, and standard error names the failure once.  Once the text is
// written again, answers are read again.
TEST_F(Keyboard, AQuestionThatCouldNotBeShownTakesNoAnswer) {
  for (bool to_console : {false, true}) {
    for (int how : {1, 2}) {
      SCOPED_TRACE(std::string(to_console ? "a console" : "a pipe") + (how == 1 ? ", the write fails" : ", it stores nothing"));
      win32.get_std_handle = stub_std_handle;
      begin(false, to_console);
      win32.write_file = stub_error_or_output;
      error_bytes.clear();
      stubs.bytes = "y";
      stubs.output_fails = how;
      char words[128];
      failure_words(how == 1 ? ERROR_NO_DATA : ERROR_WRITE_FAULT, words, sizeof words);
      for (int question = 0; question < 2; question++) {
        dos_printf("\n\tDelete it ? (y=yes, else no): ");
        EXPECT_EQ(dos_read_key_echo(), DOS_KEY_FAILED) << "question " << question;
        char reason[128];
        dos_failure_reason(reason, sizeof reason);
        EXPECT_STREQ(reason, words);
        EXPECT_EQ(stubs.bytes, "y") << "a key was read for a question not shown";
        // Standard error is a pipe here: its line ends in CR LF.
        EXPECT_EQ(error_bytes, std::string("twinlst: cannot write to standard output (") + words + ")\r\n");
      }
      stubs.output_fails = 0;
      dos_printf("\n\tDelete it ? (y=yes, else no): ");
      EXPECT_EQ(dos_read_key_echo(), 'y');
    }
  }
}

// The end of a run by Ctrl-C, Ctrl-Break or the console's close: between
// the save's steps, the copy named for it is removed, then the run ends.
std::vector<std::string> ends;
PHANDLER_ROUTINE installed = nullptr;
BOOL WINAPI stub_install(PHANDLER_ROUTINE handler, BOOL add) {
  if (add) installed = handler;
  return TRUE;
}
void stub_enter() { ends.push_back("enter"); }
void stub_leave() { ends.push_back("leave"); }
BOOL WINAPI stub_remove(LPCWSTR path) {
  ends.push_back("delete");
  return DeleteFileW(path);
}
void stub_end(unsigned code) { ends.push_back(code == CONTROL_C_EXIT ? "exit" : "exit " + std::to_string(code)); }

TEST_F(Layer, CtrlCBetweenTheSavesStepsRemovesItsCopyAndEndsTheRun) {
  win32.set_console_ctrl_handler = stub_install;
  win32.enter_save_step = stub_enter;
  win32.leave_save_step = stub_leave;
  win32.delete_file = stub_remove;
  win32.exit = stub_end;
  make_file("TWINLST.TMP", "copy");
  start_on_c();
  EXPECT_EQ(installed, console_ctrl) << "the run installs its handler";
  dos_remove_at_signal(at_utf8("TWINLST.TMP").c_str());
  ends.clear();
  EXPECT_TRUE(console_ctrl(CTRL_C_EVENT));
  EXPECT_EQ(ends, (std::vector<std::string>{"enter", "delete", "exit", "leave"})) << "the copy goes in the save's step";
  EXPECT_FALSE(exists("TWINLST.TMP"));
  const DWORD events[] = {CTRL_BREAK_EVENT, CTRL_CLOSE_EVENT};
  for (const char* forgotten : {static_cast<const char*>(nullptr), "C:\\TWINLST.TMP"}) {
    make_file("TWINLST.TMP", "copy");
    dos_remove_at_signal(forgotten);  // a DOS path is not taken either
    for (DWORD event : events) {
      ends.clear();
      EXPECT_TRUE(console_ctrl(event));
      EXPECT_EQ(ends, (std::vector<std::string>{"enter", "exit", "leave"})) << event;
    }
    EXPECT_TRUE(exists("TWINLST.TMP")) << "a copy no longer named stays";
  }
  ends.clear();
  dos_question_about("TWINLST.TMP");  // no stop by Ctrl-Z to show it again after
  EXPECT_FALSE(console_ctrl(0x7F)) << "another event is Windows' own";
  EXPECT_TRUE(ends.empty());
}

// Ctrl-C or Ctrl-Break at a question ends its line before the run ends, so
// that what the console shows next starts on a line of its own; a line
// already ended gets no other.
std::string output_at_the_end;
std::wstring console_text_at_the_end;
void note_the_end(unsigned) {
  output_at_the_end = stubs.output;
  console_text_at_the_end = stubs.console_text;
}

TEST_F(Keyboard, CtrlCAtAQuestionEndsItsLineBeforeTheRunEnds) {
  struct Case {
    const char* shown;  // the text before Ctrl-C
    const char* ended;  // what a pipe holds at the end
  };
  const Case cases[] = {
      {"\n\tDelete it ? (y=yes, else no): ", "\r\n\tDelete it ? (y=yes, else no): \r\n"},
      {"Okay to begin ? ", "Okay to begin ? \r\n"},
      {"\tC:\\WORK\\\b\b\b\b\b\b\b\b", "\tC:\\WORK\\\b\b\b\b\b\b\b\b\r\n"},  // the status line stays
      {"done.\n", "done.\r\n"},
      {"", ""},
  };
  for (DWORD event : {CTRL_C_EVENT, CTRL_BREAK_EVENT}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::PrintToString(c.shown));
      begin(false);
      win32.exit = note_the_end;
      dos_write_console(c.shown, static_cast<int>(strlen(c.shown)));
      EXPECT_TRUE(console_ctrl(event));
      EXPECT_EQ(output_at_the_end, c.ended) << event;
      layer_forget();
    }
  }
  begin(false, true);
  win32.exit = note_the_end;
  dos_printf("Okay to begin ? ");
  int key = dos_read_key_echo();  // the console's input gone
  EXPECT_EQ(key, -1);
  EXPECT_TRUE(console_ctrl(CTRL_C_EVENT));
  EXPECT_EQ(console_text_at_the_end, L"Okay to begin ? \r\n") << "the console's cursor at the start of a line";
}

// A run that is its console's only process (Explorer opened the window for
// it) ends with a line that asks for a key, and waits for one, so that the
// window does not close with the result unread; a run that shares its
// console (with the shell it was typed into), that has no console to read,
// or that runs under Wine (which gives its console one process when it is
// run from a terminal too) ends at once.
struct WindowStubs {
  DWORD processes = 1;  // what GetConsoleProcessList answers, 0 for a failure
  bool wine = false;    // ntdll exports wine_get_version
  std::deque<INPUT_RECORD> typed_later;  // what comes once the keys typed before were dropped
  bool flushed = false;
  unsigned code = 99;
  size_t events_at_the_end = 0;
};
WindowStubs window;
DWORD WINAPI stub_process_list(LPDWORD list, DWORD count) {
  for (DWORD i = 0; i < window.processes && i < count; i++) list[i] = 100 + i;
  if (window.processes == 0) SetLastError(ERROR_INVALID_HANDLE);
  return window.processes;
}
INT_PTR WINAPI stub_wine_get_version() { return 0; }
FARPROC WINAPI stub_proc_address(HMODULE module, LPCSTR name) {
  if (std::string(name) == "wine_get_version") return window.wine ? stub_wine_get_version : nullptr;
  return GetProcAddress(module, name);
}
BOOL WINAPI stub_flush_input(HANDLE) {
  window.flushed = true;
  stubs.events = window.typed_later;
  return TRUE;
}
struct RunEnded {};
void note_the_exit(unsigned code) {
  window.code = code;
  window.events_at_the_end = stubs.events.size();
  throw RunEnded{};  // dos_exit does not return
}

TEST_F(Keyboard, ARunAloneInItsConsoleWaitsForAKeyBeforeItsWindowCloses) {
  struct Case {
    const char* what;
    DWORD processes;
    bool wine;
    bool input_console;
    bool output_console;
    bool waits;
  };
  const Case cases[] = {
      {"started from Explorer", 1, false, true, true, true},
      {"typed into a shell", 2, false, true, true, false},
      {"no process list", 0, false, true, true, false},
      {"under Wine", 1, true, true, true, false},
      {"answers from a pipe", 1, false, false, true, false},
      {"output to a file", 1, false, true, false, false},
  };
  const wchar_t prompt[] = L"Press any key to close this window.";
  for (const Case& c : cases) {
    for (unsigned code : {0u, 1u, 2u}) {
      SCOPED_TRACE(std::string(c.what) + ", exit code " + std::to_string(code));
      begin(c.input_console, c.output_console);
      window = WindowStubs{};
      window.processes = c.processes;
      window.wine = c.wine;
      window.typed_later = {key(false, 'Y', L'y'), key(true, VK_SHIFT, 0), key(true, 'X', L'x'), key(true, 'Z', L'z')};
      win32.get_console_process_list = stub_process_list;
      win32.get_proc_address = stub_proc_address;
      win32.flush_console_input_buffer = stub_flush_input;
      win32.exit = note_the_exit;
      stubs.events = {key(true, 'Y', L'y')};  // typed ahead: no answer to the prompt
      dos_printf("Okay to begin ? ");
      EXPECT_THROW(dos_exit(static_cast<int>(code)), RunEnded);
      EXPECT_EQ(window.code, code);
      const std::wstring& text = stubs.console_text;
      if (c.waits) {
        EXPECT_EQ(text, std::wstring(L"Okay to begin ? \r\n") + prompt) << "on a line of its own";
        EXPECT_TRUE(window.flushed);
        EXPECT_EQ(window.events_at_the_end, 1u) << "one key press ended the wait";
      } else {
        EXPECT_EQ(text.find(prompt), std::wstring::npos);
        EXPECT_FALSE(window.flushed);
      }
      layer_forget();
    }
  }
}

}  // namespace
}  // namespace win32_test
