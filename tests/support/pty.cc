// End-to-end harness: temporary folders, host file helpers, the saved list
// reader and the runs under a pseudo-terminal or on pipes.
#include "tests/support/pty.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <unistd.h>
#include <utmp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "namelist/namelist.h"
#include "walk/walk.h"

namespace e2e {

namespace {

constexpr char kMarker[] = "*NAMES";

// ----- small host helpers

// Removes `path` and everything below it, making folders writable first so
// that a test's read-only folders do not stop the clean-up.
void remove_tree(const std::string& path) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) return;
  if (S_ISDIR(st.st_mode)) {
    refuse_deletes(path, false);
    if (DIR* d = opendir(path.c_str())) {
      std::vector<std::string> names;
      while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
      }
      closedir(d);
      for (const auto& n : names) remove_tree(path + "/" + n);
    }
    rmdir(path.c_str());
  } else {
    unlink(path.c_str());
  }
}

void make_dirs(const std::string& path) {
  for (size_t i = 1; i <= path.size(); ++i) {
    if (i == path.size() || path[i] == '/') {
      std::string part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) {
        ADD_FAILURE() << "mkdir " << part << ": " << strerror(errno);
        return;
      }
    }
  }
}

std::string parent_of(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// "\r\n" as the terminal writes a line end, read back as "\n".
std::string normalise(const std::string& raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    out += raw[i];
  }
  return out;
}

}  // namespace

// ----- Sandbox

Sandbox::Sandbox() {
  const char* tmp = getenv("TMPDIR");
  std::string base = (tmp && *tmp) ? tmp : "/tmp";
  std::string pattern = base + "/twinlst-e2e-XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) {
    ADD_FAILURE() << "mkdtemp: " << strerror(errno);
    return;
  }
  root_ = buf.data();
}

Sandbox::~Sandbox() {
  if (!root_.empty()) remove_tree(root_);
}

std::string Sandbox::path(const std::string& rel) const { return root_ + "/" + rel; }

std::string Sandbox::dir(const std::string& rel) const {
  std::string p = path(rel);
  make_dirs(p);
  return p;
}

std::string Sandbox::file(const std::string& rel, const std::string& content) const {
  std::string p = path(rel);
  make_dirs(parent_of(p));
  write_file(p, content);
  return p;
}

std::string Sandbox::program(const std::string& rel) const {
  std::string p = file(rel, read_file(built_program()));
  if (chmod(p.c_str(), 0755) != 0) ADD_FAILURE() << "chmod " << p << ": " << strerror(errno);
  return p;
}

namespace {

// TWINLST_TEST_PROGRAM as the process started with it, before the tests'
// fixture (CleanRun) takes every TWINLST_ variable away.
const std::string program_copy = [] {
  const char* copy = getenv("TWINLST_TEST_PROGRAM");
  return std::string(copy != nullptr ? copy : "");
}();

}  // namespace

std::string built_program() { return !program_copy.empty() ? program_copy : TWINLST_BINARY; }

// ----- host file helpers

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string read_file(const std::string& path) {
  std::string data;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    ADD_FAILURE() << "open " << path << ": " << strerror(errno);
    return data;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ADD_FAILURE() << "read " << path << ": " << strerror(errno);
    if (n <= 0) break;
    data.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return data;
}

void write_file(const std::string& path, const std::string& content) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) {
    ADD_FAILURE() << "create " << path << ": " << strerror(errno);
    return;
  }
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ADD_FAILURE() << "write " << path << ": " << strerror(errno);
      break;
    }
    done += static_cast<size_t>(n);
  }
  close(fd);
}

std::string dosattrib(const std::string& path) {
  char buf[256];
  ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", buf, sizeof buf);
  if (n < 0) return "";
  std::string text(buf, static_cast<size_t>(n));
  size_t zero = text.find('\0');
  return zero == std::string::npos ? text : text.substr(0, zero);
}

void set_dosattrib(const std::string& path, const std::string& text) {
  if (lsetxattr(path.c_str(), "user.DOSATTRIB", text.data(), text.size(), 0) != 0) {
    ADD_FAILURE() << "setxattr " << path << ": " << strerror(errno);
  }
}

bool owner_writable(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) != 0;
}

void set_owner_writable(const std::string& path, bool writable) {
  struct stat st;
  if (lstat(path.c_str(), &st) != 0) {
    ADD_FAILURE() << "stat " << path << ": " << strerror(errno);
    return;
  }
  mode_t mode = st.st_mode & 07777;
  mode = writable ? (mode | S_IWUSR) : (mode & ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH));
  if (chmod(path.c_str(), mode) != 0) ADD_FAILURE() << "chmod " << path << ": " << strerror(errno);
}

void set_mtime(const std::string& path, int64_t seconds) {
  timespec times[2];
  times[0].tv_sec = times[1].tv_sec = static_cast<time_t>(seconds);
  times[0].tv_nsec = times[1].tv_nsec = 0;
  if (utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) {
    ADD_FAILURE() << "utimensat " << path << ": " << strerror(errno);
  }
}

std::vector<std::string> list_dir(const std::string& path) {
  std::vector<std::string> names;
  DIR* d = opendir(path.c_str());
  if (d == nullptr) {
    ADD_FAILURE() << "opendir " << path << ": " << strerror(errno);
    return names;
  }
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
  }
  closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

static void snapshot_into(const std::string& root, const std::string& rel, std::vector<std::string>* out) {
  std::string here = rel.empty() ? root : root + "/" + rel;
  DIR* d = opendir(here.c_str());
  if (d == nullptr) return;
  std::vector<std::string> entries;
  while (dirent* e = readdir(d)) {
    if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) entries.push_back(e->d_name);
  }
  closedir(d);
  for (const std::string& name : entries) {
    std::string sub = rel.empty() ? name : rel + "/" + name;
    struct stat st;
    char t = '?';
    if (lstat((root + "/" + sub).c_str(), &st) == 0) {
      t = S_ISDIR(st.st_mode) ? 'd' : S_ISLNK(st.st_mode) ? 'l' : S_ISFIFO(st.st_mode) ? 'p'
        : S_ISSOCK(st.st_mode) ? 's' : 'f';
    }
    out->push_back(sub + " " + t);
    if (t == 'd') snapshot_into(root, sub, out);
  }
}

std::vector<std::string> snapshot(const std::string& path) {
  std::vector<std::string> out;
  snapshot_into(path, "", &out);
  std::sort(out.begin(), out.end());
  return out;
}

bool refuse_deletes(const std::string& path, bool on) {
  if (geteuid() != 0) return chmod(path.c_str(), on ? 0555 : 0755) == 0;
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  close(fd);
  return ok;
}

// ----- the saved list

int count_marker(const std::string& image) {
  int count = 0;
  for (size_t at = image.find(kMarker); at != std::string::npos; at = image.find(kMarker, at + 1)) ++count;
  return count;
}

std::vector<Record> saved_list(const std::string& image, bool* whole) {
  std::vector<Record> records;
  if (whole) *whole = false;
  size_t marker = image.find(kMarker);
  if (marker == std::string::npos || image.size() - marker < LIST_AREA_SIZE) return records;
  const std::string area = image.substr(marker, LIST_AREA_SIZE);
  size_t i = LIST_MARKER_LENGTH;
  if (area[i] == '*') i++;  // a program file as built: "*NAMES*" and zeros
  for (; i < LIST_AREA_SIZE && area[i] != '\0'; ++i) {
    char c = area[i];
    if (c == DIRECTORY_RECORD || c == FILE_RECORD) {
      records.push_back({c, ""});
    } else if (records.empty()) {
      return records;  // bytes that no save writes before the first record
    } else {
      records.back().text += c;
    }
  }
  if (whole) *whole = i < LIST_AREA_SIZE;
  return records;
}

std::vector<std::string> saved_texts(const std::string& image) {
  std::vector<std::string> texts;
  for (const Record& r : saved_list(image)) texts.push_back(std::string(1, r.type) + r.text);
  return texts;
}

std::string reseal(std::string image) {
  const size_t marker = image.find(kMarker);
  if (marker == std::string::npos || image.size() < marker + CHECK_GAP_END) return image;
  const auto* bytes = reinterpret_cast<const uint8_t*>(image.data());
  uint16_t check = check_add_bytes(0, bytes, marker + CHECK_GAP_START);
  check = check_add_bytes(check, bytes + marker + CHECK_GAP_END, image.size() - marker - CHECK_GAP_END);
  image[marker + LIST_AREA_SIZE] = static_cast<char>(check & 0xFF);
  image[marker + LIST_AREA_SIZE + 1] = static_cast<char>(check >> 8);
  return image;
}

// ----- Session

namespace {

// Puts the entry "NAME=value" into `env`, in place of one of that name.
void set_entry(std::vector<std::string>* env, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  for (std::string& e : *env) {
    if (e.compare(0, name.size(), name) == 0) {
      e = entry;
      return;
    }
  }
  env->push_back(entry);
}

}  // namespace

Session::Session(const Launch& launch, Mode mode, const std::string& typed_ahead) : mode_(mode) {
  ::signal(SIGPIPE, SIG_IGN);  // a write to a program that has ended must not end the test

  // The child's whole environment: the drives and a fixed clock and locale.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin", "TZ=UTC", "LC_ALL=C", "TERM=dumb",
                                  "HOME=/nonexistent-home"};
  for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
    if (const char* v = getenv(keep)) env.push_back(std::string(keep) + "=" + v);
  }
  // The home trash, where a yes moves a file: the test's own (CleanRun's),
  // else one beside the program file's copy, never one of the machine's.
  const char* data = getenv("XDG_DATA_HOME");
  env.push_back("XDG_DATA_HOME=" +
                (data != nullptr ? std::string(data) : parent_of(launch.program) + "/.local/share"));
  for (const auto& [letter, folder] : launch.drives) {
    env.push_back(std::string("TWINLST_DRIVE_") + letter + "=" + folder);
  }
  for (const auto& e : launch.env) set_entry(&env, e);
  std::string cwd = launch.cwd;
  if (cwd.empty()) cwd = launch.drives.empty() ? "/" : launch.drives.front().second;

  std::vector<std::string> args = {launch.program};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  int child_in = -1, child_out = -1;
  if (mode_ == kPty) {
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    int master = -1;
    if (openpty(&master, &slave_fd_, nullptr, nullptr, &ws) != 0) {
      ADD_FAILURE() << "openpty: " << strerror(errno);
      ended_ = true;
      return;
    }
    out_fd_ = in_fd_ = master;
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave_fd_, F_SETFD, FD_CLOEXEC);
  } else {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
      ADD_FAILURE() << "pipe: " << strerror(errno);
      ended_ = true;
      return;
    }
    child_in = in[0];
    in_fd_ = in[1];
    out_fd_ = out[0];
    child_out = out[1];
  }
  if (!typed_ahead.empty()) send(typed_ahead);

  pid_ = fork();
  if (pid_ == 0) {
    if (mode_ == kPty) {
      close(out_fd_);
      if (login_tty(slave_fd_) != 0) _exit(125);
    } else {
      setsid();
      dup2(child_in, 0);
      dup2(child_out, 1);
      dup2(child_out, 2);
    }
    if (chdir(cwd.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (pid_ < 0) {
    ADD_FAILURE() << "fork: " << strerror(errno);
    ended_ = true;
  }
  if (mode_ == kPipe) {
    close(child_in);
    close(child_out);
  }
  fcntl(out_fd_, F_SETFL, fcntl(out_fd_, F_GETFL) | O_NONBLOCK);
}

Session::~Session() {
  if (!ended_ && pid_ > 0) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (in_fd_ >= 0 && in_fd_ != out_fd_) close(in_fd_);
  if (out_fd_ >= 0) close(out_fd_);
  if (slave_fd_ >= 0) close(slave_fd_);
}

bool Session::reap(bool block) {
  if (ended_) return true;
  if (pid_ <= 0) return ended_ = true;
  for (;;) {
    pid_t r = waitpid(pid_, &status_, block ? 0 : WNOHANG);
    if (r < 0 && errno == EINTR) continue;
    if (r == pid_ || r < 0) ended_ = true;
    return ended_;
  }
}

void Session::pump(int timeout_ms) {
  bool was_ended = reap(false);
  pollfd p{out_fd_, POLLIN, 0};
  int ready = poll(&p, 1, was_ended ? 0 : timeout_ms);
  if (ready <= 0 && !was_ended) return;
  // Take everything there is; once the child has ended, the rest of its
  // output is already in the buffer.
  char buf[65536];
  for (;;) {
    ssize_t n = read(out_fd_, buf, sizeof buf);
    if (n > 0) {
      raw_.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN, end of the pipe, or EIO of a pty without its child
  }
}

std::string Session::output() const {
  std::string raw = raw_;
  // A lone '\r' at the end may yet become half of a "\r\n".
  if (!ended_ && !raw.empty() && raw.back() == '\r') raw.pop_back();
  return normalise(raw);
}

bool Session::wait_for(const std::string& text, int timeout_ms) {
  int64_t deadline = now_ms() + timeout_ms;
  for (;;) {
    std::string out = output();
    size_t at = out.find(text, cursor_);
    if (at != std::string::npos) {
      cursor_ = at + text.size();
      return true;
    }
    if (ended_) {
      pump(0);
      out = output();
      at = out.find(text, cursor_);
      if (at != std::string::npos) cursor_ = at + text.size();
      return at != std::string::npos;
    }
    int64_t left = deadline - now_ms();
    if (left <= 0) return false;
    pump(static_cast<int>(std::min<int64_t>(left, 20)));
  }
}

void Session::send(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(in_fd_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the program has gone: its input no longer matters
    done += static_cast<size_t>(n);
  }
}

bool Session::answer(const std::string& prompt, const std::string& keys) {
  if (!wait_for(prompt)) return false;
  send(keys);
  return true;
}

void Session::close_input() {
  if (mode_ == kPipe && in_fd_ >= 0) {
    close(in_fd_);
    in_fd_ = -1;
  }
}

void Session::hang_up() {
  if (mode_ != kPty || out_fd_ < 0) return;
  close(out_fd_);
  out_fd_ = in_fd_ = -1;
}

void Session::signal(int sig) {
  if (pid_ > 0 && !ended_) kill(pid_, sig);
}

Outcome Session::finish(int timeout_ms) {
  Outcome o;
  int64_t deadline = now_ms() + timeout_ms;
  while (!reap(false)) {
    int64_t left = deadline - now_ms();
    if (left <= 0) {
      o.timed_out = true;
      kill(pid_, SIGKILL);
      reap(true);
      break;
    }
    pump(static_cast<int>(std::min<int64_t>(left, 20)));
  }
  pump(0);
  o.output = output();
  if (WIFEXITED(status_)) o.exit_code = WEXITSTATUS(status_);
  if (WIFSIGNALED(status_)) o.signal = WTERMSIG(status_);
  if (mode_ == kPty && slave_fd_ >= 0) {
    termios t;
    o.terminal_restored = tcgetattr(slave_fd_, &t) == 0 && (t.c_lflag & ICANON) && (t.c_lflag & ECHO);
  }
  return o;
}

// ----- one-call runs

Outcome run_pty(const Launch& launch, const std::vector<std::pair<std::string, std::string>>& steps,
                const std::string& typed_ahead) {
  Session s(launch, Session::kPty, typed_ahead);
  for (const auto& [prompt, keys] : steps) {
    if (prompt.empty()) {
      s.send(keys);
    } else if (!s.answer(prompt, keys)) {
      ADD_FAILURE() << "the prompt \"" << prompt << "\" never came; output:\n" << s.output();
      break;
    }
  }
  return s.finish();
}

Outcome run_pipe(const Launch& launch, const std::string& input) {
  Session s(launch, Session::kPipe, input);
  s.close_input();
  return s.finish();
}

}  // namespace e2e
