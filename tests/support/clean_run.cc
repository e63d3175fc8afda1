// The fixture every test derives from (see clean_run.h).
#include "tests/support/clean_run.h"

#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "namelist/namelist.h"
#include "platform/posix/console.h"
#include "platform/posix/host.h"
#include "platform/posix/start.h"
#include "run/state.h"
#include "tests/support/temp_dir.h"

namespace {

// What the process started with, taken before any test runs: the list
// area's check value as built, and the working folder.
const uint16_t built_check = list_area.check;
const std::string start_folder = std::filesystem::current_path().string();

// Takes every variable whose name begins with TWINLST_, in any letter
// case, out of the environment: the program's own and those a test set to
// see them refused.
void unset_program_variables() {
  std::vector<std::string> names;
  for (char** entry = environ; *entry != nullptr; entry++) {
    const char* equals = std::strchr(*entry, '=');
    std::string name(*entry, equals != nullptr ? static_cast<size_t>(equals - *entry) : std::strlen(*entry));
    if (strncasecmp(name.c_str(), "TWINLST_", 8) == 0) names.push_back(name);
  }
  for (const std::string& name : names) unsetenv(name.c_str());
}

// Everything a run leaves in the process, put back as it was at start.
void reset_process() {
  unset_program_variables();
  end_comparison();  // an index a run cut short still held
  state = ProgramState{};
  std::memset(list_area.bytes, 0, sizeof list_area.bytes);
  std::memcpy(list_area.bytes, "*NAMES*", 7);
  list_area.check = built_check;
  host_reset();
  attach_list_area();  // memory a run grew the list into given back
  layer_forget();
  console_test_terminal(-1);
  if (chdir(start_folder.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << start_folder;
}

}  // namespace

CleanRun::CleanRun() { reset_process(); }

CleanRun::~CleanRun() { reset_process(); }

void CleanRun::SetUp() {
  std::string folder = make_temp_dir("twinlst-home");
  ASSERT_FALSE(folder.empty()) << "no temporary folder for HOME";
  home_ = folder;
  ASSERT_EQ(setenv("HOME", home_.c_str(), 1), 0);
}

void CleanRun::TearDown() {
  reset_process();
  if (home_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(home_, ignored);
  home_.clear();
}
