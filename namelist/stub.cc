// Placeholder bodies until the name list is written.
#include "namelist/namelist.h"
ListArea list_area = {{'*', 'N', 'A', 'M', 'E', 'S', '*'}, 0};
void store_record(char, const char*) {}
void compare_record(char, const char*) {}
void offer_delete(const char*) {}
void describe_attributes(uint16_t) {}
void save_list(const char*) {}
int stored_list_has_records() { return list_area.bytes[6] == 'd'; }
