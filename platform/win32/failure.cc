// Why a service of the Windows host layer failed: the Win32 error the layer
// noted last, told in Windows' own words.
#include "platform/win32/failure.h"

#include <cstdio>
#include <string>

#include "platform/services.h"
#include "platform/win32/host.h"
#include "platform/win32/text.h"

namespace {
DWORD last_failure = 0;  // the Win32 error of the last failure noted, 0 none
}  // namespace

void note_failure(DWORD error) { last_failure = error; }

void dos_failure_reason(char* out, int size) { failure_words(last_failure, out, size); }

// Windows' own words for the error (FormatMessageW), else its number.
void failure_words(DWORD error, char* out, int size) {
  if (size <= 0) return;
  std::string text;
  wchar_t words[512];
  DWORD length = error == 0 ? 0
                     : win32.format_message(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                            error, 0, words, sizeof words / sizeof words[0], nullptr);
  if (length > 0) {
    text = narrow(words, length);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
      text.pop_back();
  }
  if (text.empty()) {
    char number[32];
    std::snprintf(number, sizeof number, "Windows error %lu", static_cast<unsigned long>(error));
    text = error != 0 ? number : "reason unknown";
  }
  std::snprintf(out, static_cast<size_t>(size), "%s", text.c_str());
}
