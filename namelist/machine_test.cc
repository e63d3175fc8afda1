// The machine block behind the stored stream: what the save writes of this
// PC, and whether a stored list is this PC's own by what its blocks say of
// the machine and of the drives both runs selected; a block this build
// does not know is passed over, a malformed one counts as absent, and a
// PC whose identity cannot be read says so and claims no list.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "namelist/namelist.h"
#include "platform/posix/host.h"
#include "run/state.h"
#include "tests/support/clean_run.h"
#include "tests/support/list_bytes.h"

namespace {

std::string hex(uint64_t digest) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(digest));
  return text;
}

// A tagged block of `texts`, ended by the empty text.
std::string block(const char* tag, const std::vector<std::string>& texts) {
  std::string bytes = std::string(tag) + '\x01';
  for (const std::string& text : texts) bytes += text + '\0';
  return bytes + '\0';
}

const std::string kOther = "0123456789ABCDEF";  // a digest of no folder and no machine here
const std::string kRecords = "dC:\\fX.TXT";

// This PC with C: and D: mapped to two folders of the test's home folder,
// and this run selecting C: alone.
class MachineBlock : public CleanRun {
 protected:
  void SetUp() override {
    CleanRun::SetUp();
    std::memset(&state, 0, sizeof state);
    for (const char* folder : {"/c", "/d"}) ASSERT_EQ(mkdir((home() + folder).c_str(), 0700), 0);
    setenv("TWINLST_DRIVE_C", (home() + "/c").c_str(), 1);
    setenv("TWINLST_DRIVE_D", (home() + "/d").c_str(), 1);
    ASSERT_EQ(dos_init(), 0);
    std::strcpy(state.selection.include.dirs[0], "C:*\\");
    std::strcpy(state.selection.include.files[0], "*.*");
    uint64_t digest = 0;
    ASSERT_EQ(dos_machine_identity(&digest), 0);
    machine_ = hex(digest);
    ASSERT_EQ(dos_drive_identity(3, &digest), 0);
    drive_c_ = "C=" + hex(digest);
    ASSERT_EQ(dos_pc_identity(&digest), 0);
    pci_ = std::string("PCI\x01", 4);
    for (int i = 0; i < 8; i++) pci_ += static_cast<char>(0x80 | ((digest >> (7 * i)) & 0x7F));
  }
  void TearDown() override {
    std::memset(&state, 0, sizeof state);
    fill_list(0, LIST_AREA_SIZE, 0);
    put_list_bytes(0, "*NAMES*", 7);
    CleanRun::TearDown();
  }
  // The stored list: `records`, the zero that ends them, then `behind`,
  // cut at the area's end; zeros after it.
  void stored(const std::string& records, const std::string& behind) {
    fill_list(LIST_MARKER_LENGTH, LIST_AREA_SIZE - LIST_MARKER_LENGTH, 0);
    const std::string bytes = records + '\0' + behind;
    put_list_bytes(LIST_MARKER_LENGTH, bytes.data(), std::min(bytes.size(), size_t(LIST_AREA_SIZE - LIST_MARKER_LENGTH)));
  }
  std::string machine_, drive_c_, pci_;
};

// What the stored list's blocks say, and whether the list is then this
// PC's: the machine must be this one, and each drive both runs selected
// the same folder; the machine block decides over the PCI block.
TEST_F(MachineBlock, TheListIsThisPcsByItsMachineAndTheDrivesBothRunsSelected) {
  std::string other_pci = pci_;
  other_pci[5] ^= 1;
  std::string lower = machine_;
  for (char& c : lower) c = static_cast<char>(std::tolower(c));
  const std::string cut = block("PCM", {machine_});
  struct Case {
    const char* label;
    std::string records;
    std::string behind;
    int saved_here;
  };
  const Case cases[] = {
      {"this_machine_and_folder", kRecords, block("PCM", {machine_, drive_c_}), 1},
      {"another_folder_behind_c", kRecords, block("PCM", {machine_, "C=" + kOther}), 0},
      {"another_machine", kRecords, block("PCM", {kOther, drive_c_}), 0},
      {"a_drive_only_the_saving_run_selected", kRecords, block("PCM", {machine_, drive_c_, "D=" + kOther}), 1},
      {"no_drive_both_runs_selected", kRecords, block("PCM", {machine_}), 1},
      {"over_a_pci_of_this_pc", kRecords, pci_ + block("PCM", {kOther, drive_c_}), 0},
      {"over_a_pci_of_another_pc", kRecords, other_pci + block("PCM", {machine_, drive_c_}), 1},
      {"pci_alone", kRecords, pci_, 1},
      {"behind_a_block_this_build_does_not_know", kRecords,
       block("XYZ", {"anything", "at all *nAMES"}) + block("PCM", {machine_, drive_c_}), 1},
      {"malformed_over_a_pci_of_this_pc", kRecords, pci_ + block("PCM", {kOther, "C=12"}), 1},
      {"lower_case_digits", kRecords, block("PCM", {lower}), 0},
      {"behind_a_malformed_block", kRecords, block("XYZ", {"a\x01"}) + block("PCM", {machine_}), 0},
      {"cut_by_the_area_end", std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - cut.size(), 'X'), cut, 0},
      {"ending_at_the_area_end", std::string(LIST_AREA_SIZE - LIST_MARKER_LENGTH - 1 - cut.size(), 'X'), cut, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    stored(c.records, c.behind);
    read_carried_selection();
    EXPECT_EQ(state.list_saved_here, c.saved_here);
    EXPECT_EQ(state.identity_unreadable, 0);
  }
}

// The save writes the machine and each drive this run selected, behind the
// PCI block; D:, mapped but not selected, is not written.  Read back here,
// the list is this PC's.
TEST_F(MachineBlock, TheSaveWritesTheMachineAndTheSelectedDrives) {
  for (const char* second : {"", "D:*\\"}) {
    SCOPED_TRACE(second);
    std::strcpy(state.selection.include.dirs[1], second);
    std::strcpy(state.selection.include.files[1], "*.*");
    read_carried_selection();
    put_list_bytes(LIST_MARKER_LENGTH, kRecords.data(), kRecords.size());
    state.list_length = static_cast<uint16_t>(LIST_MARKER_LENGTH + kRecords.size());
    store_selection();
    uint64_t d = 0;
    ASSERT_EQ(dos_drive_identity(4, &d), 0);
    std::vector<std::string> texts = {machine_, drive_c_};
    if (second[0] != 0) texts.push_back("D=" + hex(d));
    const std::string saved = list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH);
    const std::string machine = block("PCM", texts);
    ASSERT_GE(saved.size(), machine.size());
    EXPECT_EQ(saved.substr(saved.size() - machine.size()), machine);
    EXPECT_NE(saved.find(pci_), std::string::npos);
    read_carried_selection();
    EXPECT_EQ(state.list_saved_here, 1);
  }
}

// Standard error as the run leaves it; other descriptors go on.
std::string errors;
ssize_t capture_errors(int fd, const void* buf, size_t count) {
  if (fd != STDERR_FILENO) return ::write(fd, buf, count);
  errors.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}
int machine_id_refused(const char* path, int flags, mode_t mode) {
  if (std::strcmp(path, "/etc/machine-id") != 0) return ::open(path, flags, mode);
  errno = EACCES;
  return -1;
}

// A machine identity that cannot be read is told on standard error; the
// run claims no list as its own and saves no machine block, whatever the
// stored list says.
TEST_F(MachineBlock, AnUnreadableIdentityIsToldAndClaimsNoList) {
  stored(kRecords, pci_ + block("PCM", {machine_, drive_c_}));
  errors.clear();
  host.write = capture_errors;
  host.open = machine_id_refused;
  read_carried_selection();
  EXPECT_EQ(errors, "twinlst: this PC's identity cannot be read (Permission denied)\n");
  EXPECT_EQ(state.identity_unreadable, 1);
  EXPECT_EQ(state.list_saved_here, 0);
  put_list_bytes(LIST_MARKER_LENGTH, kRecords.data(), kRecords.size());
  state.list_length = static_cast<uint16_t>(LIST_MARKER_LENGTH + kRecords.size());
  store_selection();
  const std::string saved = list_text(LIST_MARKER_LENGTH, state.save_length - LIST_MARKER_LENGTH);
  EXPECT_EQ(saved.find("PCM"), std::string::npos);
}

}  // namespace
