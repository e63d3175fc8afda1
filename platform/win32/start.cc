// The start and the end of a run on Windows: dos_init, which sets the
// layer up from nothing, and the two ways out, dos_exit and the end by
// Ctrl-C, Ctrl-Break, the console's close, a logoff or a shutdown.
//
// Those come through the console's control handler, which Windows runs on
// a thread of its own: it waits for the save's step under way (a rename of
// the program file aside and the move of the copy into its place are never
// cut in two), removes the save's copy, ends the line of a question that
// waits (Ctrl-C, Ctrl-Break), and ends the run.  The console's
// mode was never changed, so nothing needs putting back.
#include "platform/win32/start.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include "platform/services.h"
#include "platform/variables.h"
#include "platform/win32/console.h"
#include "platform/win32/drives.h"
#include "platform/win32/files.h"
#include "platform/win32/host.h"
#include "platform/win32/listfile.h"
#include "platform/win32/listing.h"
#include "platform/win32/program.h"
#include "platform/win32/search.h"
#include "platform/win32/text.h"

namespace {

// The file a catchable end of the run removes first (dos_remove_at_signal),
// "" for none.  Written by the run and read by the control handler's thread
// under the save's step.
std::wstring removal_path;

// Names on standard error each TWINLST_ variable that the run leaves
// unread, a name typed wrong (TWINLST_DRIVE_CC) most often: Windows'
// variables are one in any letter case.
void name_unknown_variables() {
  wchar_t* block = win32.get_environment_strings();
  if (block == nullptr) return;
  for (const wchar_t* entry = block; *entry != 0; entry += wcslen(entry) + 1) {
    const std::string text = narrow(entry, wcslen(entry));
    const size_t equals = text.find('=', 1);  // an entry may begin with '=' ("=C:=C:\...")
    const size_t length = equals == std::string::npos ? text.size() : equals;
    if (!variable_unknown(text.c_str(), length, true)) continue;
    char notice[512];
    unknown_variable_notice(text.c_str(), length, notice, sizeof notice);
    dos_write_error(notice);
  }
  win32.free_environment_strings(block);
}

// The argument dos_argument gave last.
std::string argument_text;

// `text` in the ANSI code page, as the C library gives the arguments.
std::string in_ansi_code_page(const wchar_t* text) {
  const int length = static_cast<int>(wcslen(text));
  if (length == 0) return std::string();
  const int count = win32.wide_char_to_multi_byte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) win32.wide_char_to_multi_byte(CP_ACP, 0, text, length, out.data(), count, nullptr, nullptr);
  return out;
}

}  // namespace

// The command line split as Windows splits it (CommandLineToArgvW), which
// the C library's split follows; an argument is taken from it only when it
// is the one the C library gave, in the ANSI code page, so that where the
// two splits differ the C library's stands.
const char* dos_argument(int index, const char* given) {
  int count = 0;
  wchar_t** arguments = win32.command_line_to_argv(win32.get_command_line(), &count);
  if (arguments == nullptr) return given;
  const bool same = index >= 0 && index < count && in_ansi_code_page(arguments[index]) == given;
  if (same) argument_text = narrow(arguments[index], wcslen(arguments[index]));
  win32.local_free(arguments);
  return same ? argument_text.c_str() : given;
}

void layer_forget() {
  drives_forget();
  searches_forget();
  files_forget();
  listings_reset();
  program_forget();
  list_file_forget();
  console_forget();
  removal_path.clear();
}

// The list file is taken before the identities, so that an entry that
// might be it is never offered; it is handed the program file's path,
// which is its list file too when the list area lies in the program file.
int dos_init() {
  layer_forget();
  win32.set_error_mode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  console_init();
  name_unknown_variables();
  win32.set_console_ctrl_handler(console_ctrl, TRUE);
  program_path_init();
  list_file_init(dos_program_path());
  program_file_init();
  return drives_init();
}

BOOL WINAPI console_ctrl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT: case CTRL_BREAK_EVENT: case CTRL_CLOSE_EVENT: case CTRL_LOGOFF_EVENT: case CTRL_SHUTDOWN_EVENT:
      break;
    default:
      return FALSE;
  }
  win32.enter_save_step();  // held to the end: the run's thread ends with the process
  if (!removal_path.empty()) win32.delete_file(removal_path.c_str());
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) console_end_line();  // the question's line
  win32.exit(CONTROL_C_EXIT);  // as Windows' own handler ends a run
  win32.leave_save_step();  // only when a test's exit returns
  return TRUE;
}

void dos_remove_at_signal(const char* path) {
  win32.enter_save_step();
  if (path != nullptr && is_host_path(path))
    removal_path = widen(path, strlen(path));
  else
    removal_path.clear();
  win32.leave_save_step();
}

// Every way out that shows a result (the usage text, the run's end, a
// failure) comes here, so a window that closes with the run waits for a
// key first.  Only a test's replacement of the exit slot returns: the run
// ends all the same.
void dos_exit(int code) {
  console_hold_window();
  win32.exit(static_cast<unsigned>(code));
  std::_Exit(code);
}
