// The Win32 calls of the Windows host layer, all in one table.
//
// Every call the layer makes to Windows goes through `win32`, so that a test
// can put its own function in a slot: make MoveFileExW fail after the
// running program file was renamed aside, feed console key events, catch
// what is written.  win32_reset() puts the real calls back.  A replacement
// keeps the slot's signature and results, and sets the last error
// (SetLastError) where the real call would: the thread's last error is how
// every slot answers, so the layer reads it (GetLastError) and a
// replacement sets it directly, never through the table.  The shell's
// file operation comes from co_create_instance, so that a test can hand the
// layer an object of its own in its place.
#pragma once

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>
#include <shobjidl.h>

#include <cstddef>

struct Win32Calls {
  decltype(&::GetLogicalDrives) get_logical_drives;
  decltype(&::SetErrorMode) set_error_mode;
  decltype(&::GetEnvironmentVariableW) get_environment_variable;
  decltype(&::GetEnvironmentStringsW) get_environment_strings;
  decltype(&::GetCommandLineW) get_command_line;
  decltype(&::CommandLineToArgvW) command_line_to_argv;
  decltype(&::LocalFree) local_free;
  decltype(&::FreeEnvironmentStringsW) free_environment_strings;
  decltype(&::GetCurrentDirectoryW) get_current_directory;
  decltype(&::GetFullPathNameW) get_full_path_name;
  decltype(&::GetModuleFileNameW) get_module_file_name;
  decltype(&::GetFileAttributesW) get_file_attributes;
  decltype(&::GetFileAttributesExW) get_file_attributes_ex;
  decltype(&::SetFileAttributesW) set_file_attributes;
  decltype(&::FindFirstFileW) find_first_file;
  decltype(&::FindNextFileW) find_next_file;
  decltype(&::FindClose) find_close;
  decltype(&::CreateFileW) create_file;
  decltype(&::ReadFile) read_file;
  decltype(&::WriteFile) write_file;
  decltype(&::FlushFileBuffers) flush_file_buffers;
  decltype(&::CloseHandle) close_handle;
  decltype(&::GetFileSizeEx) get_file_size;
  decltype(&::SetFilePointerEx) set_file_pointer;
  decltype(&::GetFileInformationByHandle) get_file_information;
  decltype(&::GetFileInformationByHandleEx) get_file_information_ex;
  decltype(&::GetFinalPathNameByHandleW) get_final_path_name;
  decltype(&::SetFileInformationByHandle) set_file_information;  // delete, attributes, the replace in one step
  decltype(&::LockFileEx) lock_file;
  decltype(&::DeleteFileW) delete_file;
  decltype(&::MoveFileExW) move_file;
  decltype(&::GetDiskFreeSpaceExW) get_disk_free_space;
  decltype(&::GetStdHandle) get_std_handle;
  decltype(&::GetConsoleMode) get_console_mode;
  decltype(&::PeekConsoleInputW) peek_console_input;
  decltype(&::ReadConsoleInputW) read_console_input;
  decltype(&::WriteConsoleW) write_console;
  decltype(&::GetConsoleScreenBufferInfo) get_console_screen_buffer_info;
  decltype(&::SetConsoleCtrlHandler) set_console_ctrl_handler;
  decltype(&::GetConsoleProcessList) get_console_process_list;
  decltype(&::FlushConsoleInputBuffer) flush_console_input_buffer;
  decltype(&::GetModuleHandleW) get_module_handle;
  decltype(&::GetProcAddress) get_proc_address;
  decltype(&::FormatMessageW) format_message;
  decltype(&::RegGetValueW) reg_get_value;
  decltype(&::GetComputerNameW) get_computer_name;
  decltype(&::GetVolumeInformationW) get_volume_information;
  decltype(&::GetDriveTypeW) get_drive_type;
  decltype(&::NormalizeString) normalize_string;
  decltype(&::MultiByteToWideChar) multi_byte_to_wide_char;
  decltype(&::WideCharToMultiByte) wide_char_to_multi_byte;
  decltype(&::CompareStringOrdinal) compare_string_ordinal;
  decltype(&::FileTimeToLocalFileTime) file_time_to_local_file_time;
  decltype(&::FileTimeToSystemTime) file_time_to_system_time;
  // The move to the Recycle Bin: the shell's file operation (IFileOperation,
  // from co_create_instance) on the shell's item of a path, or
  // SHFileOperationW where there is none.
  decltype(&::CoInitializeEx) co_initialize;
  decltype(&::CoUninitialize) co_uninitialize;
  decltype(&::CoCreateInstance) co_create_instance;
  decltype(&::SHCreateItemFromParsingName) create_shell_item;
  decltype(&::SHFileOperationW) shell_file_operation;
  decltype(&::SHQueryRecycleBinW) query_recycle_bin;
  void (*enter_save_step)();         // the save's steps and the end of a run by Ctrl-C exclude
  void (*leave_save_step)();         // each other (a critical section)
  void* (*malloc)(size_t size);
  void* (*realloc)(void* block, size_t size);
  void (*free)(void* block);
  size_t (*largest_free)();          // what the heap can give at most (65535 here)
  void (*exit)(unsigned code);       // ExitProcess; a test may throw instead
};

extern Win32Calls win32;

// Puts every slot of `win32` back to the real call.
void win32_reset();
