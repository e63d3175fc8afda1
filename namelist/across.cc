// Names across systems: whether a name of this PC that its whole form does
// not find in the other PC's list is there all the same, under the form the
// other system gives it, or cannot be told, and so is never offered.
//
// What the other PC's list says of itself (its SYS block) decides: a list
// made by another name rule (every list without the block) holds aliases
// that this rule's cannot be compared with, so a long name of this PC is
// never offered against it; 8.3 names compare as they always do.
#include <cstring>

#include "namelist/namelist.h"
#include "platform/names.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

namespace {

// A name this PC shows under an alias: its host name is no 8.3 name.
bool long_name(const Record& file) {
  if (!DOS_HOST_NAMES || file.host_name == nullptr) return false;
  char upper[NAME_RULE_83_SIZE];
  return !name_rule_as_83(file.host_name, strlen(file.host_name), upper);
}

bool same_rule() { return state.other_rule == NAME_RULE_VERSION; }

}  // namespace

void tell_comparison_limits() {
  if (DOS_HOST_NAMES && !same_rule())
    dos_printf("The other PC's list names long names by another rule: no long name is offered.\n");
}

bool held_across_systems(const Record& file) {
  if (long_name(file) && !same_rule()) return true;
  return false;
}
