// The host layer's drives and directories on real temporary folders: the
// drive mapping, the start position, the forms of change directory and the
// DOS path limit.
#include "tests/posix/layer_fixture.h"

// The cases every host layer meets alike.
#include "platform/services_cases.h"

namespace layer_test {
namespace {

// ---------------------------------------------------------------- drive mapping

TEST_F(Layer, ExactlyTheMappedDrivesExist) {
  make_dir("c");
  make_dir("e");
  map('C', "c");
  map('E', "e");
  map('F', "missing");
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_select_drive(5), 0);
  EXPECT_EQ(dos_current_drive(), 5);
  EXPECT_EQ(current_directory(), "E:\\");
  EXPECT_NE(dos_select_drive(6), 0) << "a folder that is missing is no drive";
  EXPECT_NE(dos_select_drive(4), 0);
  EXPECT_NE(dos_select_drive(0), 0);
  EXPECT_NE(dos_select_drive(27), 0);
  EXPECT_EQ(dos_current_drive(), 5) << "a failed selection changes nothing";
  EXPECT_EQ(dos_select_drive(3), 0);
}

TEST_F(Layer, WithoutVariablesDriveCIsHome) {
  make_file("marker.txt");
  setenv("HOME", root_.c_str(), 1);
  ASSERT_EQ(chdir("/"), 0);
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(current_directory(), "C:\\");
  EXPECT_EQ(names("*.*", 0xFFFF), std::vector<std::string>{"MARKER.TXT"});
  EXPECT_NE(dos_select_drive(4), 0);
}

// Standard error as the drive table's notices leave it; every other
// descriptor goes to the real write.
std::string notices;
ssize_t capture_stderr(int fd, const void* buf, size_t count) {
  if (fd != STDERR_FILENO) return ::write(fd, buf, count);
  notices.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}

TEST_F(Layer, EachMappedFolderThatIsNotThereGetsANoticeOnStandardError) {
  make_dir("c");
  make_file("file.txt");
  map('C', "c");
  map('D', "missing");
  map('E', "file.txt");
  map('F', "gone\x01\x1b[2J");  // control bytes never reach the terminal raw
  setenv("TWINLST_DRIVE_G", "", 1);
  notices.clear();
  host.write = capture_stderr;
  ASSERT_EQ(chdir(at("c").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  host_reset();
  EXPECT_EQ(notices, "twinlst: drive D: is mapped to a missing folder: " + at("missing") + "\n" +
                         "twinlst: drive E: is mapped to something that is not a folder: " +
                         at("file.txt") + "\n" +
                         "twinlst: drive F: is mapped to a missing folder: " + at("gone") +
                         "\\x01\\x1B[2J\n"
                         "twinlst: drive G: is mapped to an empty path\n");
  for (int drive : {4, 5, 6, 7}) EXPECT_NE(dos_select_drive(drive), 0) << drive;
  EXPECT_EQ(dos_current_drive(), 3);
}

// A mapped folder that the host fails to open or to look at is named with
// the host's reason, never as missing or as something else.
std::string failing_folder;  // the folder whose open or fstat fails
int open_error, fstat_error;  // with these errno values, 0 for none
int opened_folder = -1;       // its descriptor once opened
int failing_open(const char* path, int flags, mode_t mode) {
  if (failing_folder == path && open_error != 0) return errno = open_error, -1;
  int fd = ::open(path, flags, mode);
  if (failing_folder == path) opened_folder = fd;
  return fd;
}
int failing_fstat(int fd, struct stat* st) {
  if (fd == opened_folder && fstat_error != 0) return errno = fstat_error, -1;
  return ::fstat(fd, st);
}

TEST_F(Layer, AFolderTheHostFailsToOpenOrLookAtIsNamedWithTheReason) {
  make_dir("c");
  make_dir("d");
  const struct {
    int open_error, fstat_error;
    std::string what;
  } cases[] = {
      {EACCES, 0, "a folder that cannot be opened (" + std::string(strerror(EACCES)) + ")"},
      {EIO, 0, "a folder that cannot be opened (" + std::string(strerror(EIO)) + ")"},
      {0, EIO, "a folder that cannot be looked at (" + std::string(strerror(EIO)) + ")"},
      {0, ENOMEM, "a folder that cannot be looked at (" + std::string(strerror(ENOMEM)) + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    map('C', "c");
    map('D', "d");
    failing_folder = at("d");
    open_error = c.open_error;
    fstat_error = c.fstat_error;
    opened_folder = -1;
    notices.clear();
    host.write = capture_stderr;
    host.open = failing_open;
    host.fstat = failing_fstat;
    ASSERT_EQ(dos_init(), 0);
    host_reset();
    EXPECT_EQ(notices, "twinlst: drive D: is mapped to " + c.what + ": " + at("d") + "\n");
    EXPECT_NE(dos_select_drive(4), 0);
  }
}

// A drive can be read when its root can be listed: not one whose folder
// the host will not list, nor a letter without a drive.
ssize_t refuse_listing(int, void*, size_t) {
  errno = EIO;
  return -1;
}

TEST_F(Layer, ADriveIsReadableWhenItsRootCanBeListed) {
  make_dir("c");
  make_dir("d");
  map('C', "c");
  map('D', "d");
  map('E', "missing");
  ASSERT_EQ(dos_init(), 0);
  for (int drive : {3, 4}) EXPECT_EQ(dos_drive_readable(drive), 0) << drive;
  for (int drive : {1, 5, 6, 27}) EXPECT_NE(dos_drive_readable(drive), 0) << drive;
  host.getdents64 = refuse_listing;
  EXPECT_NE(dos_drive_readable(4), 0);
}

TEST_F(Layer, NoFolderAtAllFailsTheStart) {
  map('D', "missing");
  EXPECT_NE(dos_init(), 0);
}

char* no_variable(const char*) { return nullptr; }

// A run started without any variable, HOME neither (env -i, a bare service
// manager), has no drive and no list file, and says nothing of a mapping.
TEST_F(Layer, AnEmptyEnvironmentMapsNoDrive) {
  map('C', "");
  setenv("TWINLST_LIST_FILE", at("list").c_str(), 1);
  notices.clear();
  host.write = capture_stderr;
  host.getenv = no_variable;
  EXPECT_NE(dos_init(), 0);
  host_reset();
  EXPECT_EQ(dos_current_drive(), 0);
  EXPECT_STREQ(dos_list_file(), "");
  EXPECT_EQ(notices, "");
}

// ---------------------------------------------------------------- start position

TEST_F(Layer, StartsInTheWorkingFolder) {
  make_dir("c/Work/Sub");
  make_dir("d");
  map('C', "c");
  map('D', "d");
  ASSERT_EQ(chdir(at("c/Work/Sub").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(current_directory(), "C:\\WORK\\SUB");
  ASSERT_EQ(dos_select_drive(4), 0);
  EXPECT_EQ(current_directory(), "D:\\") << "every other drive starts at its root";
}

TEST_F(Layer, NestedDrivesStartOnTheDeepest) {
  make_dir("outer/inner/deep");
  map('C', "outer");
  map('D', "outer/inner");
  ASSERT_EQ(chdir(at("outer/inner/deep").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_current_drive(), 4);
  EXPECT_EQ(current_directory(), "D:\\DEEP");
  ASSERT_EQ(dos_select_drive(3), 0);
  EXPECT_EQ(current_directory(), "C:\\");
}

TEST_F(Layer, OutsideEveryDriveStartsOnTheLowestAtItsRoot) {
  make_dir("e/sub");
  make_dir("g");
  make_dir("elsewhere");
  map('G', "g");
  map('E', "e");
  ASSERT_EQ(chdir(at("elsewhere").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(dos_current_drive(), 5);
  EXPECT_EQ(current_directory(), "E:\\");
}

TEST_F(Layer, StartDirectoryUsesTheDosNames) {
  make_dir("c/Long Folder Name/x");
  map('C', "c");
  ASSERT_EQ(chdir(at("c/Long Folder Name/x").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(current_directory(), "C:\\L0LU453K\\X");
}

// ---------------------------------------------------------------- change directory

class ChangeDirectory : public Layer {
 protected:
  void SetUp() override {
    Layer::SetUp();
    for (const char* folder : services_cases::kChdirFolders) make_dir(folder);
    make_file(services_cases::kChdirFile);
    ASSERT_EQ(symlink(at("c/DOS").c_str(), at("c/dirlink").c_str()), 0);
    map('C', "c");
    map('D', "d");
    ASSERT_EQ(chdir(at("c").c_str()), 0);
    ASSERT_EQ(dos_init(), 0);
  }
};

TEST_F(ChangeDirectory, AcceptsTheDosForms) {
  for (const services_cases::ChdirCase& c : services_cases::kChdirCases) {
    ASSERT_EQ(dos_change_directory(c.before), 0) << c.before;
    int status = dos_change_directory(c.path);
    if (c.after == nullptr) {
      EXPECT_NE(status, 0) << c.path;
      EXPECT_EQ(current_directory(), std::string("C:") + c.before) << "failed " << c.path;
    } else {
      EXPECT_EQ(status, 0) << c.path;
      EXPECT_EQ(current_directory(), c.after) << c.path;
    }
  }
  // The Linux layer's own: a link to a folder is a file, never entered.
  ASSERT_EQ(dos_change_directory("\\"), 0);
  EXPECT_NE(dos_change_directory("DIRLINK"), 0);
  EXPECT_EQ(current_directory(), "C:\\");
}

TEST_F(ChangeDirectory, AnotherDrivesPathLeavesTheDriveUnselected) {
  ASSERT_EQ(dos_change_directory("D:\\DATA"), 0);
  EXPECT_EQ(dos_current_drive(), 3);
  EXPECT_EQ(current_directory(), "C:\\");
  ASSERT_EQ(dos_change_directory("D:OLD"), 0) << "relative to D:'s own current directory";
  ASSERT_EQ(dos_select_drive(4), 0);
  EXPECT_EQ(current_directory(), "D:\\DATA\\OLD");
  EXPECT_EQ(names("*.*", 0x10), (std::vector<std::string>{".", ".."}));
}

TEST_F(ChangeDirectory, EachDriveKeepsItsOwnDirectory) {
  ASSERT_EQ(dos_change_directory("DOS"), 0);
  ASSERT_EQ(dos_select_drive(4), 0);
  ASSERT_EQ(dos_change_directory("DATA"), 0);
  ASSERT_EQ(dos_select_drive(3), 0);
  EXPECT_EQ(current_directory(), "C:\\DOS");
  EXPECT_EQ(names("*.*", 0x10, FIND_SUBDIRS), (std::vector<std::string>{".", "..", "UTIL"}));
}

// ---------------------------------------------------------------- the path limit

TEST_F(Layer, ChangeDirectoryRefusesADosPathOver258Characters) {
  // 28 folders of 8 characters: "C:\" + 28 * 8 + 27 backslashes = 254.
  std::string rel = "c";
  for (int i = 0; i < 28; i++) rel += "/D" + std::to_string(1000000 + i);
  make_dir(rel + "/ABC");
  make_dir(rel + "/ABCD");
  map('C', "c");
  ASSERT_EQ(chdir(at(rel).c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  ASSERT_EQ(current_directory().size(), 254u);
  EXPECT_EQ(dos_change_directory("ABCD"), DOS_TOO_DEEP) << "259 characters do not fit";
  EXPECT_EQ(current_directory().size(), 254u);
  ASSERT_EQ(dos_change_directory("ABC"), 0);
  std::string deepest = current_directory();
  EXPECT_EQ(deepest.size(), 258u);
  EXPECT_EQ(dos_change_directory(".."), 0);
  EXPECT_EQ(dos_change_directory(deepest.c_str()), 0) << "the same path, from the root";
  EXPECT_EQ(current_directory(), deepest);
}

TEST_F(Layer, AWorkingFolderTooDeepStartsAtTheDeepestThatFits) {
  std::string rel = "c";
  for (int i = 0; i < 28; i++) rel += "/D" + std::to_string(1000000 + i);
  make_dir(rel + "/ABCD/E");
  map('C', "c");
  ASSERT_EQ(chdir(at(rel + "/ABCD/E").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  EXPECT_EQ(current_directory().size(), 254u);
}

TEST_F(Layer, HostFoldersBeyondPathMaxAreReached) {
  // Host names of 200 bytes, shown as 8-character aliases: the host path
  // passes PATH_MAX long before the DOS path reaches its limit.
  make_dir("c");
  map('C', "c");
  ASSERT_EQ(chdir(at("c").c_str()), 0);
  ASSERT_EQ(dos_init(), 0);
  std::string long_name(200, 'n');
  int fd = open(at("c").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 25; i++) {
    ASSERT_EQ(mkdirat(fd, long_name.c_str(), 0755), 0);
    int next = openat(fd, long_name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(file, 0);
  close(file);
  close(fd);
  std::vector<std::string> alias = names("*.*", 0x10, FIND_SUBDIRS);
  ASSERT_EQ(alias.size(), 1u);
  for (int i = 0; i < 25; i++) ASSERT_EQ(dos_change_directory(alias[0].c_str()), 0) << i;
  EXPECT_EQ(names("*.*", 0), std::vector<std::string>{"DEEP.TXT"});
  EXPECT_EQ(dos_delete("DEEP.TXT"), 0);
  EXPECT_TRUE(names("*.*", 0).empty());
  for (int i = 0; i < 25; i++) ASSERT_EQ(dos_change_directory(".."), 0) << i;
  EXPECT_EQ(current_directory(), "C:\\");
}

}  // namespace
}  // namespace layer_test
