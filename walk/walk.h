// The tree walk: drives A: to Z:, every directory of a selected drive and
// every file of a selected directory, as a stream of records handed to the
// record sink of the pass.  The walk knows no sink: the driver hands it in.
#pragma once

// The record type bytes: each record of the stream begins with one, and the
// name list stores them as they come.  Names are upper case, so these
// lower-case bytes mark where a record begins.
constexpr char DIRECTORY_RECORD = 'd';  // followed by a directory path text: "C:\", "C:\DOS\"
constexpr char FILE_RECORD = 'f';       // followed by a file name text: "README.TXT"

// Not a record, and never stored as one: a directory the walk passes over
// with all below it, followed by that path text, and why (Record::left_out).
// The run did not see what it holds, so that no pass may speak for it: pass
// 2 takes back whatever it stored of the folder and keeps the folder among
// those left out, which travel with the list, and the sink names a selected
// one too deep for DOS to the user, as the Not found line reads.
constexpr char LEFT_OUT_DIRECTORY = '!';

// Why a folder was left out.  The walk names each one on standard error.
enum LeftOut : unsigned char {
  LEFT_OUT_UNREADABLE,  // it could not be entered, or read to its end
  LEFT_OUT_CASE_TWINS,  // its DOS name stands for folders whose names differ in letter case alone
  LEFT_OUT_NAME_CLASH,  // its DOS name stands for another entry too (a file, or a folder of another name)
  LEFT_OUT_TOO_DEEP,    // its DOS path would pass DOS's limit
  LEFT_OUT_LOOP,        // a link to a folder it lies in
  LEFT_OUT_SECOND_WAY,  // a second way to a folder the walk reaches by another path
};

// What a sink answers the walk after each record it received.
enum SinkReply : unsigned char {
  SINK_GO_ON = 0,                 // the walk goes on with the next entry
  SINK_SKIP_REST_OF_DIRECTORY,    // no more file records of this directory; its subdirectories are still walked
};

// One record as the walk hands it to a sink, with the host's names of what
// it stands for beside the DOS text, which the selection tests saw too.
// The walk fills it; the texts hold while the sink runs, no longer.
struct Record {
  char type;              // DIRECTORY_RECORD, FILE_RECORD or LEFT_OUT_DIRECTORY
  const char* text;       // the directory path text, or the file name text
  const char* host_path = nullptr;  // host path of the directory, or of the file's directory (dos_host_path); nullptr: none
  const char* host_name = nullptr;  // host name of a file record's file (dos_found_host_name); nullptr: none
  LeftOut left_out = LEFT_OUT_UNREADABLE;  // LEFT_OUT_DIRECTORY: why
  bool selected = true;   // LEFT_OUT_DIRECTORY: the folder itself is selected (else only folders below it may be)
};

// The record sink of a pass: receives one record and answers.  The driver
// chooses it: compare_record in pass 1, store_record in pass 2.  A sink may
// end the run.
using RecordSink = SinkReply (*)(const Record& record);

// Walks every selected drive in ascending order, handing directory records
// (path) and file records (name) to `sink`.  Returns with the start drive
// selected and every drive's current directory as it was.
void walk_drives(RecordSink sink);

// Visits the directory `name` (relative to the current directory, or "\"
// for the root) and everything below it, handing its records to `sink`.
void walk_tree(const char* name, RecordSink sink);

// Hands the records of the current directory to `sink`.
void scan_directory(RecordSink sink);
