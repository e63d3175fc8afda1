// Placeholder bodies until the selection is written.
#include "select/select.h"
int match_pattern(const char*, const char*) { return 1; }
int drive_selected(char) { return 0; }
int directory_selected(const char*) { return 0; }
int file_selected(const char*, const char*) { return 0; }
