// Placeholder bodies until the walk is written.
#include "walk/walk.h"
int16_t last_status_length;
RecordSink record_sink_override;
void walk_drives() {}
void walk_tree(const char*) {}
void scan_directory() {}
void show_status(const char*) {}
