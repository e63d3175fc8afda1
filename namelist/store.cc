// The record sink of pass 2: appends this PC's records to the list area.
#include "namelist/namelist.h"
#include "platform/services.h"
#include "run/state.h"
#include "walk/walk.h"

// ---------------------------------------------------------------- store_record

// Writes the type byte at list_length and the DOS text behind it (the host's
// names are not stored).  One byte of
// the area always stays free for the zero that ends the stored stream, so a
// record whose last byte would land on the area's last byte overflows: the
// run is cancelled (exit code 1) and the program file keeps its previous
// list.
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
  if (index < LIST_AREA_SIZE) list_area.bytes[index++] = type;
  for (const char* next = text; *next != 0 && index < LIST_AREA_SIZE; next++)
    list_area.bytes[index++] = *next;
  if (type == DIRECTORY_RECORD) show_status(text);
  if (index >= LIST_AREA_SIZE) list_overflow();
  keep_marker_single(state.list_length, index);
  state.list_length = static_cast<uint16_t>(index);
  return SINK_GO_ON;
}

void list_overflow() {
  dos_printf("\nBuffer Overflow. Please specify fewer files to include.\n");
  cancel_run();
}
