// A fixture for the Windows host layer's tests: a folder of its own under
// the temporary folder, mapped as C: (and no other drive variable set), the
// real Win32 calls, the layer forgotten before and after, the working
// folder put back; helpers to make entries and run searches.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/services.h"
#include "platform/win32/host.h"
#include "platform/win32/start.h"
#include "platform/win32/text.h"

namespace win32_test {

class Layer : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The host path (long form) of `rel` below the fixture's folder.
  std::wstring at(const std::string& rel) const;
  std::string at_utf8(const std::string& rel) const { return narrow(at(rel)); }
  // The path of `rel` as a user writes it and the messages show it: without
  // the long form's prefix.
  std::string shown(const std::string& rel) const { return narrow(at(rel).substr(4)); }

  // Makes the folder `rel`, and the folders above it that are missing.
  void make_dir(const std::string& rel);
  void make_file(const std::string& rel, const std::string& bytes = "");
  // Makes `rel` a Unix symbolic link to `target` (a path from the link's
  // folder, '/' between its names), as the Linux side makes one: Wine runs
  // its ln.  False where there is none to run (Windows itself).
  bool make_unix_link(const std::string& rel, const std::string& target);
  std::string read_file(const std::string& rel) const;
  bool exists(const std::string& rel) const;
  DWORD attributes(const std::string& rel) const;

  // Maps drive `letter` to `rel` (a folder below the fixture's).
  void map(char letter, const std::string& rel);
  // Makes `rel` the working folder.
  void work_in(const std::string& rel);
  // Maps C: to the fixture's folder and starts the layer there, told the
  // program file's temporary copy as a run tells it.
  void start_on_c();
  // Tells the started layer the program file's temporary copy, as a run does.
  static void tell_temporary_path();

  std::vector<std::string> names(const char* pattern, uint16_t mask, unsigned need = FIND_FULL);
  std::string current_directory();

  std::wstring root_;  // the fixture's folder, long form, no trailing backslash

 private:
  std::wstring old_cwd_;
  bool made_unix_links_ = false;
};

// Every TWINLST_DRIVE_<letter> variable unset.
void unset_drive_variables();

}  // namespace win32_test
