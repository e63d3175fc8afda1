// Simple case folding (case_fold.h) over the generated table of ranges.
#include "platform/case_fold.h"

#include "platform/utf8.h"

uint32_t case_fold_code_point(uint32_t code_point) {
  // The last range that begins at or before the code point.
  int low = 0, high = CASE_FOLD_RANGE_COUNT;
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (CASE_FOLD_RANGES[middle].first <= code_point)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == 0) return code_point;
  const CaseFoldRange& range = CASE_FOLD_RANGES[low - 1];
  const uint32_t offset = code_point - range.first;
  if (offset % range.step != 0 || offset / range.step >= range.count) return code_point;
  return static_cast<uint32_t>(static_cast<int32_t>(code_point) + range.delta);
}

bool case_fold_utf8(const char* name, size_t length, char* out, size_t size, size_t* written) {
  size_t at = 0;
  for (size_t i = 0; i < length;) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {  // ASCII folds to lower case, with no look-up
      if (at >= size) return false;
      out[at++] = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
      i++;
      continue;
    }
    uint32_t code_point = 0;
    const size_t taken = utf8_decode(name + i, length - i, &code_point);
    char folded[UTF8_MAX_BYTES];
    const bool appended = taken == 0 ? utf8_append(out, size, &at, name + i, 1)
                                     : utf8_append(out, size, &at, folded, utf8_encode(case_fold_code_point(code_point), folded));
    if (!appended) return false;
    i += taken == 0 ? 1 : taken;
  }
  *written = at;
  return true;
}
