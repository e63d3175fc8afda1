// The program file on a stick as Linux desktops mount FAT media (showexec):
// new files get no execute bit, and every change of mode fails with EPERM.
// Emulated with bindfs over a folder of the sandbox; the save still goes
// through, and the list reaches the stick.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/pty.h"

namespace {

using e2e::Outcome;

// Runs `args` (looked up on PATH) with its output dropped; its exit code,
// -1 when it could not be started or did not exit normally.
int run_command(const std::vector<std::string>& args) {
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// A folder mounted as a FAT stick over another; unmounted however the test
// ends.
class FatMount {
 public:
  // Empty reason(): mounted.
  FatMount(const std::string& source, const std::string& mount_point) : point_(mount_point) {
    if (geteuid() != 0) {
      reason_ = "mounting needs root";
    } else if (access("/dev/fuse", R_OK | W_OK) != 0) {
      reason_ = "no /dev/fuse";
    } else if (run_command({"bindfs", "--version"}) != 0) {
      reason_ = "bindfs is not installed";
    } else if (run_command({"bindfs", "--chmod-deny", "--create-with-perms=a-x", source, point_}) != 0) {
      reason_ = "bindfs could not mount " + point_;
    } else {
      mounted_ = true;
    }
  }
  ~FatMount() {
    if (mounted_ && run_command({"fusermount", "-u", point_}) != 0 &&
        run_command({"fusermount3", "-u", point_}) != 0)
      ADD_FAILURE() << "could not unmount " << point_;
  }
  FatMount(const FatMount&) = delete;
  FatMount& operator=(const FatMount&) = delete;

  const std::string& reason() const { return reason_; }

 private:
  std::string point_;
  std::string reason_;
  bool mounted_ = false;
};

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(FatStick, TheSaveGoesThroughWhereModesCannotBeChanged) {
  e2e::Sandbox sb;  // outlives the mount
  sb.program("stick/TWINLST.EXE");
  std::string tree = sb.dir("pc/c");
  sb.file("pc/c/README.TXT", "r");
  sb.file("pc/c/WORK/PLAN.TXT", "p");
  FatMount stick(sb.path("stick"), sb.dir("mnt"));
  if (!stick.reason().empty()) GTEST_SKIP() << "no FAT stick to emulate: " << stick.reason();
  const std::string program = sb.path("mnt/TWINLST.EXE");
  ASSERT_NE(chmod(program.c_str(), 0755), 0) << "the mount lets modes change";

  Outcome o = e2e::run_pipe(e2e::drive_c(program, tree, {"C:"}), "y");
  EXPECT_EQ(o.exit_code, 0) << o.output;
  EXPECT_NE(o.output.find("File list being saved, please wait...done.\n"), std::string::npos) << o.output;
  EXPECT_EQ(e2e::saved_texts(e2e::read_file(program)),
            (std::vector<std::string>{"dC:\\", "fREADME.TXT", "dC:\\WORK\\", "fPLAN.TXT"}));
  EXPECT_FALSE(e2e::exists(sb.path("mnt/TWINLST.TMP")));
  // The medium decided the new file's mode: readable and writable, as the
  // program file was, with no execute bit (a real FAT stick gives .EXE one).
  EXPECT_EQ(mode_of(program) & 0600, 0600u);
}

}  // namespace
