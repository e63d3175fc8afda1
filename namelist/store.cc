// The record sink of pass 2: appends this PC's records to the list area.
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

// ---------------------------------------------------------------- store_record

// Writes the type byte at list_length and the DOS text behind it (the host's
// names are not stored, but a long name's basis is kept for the LNB block,
// behind the stream).  One byte of
// the area always stays free for the zero that ends the stored stream, so a
// record whose last byte would land on the area's last byte (or the byte in
// front of the bases kept) overflows: the run is cancelled (exit code 1) and
// the program file keeps its previous list.
SinkReply store_record(const Record& record) {
  poll_escape();
  const char type = record.type;
  const char* text = record.text;
  if (type == TOO_DEEP_DIRECTORY) {
    name_too_deep(text);
    return SINK_GO_ON;
  }
  unsigned index = state.list_length;
  if (index < LIST_MARKER_LENGTH) index = LIST_MARKER_LENGTH;  // the marker is never written
  const unsigned start = index;
  const unsigned limit = bases_start();  // the long names' bases lie behind
  if (index < limit) list_area.bytes[index++] = type;
  for (const char* next = text; *next != 0 && index < limit; next++)
    list_area.bytes[index++] = *next;
  if (type == DIRECTORY_RECORD) show_status(text);
  if (index >= limit) list_overflow();
  keep_marker_single(state.list_length, index);
  state.list_length = static_cast<uint16_t>(index);
  keep_long_name(record, start);
  return SINK_GO_ON;
}

void list_overflow() {
  dos_printf("\nBuffer Overflow. Please specify fewer files to include.\n");
  cancel_run();
}
