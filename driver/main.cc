// The program's entry point.
#include "driver/state.h"
#include "platform/dos.h"

int main(int argc, char** argv) { dos_exit(run_program(argc, argv)); }
