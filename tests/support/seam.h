// The test seam over the host table: keys fed to the keyboard, the console's
// output captured, and the program's end caught as an exception that carries
// its exit code, so that the core can be tested without a terminal.
//
// A Seam saves `host` when it is made and puts it back when it goes; while it
// lives:
//   - host.read on standard input gives the fed keys one byte at a time, then
//     0 (end of input, which every prompt reads as a no);
//   - host.poll on standard input reports a key while fed keys are left, and
//     standard input counts as a terminal (console_test_terminal(1)), so
//     dos_key_waiting sees them; piped() makes it count as a pipe instead;
//   - host.write on standard output appends to output(), and
//     host.window_size on it fails as on a pipe (the console is 80 wide);
//   - host.exit throws ProgramExit{code};
//   - host.flock and the record locks of host.fcntl_lock succeed without
//     locking (the program file of a run in the test program is the test
//     program itself, shared by test processes).
// Every other descriptor and slot goes to the table that was there before.
// One Seam at a time.
#pragma once

#include <functional>
#include <string>

// What host.exit throws while a Seam lives.
struct ProgramExit {
  int code;  // the exit code the program ended with
};

class Seam {
 public:
  Seam();
  ~Seam();
  Seam(const Seam&) = delete;
  Seam& operator=(const Seam&) = delete;

  // Appends `keys` to the keys not yet read.
  void type(const std::string& keys);
  // Bytes of the fed keys not yet read.
  size_t keys_left() const;
  // Standard input behaves as a pipe (true): keys are read by the prompts,
  // but dos_key_waiting never finds one; false goes back to a terminal.
  void piped(bool on = true);
  // Everything written to standard output so far.
  const std::string& output() const;
  // Returns output() and empties it.
  std::string take_output();
  // From now on host.malloc and host.realloc give no block: the list
  // memory cannot grow any more (nor can any other block of the host layer
  // be had).
  void refuse_memory();
};

// Runs `body`; the exit code it ended the program with, or -1 when it
// returned normally.
int exit_code_of(const std::function<void()>& body);
