// Host names made safe for the console, for the dialogue's Host name line:
// what every host layer with names besides the DOS names shows the same way.
// Not on DOS, whose names are the DOS names.
#pragma once

#if !defined(TWINLST_DOS)

#include <cstddef>
#include <string>
#include <vector>

// `text` (UTF-8) made safe for the console into out (`size` bytes with its
// zero): printable UTF-8 as it stands, a backslash as "\\", every other
// byte (control bytes, C1 controls, bytes that are no valid UTF-8) as
// "\xNN".  Cut before the first piece that does not fit whole.
void console_safe(const char* text, char* out, size_t size);

// The host path of `host_name` below `folders` (the host names of the
// folders from the drive's root down), each made safe for the console and
// joined by '/', into out (`size` bytes with its zero).  When it does not
// fit, its leading folders give way to ".../"; a name that does not fit
// alone is cut as console_safe cuts it.
void host_path_safe(const std::vector<std::string>& folders, const char* host_name, char* out, size_t size);

#endif
