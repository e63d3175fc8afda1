// The tree walk: drives A: to Z:, every directory of a selected drive and
// every file of a selected directory, as a stream of records handed to the
// record sink of the pass; and the one-line status display.
#pragma once

#include <cstdint>

// Walks every selected drive in ascending order, handing 'd' + path and
// 'f' + name records to the sink chosen by state.pass_index.  Returns with
// the start drive selected and every drive's current directory as it was.
void walk_drives();

// Visits the directory `name` (relative to the current directory, or "\"
// for the root) and everything below it.
void walk_tree(const char* name);

// Hands the records of the current directory to the record sink.
void scan_directory();

// Shows `text` on the status line, overwriting the last one in place.
void show_status(const char* text);

// Length of the text show_status showed last; kept across passes.
extern int16_t last_status_length;

// The record sink of the pass: receives a record type ('d' or 'f') and its
// text.  Set to compare_record / store_record by pass_index; a test may
// point it elsewhere.
using RecordSink = void (*)(char type, const char* text);
extern RecordSink record_sink_override;   // when set, every record goes here
