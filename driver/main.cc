// The program's entry point.
#include "driver/driver.h"
#include "platform/dos.h"

int main(int argc, char** argv) { dos_exit(run_program(argc, argv)); }
