// The real Win32 calls behind `win32`, and win32_reset.
#include "platform/win32/host.h"

#include <cstdlib>

namespace {

CRITICAL_SECTION save_step;
BOOL CALLBACK init_save_step(PINIT_ONCE, PVOID, PVOID*) {
  InitializeCriticalSection(&save_step);
  return TRUE;
}
INIT_ONCE save_step_once = INIT_ONCE_STATIC_INIT;
void real_enter_save_step() {
  InitOnceExecuteOnce(&save_step_once, init_save_step, nullptr, nullptr);
  EnterCriticalSection(&save_step);
}
void real_leave_save_step() { LeaveCriticalSection(&save_step); }

size_t real_largest_free() { return 65535; }  // the layer never asks for more than one 16-bit block

void real_exit(unsigned code) { ::ExitProcess(code); }

Win32Calls real_calls() {
  Win32Calls calls{};
  calls.get_logical_drives = ::GetLogicalDrives;
  calls.set_error_mode = ::SetErrorMode;
  calls.get_environment_variable = ::GetEnvironmentVariableW;
  calls.get_environment_strings = ::GetEnvironmentStringsW;
  calls.get_command_line = ::GetCommandLineW;
  calls.command_line_to_argv = ::CommandLineToArgvW;
  calls.local_free = ::LocalFree;
  calls.free_environment_strings = ::FreeEnvironmentStringsW;
  calls.get_current_directory = ::GetCurrentDirectoryW;
  calls.get_full_path_name = ::GetFullPathNameW;
  calls.get_module_file_name = ::GetModuleFileNameW;
  calls.get_file_attributes = ::GetFileAttributesW;
  calls.get_file_attributes_ex = ::GetFileAttributesExW;
  calls.set_file_attributes = ::SetFileAttributesW;
  calls.find_first_file = ::FindFirstFileW;
  calls.find_next_file = ::FindNextFileW;
  calls.find_close = ::FindClose;
  calls.create_file = ::CreateFileW;
  calls.read_file = ::ReadFile;
  calls.write_file = ::WriteFile;
  calls.flush_file_buffers = ::FlushFileBuffers;
  calls.close_handle = ::CloseHandle;
  calls.get_file_size = ::GetFileSizeEx;
  calls.set_file_pointer = ::SetFilePointerEx;
  calls.get_file_information = ::GetFileInformationByHandle;
  calls.get_file_information_ex = ::GetFileInformationByHandleEx;
  calls.get_final_path_name = ::GetFinalPathNameByHandleW;
  calls.set_file_information = ::SetFileInformationByHandle;
  calls.lock_file = ::LockFileEx;
  calls.delete_file = ::DeleteFileW;
  calls.move_file = ::MoveFileExW;
  calls.get_disk_free_space = ::GetDiskFreeSpaceExW;
  calls.get_std_handle = ::GetStdHandle;
  calls.get_console_mode = ::GetConsoleMode;
  calls.peek_console_input = ::PeekConsoleInputW;
  calls.read_console_input = ::ReadConsoleInputW;
  calls.write_console = ::WriteConsoleW;
  calls.get_console_screen_buffer_info = ::GetConsoleScreenBufferInfo;
  calls.set_console_ctrl_handler = ::SetConsoleCtrlHandler;
  calls.get_console_process_list = ::GetConsoleProcessList;
  calls.flush_console_input_buffer = ::FlushConsoleInputBuffer;
  calls.get_module_handle = ::GetModuleHandleW;
  calls.get_proc_address = ::GetProcAddress;
  calls.format_message = ::FormatMessageW;
  calls.reg_get_value = ::RegGetValueW;
  calls.get_computer_name = ::GetComputerNameW;
  calls.get_volume_information = ::GetVolumeInformationW;
  calls.get_drive_type = ::GetDriveTypeW;
  calls.normalize_string = ::NormalizeString;
  calls.multi_byte_to_wide_char = ::MultiByteToWideChar;
  calls.wide_char_to_multi_byte = ::WideCharToMultiByte;
  calls.compare_string_ordinal = ::CompareStringOrdinal;
  calls.file_time_to_local_file_time = ::FileTimeToLocalFileTime;
  calls.file_time_to_system_time = ::FileTimeToSystemTime;
  calls.co_initialize = ::CoInitializeEx;
  calls.co_uninitialize = ::CoUninitialize;
  calls.co_create_instance = ::CoCreateInstance;
  calls.create_shell_item = ::SHCreateItemFromParsingName;
  calls.shell_file_operation = ::SHFileOperationW;
  calls.query_recycle_bin = ::SHQueryRecycleBinW;
  calls.enter_save_step = real_enter_save_step;
  calls.leave_save_step = real_leave_save_step;
  calls.malloc = std::malloc;
  calls.realloc = std::realloc;
  calls.free = std::free;
  calls.largest_free = real_largest_free;
  calls.exit = real_exit;
  return calls;
}

}  // namespace

Win32Calls win32 = real_calls();

void win32_reset() { win32 = real_calls(); }
