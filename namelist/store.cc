// The record sink of pass 2: appends this PC's records to the list area.
#include <cstring>

#include "namelist/left_out.h"
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

// ---------------------------------------------------------------- store_record

// Writes the type byte at list_length and the DOS text behind it (the host's
// names are not stored, but a long name's basis is kept for the LNB block,
// behind the stream).  One byte of the list memory in front of what pass 2
// keeps behind the stream (the long names' bases, and behind them the
// folders left out; all of it when it keeps none) always stays free for
// the zero that ends the stored stream.  Where a record does not fit in
// front of them, the memory grows (widen_gap); one that finds no room even
// so overflows: the run is cancelled (exit code 1) and the program file
// keeps its previous list.  A folder left out takes
// back what was stored of it and is kept (namelist/left_out.cc).
SinkReply store_record(const Record& record) {
  poll_escape();
  const char type = record.type;
  const char* text = record.text;
  if (type == LEFT_OUT_DIRECTORY) {
    name_left_out(record);
    if (!keep_left_out(record)) list_overflow();
    return SINK_GO_ON;
  }
  ListPos end = bases_start();  // the long names' bases, then the folders left out, lie behind
  const ListPos start = state.list_length < LIST_MARKER_LENGTH ? LIST_MARKER_LENGTH : state.list_length;
  const size_t length = strlen(text);  // the marker is never written
  if (type == DIRECTORY_RECORD) show_status(text);
  if (!widen_gap(start, &end, 2 + static_cast<ListPos>(length))) list_overflow();  // the zero's byte too
  dos_list_put(start, type);
  dos_list_write(start + 1, text, static_cast<uint16_t>(length));
  const ListPos index = start + 1 + static_cast<ListPos>(length);
  keep_marker_single(state.list_length, index);
  state.list_length = index;
  keep_long_name(record, start);
  return SINK_GO_ON;
}

void list_overflow() {
  dos_printf("\nBuffer Overflow. Please specify fewer files to include.\n");
  cancel_run();
}
