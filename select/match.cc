// The wildcard matcher: match_pattern and nothing else.
//
// The rules, applied at the pattern cursor until one gives the result:
//   end of pattern  match when the text is at its end too;
//   '*'             the run of '*' and '?' after it is passed over (a '?'
//                   there demands nothing); the character after the run is
//                   the anchor.  At the end of the text only an anchor that
//                   ends the pattern matches (so A*.* does not match A).
//                   Otherwise every text position holding the anchor is a
//                   candidate, in increasing order, and last the end of the
//                   text; the rest of the pattern is matched from each;
//   '?'             one character; at the end of the text it and the '?'
//                   and '*' after it stand for nothing, and the pattern must
//                   end there;
//   '.'             a dot of the text, taken when there is one, or nothing;
//   any other byte  itself, exactly.
//
// Cost.  Trying every candidate of every '*' run in turn is exponential for
// patterns such as *A*A*A*A*A*A*A*A*A*A*B against a long run of A's.  The
// matcher below gives the same result for every pair of strings without
// retrying anything, because of one property of a '*' run: whether the rest
// of the pattern can be matched from a run entered at text position j only
// gets harder as j grows (the candidates from a later position are a subset
// of those from an earlier one, and at the end of the text only a pattern
// that ends after the run can match, which then matches from anywhere).  So
// of all the positions at which a run can be entered, only the smallest one
// matters.  The matcher goes through the pattern one stretch between runs at
// a time, tries each candidate of the run once, and carries the smallest
// position at which the next run is reached.  No recursion, no memory, and
// at most (text length + 1) x (pattern length) steps.
//
// Host names (match_host_pattern) go through the same steps a character at
// a time, where DOS names go a byte at a time: a character is a well-formed
// UTF-8 sequence, or a byte that begins none.  '?' takes one whole
// character, so that "A??B" never takes a single two-byte letter, and the
// candidates of a '*' run are the text's characters, so that no stretch
// begins inside one.  A literal character of the pattern matches a
// character of the text when both fold to one code point by Unicode's
// simple case folding (platform/case_fold.h): `A` and `a`, `Ü` and `ü`,
// `Σ` and `ς`, never `U` and `Ü`; a byte that begins no character matches
// only that same byte.  The caller gives both sides in one normal form
// (NFC).  The property above holds as it is: the characters from a later
// position are still a subset of those from an earlier one.
//
// Most host names and patterns are ASCII throughout: there every character
// is one byte and folds to its lower case, so such a pair goes a byte at a
// time through a table, with no decoding and no look-up of the folding.

#include "select/select.h"

#include <cstdint>

#include "platform/case_fold.h"

// ---------------------------------------------------------------- one stretch

namespace {

// How a stretch of the pattern (up to the next '*' or the end) went.
enum StretchEnd { STRETCH_FAILED, STRETCH_MATCHED, STRETCH_AT_STAR };

// The outcome of matching one stretch from a given text position.
struct Stretch {
  StretchEnd end;   // failed, matched the whole text, or reached a '*'
  int text_at;      // text position where the next '*' was reached
  int pattern_at;   // pattern position of that '*'
};

// How the text's characters are read: DOS names byte for byte, host names
// as above, and host names whose text and pattern are all ASCII byte for
// byte, blind to letter case.
enum TextKind { DOS_TEXT, HOST_TEXT, ASCII_TEXT };

// Each ASCII byte's simple case folding: 'A'..'Z' to 'a'..'z', the rest
// itself.
struct AsciiFold {
  unsigned char of[128];
  constexpr AsciiFold() : of() {
    for (int c = 0; c < 128; c++) of[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  }
};
constexpr AsciiFold ASCII_FOLD;

// True when no byte of `text` is above 0x7F.
bool all_ascii(const char* text) {
  for (; *text != '\0'; text++)
    if (static_cast<unsigned char>(*text) >= 0x80) return false;
  return true;
}

// Above every code point: where the bytes that begin no character are
// told apart from the characters.
constexpr uint32_t BEYOND_CODE_POINTS = 0x110000;

// Bytes of the UTF-8 character at `p`: 2 to 4 for a well-formed one, else
// 1 (the ending zero too).
int utf8_length(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char c = p[0];
  const int length = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
  for (int i = 1; i < length; i++)
    if (p[i] < 0x80 || p[i] > 0xBF) return 1;  // also stops at the ending zero
  if ((c == 0xE0 && p[1] < 0xA0) || (c == 0xED && p[1] > 0x9F) || (c == 0xF0 && p[1] < 0x90) ||
      (c == 0xF4 && p[1] > 0x8F))
    return 1;  // overlong, a surrogate, or beyond U+10FFFF
  return length;
}

// Bytes of the character at `text`: what one '?' takes, and the step from
// one candidate of a '*' run to the next.
template <TextKind kind>
int character_length(const char* text) {
  return kind == HOST_TEXT ? utf8_length(text) : 1;
}

// What a host character of `length` bytes at `text` is compared by: its
// code point, folded; a byte that begins no character is set apart from
// every code point.
uint32_t folded_character(const char* text, int length) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  if (length == 1) {
    if (p[0] >= 0x80) return BEYOND_CODE_POINTS + p[0];
    return p[0] >= 'A' && p[0] <= 'Z' ? p[0] - 'A' + 'a' : p[0];  // ASCII folds to lower case
  }
  uint32_t code_point = p[0] & (0x7F >> length);
  for (int i = 1; i < length; i++) code_point = code_point << 6 | (p[i] & 0x3F);
  return case_fold_code_point(code_point);
}

// True when the character of the text at `t` is what the literal character
// of the pattern at `p` asks for; the end of the text is no character.
template <TextKind kind>
bool same_character(const char* t, const char* p) {
  if (kind == DOS_TEXT) return *t == *p;
  // The pattern's byte is no zero, nor does any other fold to one.
  if (kind == ASCII_TEXT)
    return ASCII_FOLD.of[static_cast<unsigned char>(*t)] == ASCII_FOLD.of[static_cast<unsigned char>(*p)];
  return *t != '\0' && folded_character(t, utf8_length(t)) == folded_character(p, utf8_length(p));
}

// Passes over a run of '*' and '?' starting at `p`; the anchor's position.
int skip_wild_run(const char* pattern, int p) {
  while (pattern[p] == '*' || pattern[p] == '?') ++p;
  return p;
}

// Matches the text from `t` against the pattern from `p` until the pattern
// ends (a result) or reaches a '*' (the position where it did).  Nothing
// here has a choice to make, so each stretch is walked once.
template <TextKind kind>
Stretch match_stretch(const char* text, int t, const char* pattern, int p) {
  for (;;) {
    const char c = pattern[p];
    if (c == '\0') return {text[t] == '\0' ? STRETCH_MATCHED : STRETCH_FAILED, t, p};
    if (c == '*') return {STRETCH_AT_STAR, t, p};
    if (c == '?') {
      if (text[t] == '\0') {
        // Trailing '?' stand for nothing, but only if the pattern ends after
        // them; a '.' or a literal there is not passed over.
        const bool ends = pattern[skip_wild_run(pattern, p)] == '\0';
        return {ends ? STRETCH_MATCHED : STRETCH_FAILED, t, p};
      }
      t += character_length<kind>(text + t);
      ++p;
    } else if (c == '.') {
      if (text[t] == '.') ++t;
      ++p;
    } else {
      if (!same_character<kind>(text + t, pattern + p)) return {STRETCH_FAILED, t, p};
      t += character_length<kind>(text + t);
      p += character_length<kind>(pattern + p);
    }
  }
}

// ---------------------------------------------------------------- one '*' run

// The result for a '*' run at `star` entered at text position `t`, when
// nothing is left to try after it: 0 match, 1 no match, -1 go on with the
// next run, whose smallest entry is left in *next_t and its position in
// *next_star.
template <TextKind kind>
int match_star_run(const char* text, int t, const char* pattern, int star,
                   int* next_t, int* next_star) {
  const int anchor = skip_wild_run(pattern, star);
  if (pattern[anchor] == '\0') return 0;  // a trailing '*' takes what is left
  if (text[t] == '\0') return 1;          // nothing tried at the end of the text
  int best = -1;
  for (;; t += character_length<kind>(text + t)) {
    // Candidates: positions holding the anchor, and last the end of the text.
    if (text[t] == '\0' || same_character<kind>(text + t, pattern + anchor)) {
      const Stretch s = match_stretch<kind>(text, t, pattern, anchor);
      if (s.end == STRETCH_MATCHED) return 0;
      if (s.end == STRETCH_AT_STAR && (best < 0 || s.text_at < best)) {
        best = s.text_at;
        *next_star = s.pattern_at;
      }
    }
    if (text[t] == '\0') break;
  }
  if (best < 0) return 1;
  *next_t = best;
  return -1;
}

// ---------------------------------------------------------------- the matcher

// "*.*", the pattern of every file, matches every text but the empty one,
// as the steps above find: on an empty text its first '*' run has nothing
// to try; on any other, that run reaches the end of the text, where the '.'
// stands for nothing and the last '*' takes what is left.
bool is_every_name(const char* pattern) {
  return pattern[0] == '*' && pattern[1] == '.' && pattern[2] == '*' && pattern[3] == '\0';
}

template <TextKind kind>
int match_text(const char* text, const char* pattern) {
  if (is_every_name(pattern)) return text[0] != '\0' ? 0 : 1;
  const Stretch first = match_stretch<kind>(text, 0, pattern, 0);
  if (first.end != STRETCH_AT_STAR) return first.end == STRETCH_MATCHED ? 0 : 1;
  int t = first.text_at;
  int star = first.pattern_at;
  for (;;) {
    const int result = match_star_run<kind>(text, t, pattern, star, &t, &star);
    if (result >= 0) return result;
  }
}

}  // namespace

int match_pattern(const char* text, const char* pattern) { return match_text<DOS_TEXT>(text, pattern); }

// The DOS program has no host names (DOS_HOST_NAMES) and leaves the case
// folding out: there a host text is matched as a DOS text.
int match_host_pattern(const char* text, const char* pattern) {
  if (!DOS_HOST_NAMES) return match_text<DOS_TEXT>(text, pattern);
  if (all_ascii(text) && all_ascii(pattern)) return match_text<ASCII_TEXT>(text, pattern);
  return match_text<HOST_TEXT>(text, pattern);
}
