// Placeholder bodies until the driver is written.
#include "driver/state.h"
#include "platform/dos.h"
ProgramState state;
void poll_escape() {}
void cancel_run() { dos_exit(1); }
int parse_command_line(int, char**) { return 0; }
void print_usage() {}
int build_full_pattern(const char*, char*, int) { return -1; }
int run_program(int, char**) { return 1; }
