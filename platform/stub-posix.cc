// Placeholder bodies until the host layer is written (the console side is
// in console-posix.cc).
#include "platform/dos.h"
#include "platform/host.h"
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <unistd.h>
HostCalls host;
// The console side needs its calls until the real table is written.
static int console_calls_set = (host.read = ::read, host.write = ::write, host.poll = ::poll, host.exit = _exit, 0);
void host_reset() {}
int dos_init() { return 0; }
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
