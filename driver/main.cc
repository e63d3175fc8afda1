// The program's entry point.
#include "driver/driver.h"
#include "platform/services.h"

int main(int argc, char** argv) { dos_exit(run_program(argc, argv)); }
