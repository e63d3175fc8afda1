// End-to-end harness: runs the built program file as its user would, under a
// pseudo-terminal or with its standard input on a pipe, in a temporary
// folder of its own.
//
// The program rewrites its own file, so a test never runs the build's
// program file: a Sandbox copies it into its temporary folder and the test
// runs the copy.  The drives of the emulated PC are host folders named by
// TWINLST_DRIVE_<letter> variables; the child gets a clean environment with
// only those, TZ=UTC and LC_ALL=C (and the sanitizer options, when set),
// and XDG_DATA_HOME, the home trash: the test's own (CleanRun sets it), else
// one beside the program file's copy; a launch's own entries take the
// place of those of the same name.
//
// Waiting is never a timing assertion: every wait has a generous limit
// (kWaitMs) and only serves to end a hung run.  Output is what the program
// wrote, with the terminal's "\r\n" turned back into "\n".
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace e2e {

constexpr int kWaitMs = 20000;  // limit of any single wait for the program

// ----- temporary folders

// A temporary folder, removed with everything in it when the Sandbox ends.
class Sandbox {
 public:
  Sandbox();
  ~Sandbox();
  Sandbox(const Sandbox&) = delete;
  Sandbox& operator=(const Sandbox&) = delete;

  const std::string& root() const { return root_; }
  // root() + "/" + rel.
  std::string path(const std::string& rel) const;
  // Creates the folder rel (and its parents); returns its full path.
  std::string dir(const std::string& rel) const;
  // Creates (or replaces) the file rel with `content`; parents are created.
  // Returns its full path.
  std::string file(const std::string& rel, const std::string& content = "") const;
  // Copies the built program file (built_program()) to rel (mode 0755);
  // returns its full path.
  std::string program(const std::string& rel = "media/twinlst") const;

 private:
  std::string root_;
};

// The sealed program file as built: TWINLST_TEST_PROGRAM when the process
// started with it set (a copy the test run can read, for a user who cannot
// reach the build tree), else the build's own.
std::string built_program();

// ----- host file helpers (full paths)

bool exists(const std::string& path);           // lstat succeeds
std::string read_file(const std::string& path);  // whole file; fails the test if unreadable
void write_file(const std::string& path, const std::string& content);
// The text of user.DOSATTRIB, "" when the file has none.
std::string dosattrib(const std::string& path);
void set_dosattrib(const std::string& path, const std::string& text);
bool owner_writable(const std::string& path);
void set_owner_writable(const std::string& path, bool writable);
// Sets the modification time (seconds since 1970, UTC).
void set_mtime(const std::string& path, int64_t seconds);

// 2001-01-01 00:00:00 UTC, as a modification time: older than any save, so
// a file given it is never "younger" than the program file.
inline constexpr int64_t kYear2001 = 978307200;
// Names in a folder, sorted, without "." and "..".
std::vector<std::string> list_dir(const std::string& path);
// Every entry below `path` as "relative/name type" lines ('d' folder, 'f'
// file, 'l' link, 'p' pipe, 's' socket), sorted: a snapshot of a tree.
std::vector<std::string> snapshot(const std::string& path);
// Makes the host refuse (on = true) or allow again the deletion of entries of
// the folder `path`: a read-only folder, or for root the immutable flag.
// False when the host cannot do it here.
bool refuse_deletes(const std::string& path, bool on);

// ----- the list carried in a program file

// One record of the saved stream: 'd' + directory path text or 'f' + name.
struct Record {
  char type;
  std::string text;
  bool operator==(const Record&) const = default;
};

// Number of times the six marker bytes "*NAMES" occur in `image`.
int count_marker(const std::string& image);
// The records after the marker of a program file image; `whole` is false
// when the marker is missing or the stream runs off the area.
std::vector<Record> saved_list(const std::string& image, bool* whole = nullptr);
// The records as "dC:\\", "fNAME.EXT" texts, for readable comparisons.
std::vector<std::string> saved_texts(const std::string& image);
// `image` with the check value behind its area made anew, as the seal step
// makes it: for a program file that a test has grown on purpose.
std::string reseal(std::string image);

// ----- running the program

// How to start one run.
struct Launch {
  std::string program;                             // the program file copy to run
  std::vector<std::string> args;                   // the command line after the program name
  std::vector<std::pair<char, std::string>> drives;  // drive letter -> host folder
  std::string cwd;                                 // working folder; "" = first drive's folder
  std::vector<std::string> env;                    // further NAME=VALUE entries
};

// How a run ended.
struct Outcome {
  std::string output;              // everything the program wrote, "\r\n" read as "\n"
  int exit_code = -1;              // exit status, -1 when it did not exit normally
  int signal = 0;                  // the signal that ended it, 0 when none
  bool timed_out = false;          // it had to be killed after kWaitMs
  bool terminal_restored = false;  // pty only: ICANON and ECHO on again after the run
};

// One running program, under a pseudo-terminal or on pipes.
class Session {
 public:
  enum Mode { kPty, kPipe };
  // Starts the run.  `typed_ahead` is put into the input before the program
  // starts, as keys typed before it reads any.
  Session(const Launch& launch, Mode mode, const std::string& typed_ahead = "");
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Waits until `text` appears in the output after the end of the previous
  // match.  True when it did; false when the program ended or kWaitMs passed.
  bool wait_for(const std::string& text, int timeout_ms = kWaitMs);
  // Types `keys` at once.
  void send(const std::string& keys);
  // wait_for(prompt), then send(keys).  True when the prompt appeared.
  bool answer(const std::string& prompt, const std::string& keys);
  // Pipe only: closes the program's standard input (end of input).
  void close_input();
  // Pseudo-terminal only: closes its master side, so that the terminal
  // hangs up under the program; nothing more of its output is read.
  void hang_up();
  // Sends `sig` to the program.
  void signal(int sig);
  // Waits for the end of the run (killing it after timeout_ms) and reports.
  Outcome finish(int timeout_ms = kWaitMs);
  // The output so far, normalised.
  std::string output() const;
  pid_t pid() const { return pid_; }

 private:
  void pump(int timeout_ms);  // reads what is there, waiting up to timeout_ms
  bool reap(bool block);      // collects the exit status when the child ended

  Mode mode_;
  pid_t pid_ = -1;
  int out_fd_ = -1;    // pty master, or the read end of the output pipe
  int in_fd_ = -1;     // pty master (same fd), or the write end of the input pipe
  int slave_fd_ = -1;  // pty only: kept open so the terminal outlives the child
  std::string raw_;    // output as read
  size_t cursor_ = 0;  // where the next wait_for starts looking (normalised output)
  bool ended_ = false;
  int status_ = 0;
};

// A launch with drive C: on `folder`, started in it.
inline Launch drive_c(const std::string& program, const std::string& folder,
                      std::vector<std::string> args) {
  return Launch{program, std::move(args), {{'C', folder}}, "", {}};
}

// One run under a pseudo-terminal: for each (prompt, keys) step in turn,
// waits for the prompt and types the keys; then waits for the end.
// An empty prompt types its keys at once.  Fails the test when a prompt
// never comes.
Outcome run_pty(const Launch& launch,
                const std::vector<std::pair<std::string, std::string>>& steps = {},
                const std::string& typed_ahead = "");

// One run with standard input from a pipe holding `input` (then closed).
Outcome run_pipe(const Launch& launch, const std::string& input = "");

}  // namespace e2e
