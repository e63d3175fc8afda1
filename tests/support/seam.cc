// The test seam over the host table (see seam.h).
#include "tests/support/seam.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/posix/console.h"
#include "platform/posix/host.h"

namespace {

// ----- what the fakes work on

struct SeamState {
  HostCalls saved;     // the table before the Seam, for other descriptors and at the end
  std::string keys;    // fed keys not yet read
  size_t next_key;     // index of the next key in `keys`
  std::string output;  // what was written to standard output
};

SeamState seam;

// ----- the fakes

ssize_t fake_read(int fd, void* buf, size_t count) {
  if (fd != STDIN_FILENO) return seam.saved.read(fd, buf, count);
  if (count == 0 || seam.next_key >= seam.keys.size()) return 0;
  static_cast<char*>(buf)[0] = seam.keys[seam.next_key++];
  return 1;
}

ssize_t fake_write(int fd, const void* buf, size_t count) {
  if (fd != STDOUT_FILENO) return seam.saved.write(fd, buf, count);
  seam.output.append(static_cast<const char*>(buf), count);
  return static_cast<ssize_t>(count);
}

int fake_poll(struct pollfd* fds, nfds_t nfds, int timeout) {
  if (nfds != 1 || fds[0].fd != STDIN_FILENO) return seam.saved.poll(fds, nfds, timeout);
  bool waiting = seam.next_key < seam.keys.size();
  fds[0].revents = waiting ? POLLIN : 0;
  return waiting ? 1 : 0;
}

// Captured output is no terminal: its width is the one given when none can
// be told.
int fake_window_size(int fd, struct winsize* size) {
  if (fd != STDOUT_FILENO) return seam.saved.window_size(fd, size);
  errno = ENOTTY;
  return -1;
}

void fake_exit(int code) { throw ProgramExit{code}; }

// Runs inside the test program would all lock the test program's own file,
// and test processes running side by side would shut each other out.
int fake_flock(int, int) { return 0; }

// The same for the record lock on the Windows program's byte: taken, and
// no other seen.
int fake_fcntl_lock(int, int command, struct flock* lock) {
  if (command == F_OFD_GETLK || command == F_GETLK) lock->l_type = F_UNLCK;
  return 0;
}

}  // namespace

// ----- Seam

Seam::Seam() {
  seam.saved = host;
  seam.keys.clear();
  seam.next_key = 0;
  seam.output.clear();
  host.read = fake_read;
  host.write = fake_write;
  host.poll = fake_poll;
  host.window_size = fake_window_size;
  host.exit = fake_exit;
  host.flock = fake_flock;
  host.fcntl_lock = fake_fcntl_lock;
  console_test_terminal(1);
}

Seam::~Seam() {
  host = seam.saved;
  console_test_terminal(-1);
}

void Seam::type(const std::string& keys) { seam.keys += keys; }

size_t Seam::keys_left() const { return seam.keys.size() - seam.next_key; }

void Seam::piped(bool on) { console_test_terminal(on ? 0 : 1); }

void Seam::refuse_memory() {
  host.malloc = [](size_t) -> void* { return nullptr; };
  host.realloc = [](void*, size_t) -> void* { return nullptr; };
}

const std::string& Seam::output() const { return seam.output; }

std::string Seam::take_output() {
  std::string text;
  text.swap(seam.output);
  return text;
}

int exit_code_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& end) {
    return end.code;
  }
  return -1;
}
