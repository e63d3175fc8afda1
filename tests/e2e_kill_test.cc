// A save killed at any moment never costs the user the program file: it is
// left whole, sealed and runnable, holding the old list or the new one.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/pty.h"

namespace {

using e2e::Outcome;
using e2e::Session;

constexpr int kKills = 30;
constexpr size_t kPadding = 8u << 20;   // bytes behind the program image, so a save takes a while

void sleep_us(int64_t us) {
  timespec t{static_cast<time_t>(us / 1000000), static_cast<long>((us % 1000000) * 1000)};
  while (nanosleep(&t, &t) != 0) {
  }
}

// Puts `image` in place as the program file and on the disk, so that every
// save starts from the same state of the disk.
void put_image(const std::string& program, const std::string& image) {
  e2e::write_file(program, image);
  int fd = open(program.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(fsync(fd), 0);
  close(fd);
  unlink((program + ".TMP").c_str());
}

int64_t now_us() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

TEST(KillDuringSave, TheProgramFileIsAlwaysTheOldOrTheNewOne) {
  e2e::Sandbox sb;
  std::string program = sb.program();
  // A large program file: bytes after the image change nothing for the
  // loader, but the save must copy them all; the check value takes them in.
  e2e::write_file(program, e2e::reseal(e2e::read_file(program) + std::string(kPadding, '\x5a')));
  std::string old_tree = sb.dir("old/c"), new_tree = sb.dir("new/c");
  sb.file("old/c/OLD/A.TXT", "a");
  for (int i = 0; i < 200; ++i) sb.file("new/c/NEW" + std::to_string(i) + "/B.TXT", "b");

  Outcome o = e2e::run_pipe(e2e::drive_c(program, old_tree, {"C:"}), "y");
  ASSERT_EQ(o.exit_code, 0) << o.output;
  const std::string old_image = e2e::read_file(program);

  // One save left to finish gives the new image and the time a save takes.
  put_image(program, old_image);
  Session ref(e2e::drive_c(program, new_tree, {"C:"}), Session::kPipe, "y");
  ASSERT_TRUE(ref.wait_for("File list being saved"));
  int64_t start = now_us();
  o = ref.finish();
  int64_t save_us = now_us() - start;
  ASSERT_EQ(o.exit_code, 0) << o.output;
  const std::string new_image = e2e::read_file(program);
  ASSERT_NE(old_image, new_image);
  ASSERT_EQ(e2e::saved_list(new_image).size(), 401u);

  // Kills spread over the whole save; should none of them have come late
  // enough to find the new file, more follow, later each time.
  int old_count = 0, new_count = 0;
  for (int i = 0; i < kKills || (new_count == 0 && i < 2 * kKills); ++i) {
    SCOPED_TRACE("kill " + std::to_string(i));
    put_image(program, old_image);
    Session s(e2e::drive_c(program, new_tree, {"C:"}), Session::kPipe, "y");
    ASSERT_TRUE(s.wait_for("File list being saved"));
    sleep_us(save_us * i / (kKills - 2));
    s.signal(SIGKILL);
    Outcome killed = s.finish();
    std::string image = e2e::read_file(program);
    bool is_old = image == old_image, is_new = image == new_image;
    // Killed by the signal sent, or the save had already ended well.
    if (killed.signal != SIGKILL) {
      EXPECT_TRUE(killed.exit_code == 0 && is_new) << killed.output;
    }
    EXPECT_TRUE(is_old || is_new) << "program file of " << image.size() << " bytes is neither";
    // Killed by the signal sent, or it had saved and ended before it came.
    if (killed.signal != SIGKILL) {
      EXPECT_EQ(killed.signal, 0) << "died of another signal";
      EXPECT_EQ(killed.exit_code, 0) << killed.output;
      EXPECT_TRUE(is_new);
    }
    old_count += is_old;
    new_count += is_new;
  }
  std::printf("kills over a save of %lld us: %d left the old file, %d the new one\n",
              static_cast<long long>(save_us), old_count, new_count);

  // Both images run and save without a check error.
  for (const std::string* image : {&old_image, &new_image}) {
    e2e::write_file(program, *image);
    o = e2e::run_pipe(e2e::drive_c(program, old_tree, {"/n1", "C:"}), "y");
    EXPECT_EQ(o.exit_code, 0) << o.output;
    EXPECT_EQ(o.output.find("CHECKSUM ERROR"), std::string::npos) << o.output;
  }
}

// The state letter of `pid` in /proc ('T' when stopped), 0 when it cannot be read.
char process_state(pid_t pid) {
  const std::string stat = e2e::read_file("/proc/" + std::to_string(pid) + "/stat");
  const size_t end = stat.rfind(')');
  return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : 0;
}

// A signal that ends the run while the save writes its copy takes the copy
// away, with the input on a terminal and on a pipe; the program file is
// the old one.  The run is stopped while the copy stands and is sent the
// signal there, so that it ends inside the save; a stop that came too late
// (the copy already the program file) is tried again.
TEST(KillDuringSave, ASignalThatEndsTheSaveTakesItsCopyAway) {
  e2e::Sandbox sb;
  std::string program = sb.program();
  e2e::write_file(program, e2e::reseal(e2e::read_file(program) + std::string(kPadding, '\x5a')));
  const std::string old_image = e2e::read_file(program), copy = program + ".TMP";
  std::string tree = sb.dir("c");
  sb.file("c/A.TXT", "a");
  struct Row {
    int sig;
    Session::Mode mode;
  };
  for (const Row& row : {Row{SIGTERM, Session::kPipe}, Row{SIGINT, Session::kPipe}, Row{SIGHUP, Session::kPipe},
                         Row{SIGTERM, Session::kPty}}) {
    SCOPED_TRACE(std::to_string(row.sig) + (row.mode == Session::kPty ? " on a terminal" : " through a pipe"));
    bool landed = false;
    for (int attempt = 0; attempt < 50 && !landed; ++attempt) {
      put_image(program, old_image);
      Session s(e2e::drive_c(program, tree, {"/n1", "C:"}), row.mode, row.mode == Session::kPipe ? "y" : "");
      if (row.mode == Session::kPty) {
        ASSERT_TRUE(s.answer("? (y=yes, else no): ", "y")) << s.output();
      }
      ASSERT_TRUE(s.wait_for("File list being saved")) << s.output();
      while (!e2e::exists(copy) && process_state(s.pid()) != 0 && process_state(s.pid()) != 'Z') {
      }
      s.signal(SIGSTOP);
      while (process_state(s.pid()) == 'R' || process_state(s.pid()) == 'S' || process_state(s.pid()) == 'D') {
      }
      landed = process_state(s.pid()) == 'T' && e2e::exists(copy);
      if (landed) s.signal(row.sig);
      s.signal(SIGCONT);
      Outcome o = s.finish();
      if (!landed) continue;
      EXPECT_EQ(o.signal, row.sig) << "exit " << o.exit_code << "\n" << o.output;
      EXPECT_FALSE(e2e::exists(copy)) << "the copy was left behind";
      EXPECT_EQ(e2e::read_file(program), old_image);
    }
    EXPECT_TRUE(landed) << "no stop came while the copy stood";
  }
}

}  // namespace
