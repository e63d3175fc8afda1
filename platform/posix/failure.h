// What failure.cc offers the layer's other files: the note of why a
// service is about to fail, which dos_failure_reason gives back.
#pragma once

// Notes `error` (an errno value) as the reason of the failure a service is
// about to report, for dos_failure_reason.
void note_failure(int error);
