// Placeholder bodies until the host layer is written.
#include "platform/dos.h"
#include "platform/host.h"
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
HostCalls host;
void host_reset() {}
int dos_init() { return 0; }
const char* dos_program_path() { return ""; }
void dos_exit(int code) { _exit(code); }
int dos_current_drive() { return 3; }
int dos_select_drive(int) { return 1; }
int dos_current_directory(char* buf) { buf[0] = 0; return 1; }
int dos_change_directory(const char*) { return 1; }
int dos_find_first(const char*, uint16_t, DosFind*, unsigned) { return 1; }
int dos_find_next(DosFind*) { return 1; }
void dos_find_close(DosFind*) {}
int dos_get_attributes(const char*, uint8_t*) { return 1; }
int dos_set_attributes(const char*, uint8_t) { return 1; }
int dos_delete(const char*) { return 1; }
int dos_rename(const char*, const char*) { return 1; }
int dos_replace(const char*, const char*) { return 1; }
int dos_open_read(const char*) { return -1; }
int dos_create(const char*) { return -1; }
int dos_read(int, void*, uint16_t) { return -1; }
int dos_write(int, const void*, uint16_t) { return -1; }
int dos_commit(int) { return 1; }
int dos_close(int) { return 0; }
int32_t dos_file_length(int) { return -1; }
int dos_eof(int) { return 1; }
void* dos_alloc(uint16_t size) { return malloc(size); }
void dos_free(void* p) { free(p); }
uint16_t dos_largest_free() { return 65535; }
int dos_key_waiting() { return 0; }
int dos_read_key() { return -1; }
int dos_read_key_echo() { return -1; }
void dos_printf(const char* f, ...) { va_list a; va_start(a, f); vprintf(f, a); va_end(a); fflush(stdout); }
void dos_write_console(const char* t, int n) { fwrite(t, 1, n, stdout); fflush(stdout); }
