// The tree walk: drives A: to Z:, every directory of a selected drive and
// every file of a selected directory, as a stream of records handed to the
// record sink of the pass; and the one-line status display.
#pragma once

// The record type bytes: each record of the stream begins with one, and the
// name list stores them as they come.  Names are upper case, so these
// lower-case bytes mark where a record begins.
constexpr char DIRECTORY_RECORD = 'd';  // followed by a directory path text: "C:\", "C:\DOS\"
constexpr char FILE_RECORD = 'f';       // followed by a file name text: "README.TXT"

// The record sink of a pass: receives a record type (DIRECTORY_RECORD or
// FILE_RECORD) and its text.  The driver chooses it: compare_record in
// pass 1, store_record in pass 2.  A sink may end the run, and may set
// skip_rest_of_directory.
using RecordSink = void (*)(char type, const char* text);

// Walks every selected drive in ascending order, handing directory records
// (path) and file records (name) to `sink`.  Returns with the start drive
// selected and every drive's current directory as it was.
void walk_drives(RecordSink sink);

// Visits the directory `name` (relative to the current directory, or "\"
// for the root) and everything below it, handing its records to `sink`.
void walk_tree(const char* name, RecordSink sink);

// Hands the records of the current directory to `sink`.
void scan_directory(RecordSink sink);

// Shows `text` on the status line, overwriting the last one in place; the
// length shown stays in state.last_status_length, across the passes.
void show_status(const char* text);
