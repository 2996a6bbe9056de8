// Formatted scanning, lines and quoted strings over any input stream, and stream-to-stream copies.
#include "engine/base/stream/scan.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/base/stream/instream.h"
#include "engine/base/stream/outstream.h"
#include "engine/platform/platform.h"

namespace {

// Parses text straight off a character stream, one character at a time, relying on being able to
// push a single character back. streamVScanf walks the format and passes numbers to scanInteger
// and scanFloat through a Reader, which remembers a read error or the end of input until the scan
// finishes. The line, quoted-string and skip functions use the stream directly and report the end
// as -1 and an error as -2. copyStream is separate: it moves raw blocks through a buffer.
bool isBlank(int c) { return c >= 0 && std::isspace(c); }

// Reads through one stream, counting the characters consumed for %n.
struct Reader {
  CInStream& stream;
  int32_t consumed = 0;
  bool failed = false;  // a read error (-2) or a failed push-back
  bool ended = false;

  // Passes the stream's code on unchanged, so callers test for a negative value and leave the
  // reason to the flags.
  int get() {
    int c = stream.getc();
    if (c >= 0)
      ++consumed;
    else if (c == -1)
      ended = true;
    else
      failed = true;
    return c;
  }
  // A negative c means there is nothing to return. The scanners rely on this: they set c to -1
  // once the width is used up, then call unget without a test.
  void unget(int c) {
    if (c < 0) return;
    if (stream.ungetc(c))
      --consumed;
    else
      failed = true;
  }
};

// 99 is above every base used here, so the one test digitValue(c) < base rejects both non-digits
// and digits too large for the base.
int digitValue(int c) {
  int u = std::toupper(c);
  if (u >= '0' && u <= '9') return u - '0';
  if (u >= 'A' && u <= 'F') return u - 'A' + 10;
  return 99;
}

// One integer conversion; false when no digit was read.
bool scanInteger(Reader& in, char letter, int32_t width, uint32_t& out) {
  bool sign = letter != 'u' && letter != 'U' && letter != 'p' && letter != 'P';
  int base = 10;
  switch (letter) {
    case 'o':
    case 'O': base = 8; break;
    case 'x':
    case 'X':
    case 'p':
    case 'P': base = 16; break;
    default: break;
  }
  bool automatic = letter == 'i';
  // Characters still allowed, sign and 0x prefix included. With width 2, "-12" yields -1 and the 2
  // stays in the stream.
  int32_t left = width > 0 ? width : INT32_MAX;
  bool negative = false;
  int c = in.get();
  if (c < 0) return false;
  if (sign && (c == '-' || c == '+') && left > 0) {
    negative = c == '-';
    --left;
    if (left == 0) return false;
    c = in.get();
    if (c < 0) return false;
  }
  uint32_t value = 0;
  bool digits = false;
  // A leading 0 is already a digit, so a lone "0" succeeds whatever follows. For %i it also picks
  // the base: "0x1F" gives 31, "017" gives 15, and "08" gives 0 with the 8 pushed back.
  if ((base == 16 || automatic) && c == '0' && left > 0) {
    digits = true;
    --left;
    if (left > 0) {
      int next = in.get();
      if (next == 'x' || next == 'X') {
        base = 16;
        --left;
        c = left > 0 ? in.get() : -1;
      } else {
        if (automatic) base = 8;
        c = next;
      }
    } else {
      c = -1;
    }
  }
  while (c >= 0 && left > 0 && digitValue(c) < base) {
    // Unsigned arithmetic wraps modulo 2^32, so a number that is too long is not reported as an
    // error.
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digitValue(c));
    digits = true;
    --left;
    c = left > 0 ? in.get() : -1;
  }
  in.unget(c);
  if (!digits) return false;
  // Negating in unsigned form avoids signed overflow: for "-5" this is 4294967291, which the
  // caller's cast to int32_t turns back into -5.
  out = negative ? 0u - value : value;
  return true;
}

// A decimal number's characters, converted with atof; false without a digit.
bool scanFloat(Reader& in, int32_t width, double& out) {
  // At most 99 characters are taken whatever the width, which leaves room for the terminator in
  // text.
  int32_t left = width > 0 && width < 99 ? width : 99;
  char text[100];
  int32_t n = 0;
  bool digits = false;
  int c = in.get();
  // Stores the current character and fetches the next one into c. At the limit c becomes -1, which
  // ends the loops below and makes the final unget do nothing.
  auto take = [&](int ch) {
    text[n++] = static_cast<char>(ch);
    --left;
    c = left > 0 ? in.get() : -1;
  };
  if (c == '-' || c == '+') take(c);
  while (c >= 0 && left > 0 && std::isdigit(c)) {
    digits = true;
    take(c);
  }
  if (c == '.' && left > 0) {
    take(c);
    while (c >= 0 && left > 0 && std::isdigit(c)) {
      digits = true;
      take(c);
    }
  }
  // An exponent is accepted only after a digit. Its letter and sign cannot be returned once the
  // next character is read, so "1ex" consumes "1e", pushes back the x and converts to 1.
  if (digits && (c == 'e' || c == 'E') && left > 0) {
    take(c);
    if ((c == '-' || c == '+') && left > 0) take(c);
    while (c >= 0 && left > 0 && std::isdigit(c)) take(c);
  }
  in.unget(c);
  text[n] = '\0';
  if (!digits) return false;
  out = std::atof(text);
  return true;
}

// c indexes the table, so it must be 0 to 255; the caller rules out negative codes first.
bool inScanSet(const bool set[256], bool negated, int c) { return set[c] != negated; }

}  // namespace

int streamScanf(CInStream& stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int r = streamVScanf(stream, format, args);
  va_end(args);
  return r;
}

// Literal text that does not match ends the scan, with the differing character pushed back and the
// assignments made so far returned.
int streamVScanf(CInStream& stream, const char* format, va_list args) {
  Reader in{stream};
  int assigned = 0;
  bool matched = false;
  va_list ap;
  // Works on a copy of the argument list, which finish closes. Every return must therefore go
  // through finish, and exactly once.
  va_copy(ap, args);
  auto finish = [&]() {
    va_end(ap);
    if (in.failed) return -1;
    // matched is kept apart from assigned so that a suppressed conversion counts as a match: "%*d"
    // on "5" returns 0 rather than -1.
    if (in.ended && !matched) return -1;
    return assigned;
  };
  const char* f = format ? format : "";
  while (*f) {
    unsigned char fc = static_cast<unsigned char>(*f);
    // A newline in the format is stricter than other white space: it drops everything up to and
    // including the next newline. If the input ends before one, the scan ends too.
    if (fc == '\n') {
      ++f;
      int32_t r = streamSkipLines(stream, 1);
      if (r < 0) {
        (r == -1 ? in.ended : in.failed) = true;
        return finish();
      }
      ++in.consumed;
      continue;
    }
    // Other white space matches any run of blanks, including none.
    if (std::isspace(fc)) {
      ++f;
      int32_t r = streamSkipBlanks(stream);
      if (r < 0) {
        (r == -1 ? in.ended : in.failed) = true;
        return finish();
      }
      continue;
    }
    if (fc != '%' || f[1] == '%') {
      int c = in.get();
      if (c < 0) return finish();
      if (c != fc) {
        in.unget(c);
        return finish();
      }
      f += fc == '%' ? 2 : 1;
      continue;
    }
    // A conversion.
    ++f;
    bool suppress = false;
    if (*f == '*') {
      suppress = true;
      ++f;
    }
    // The cap keeps width * 10 from overflowing on a long digit string. 0 stands for no width
    // given.
    int32_t width = 0;
    while (std::isdigit(static_cast<unsigned char>(*f))) width = std::min(width * 10 + (*f++ - '0'), 1 << 20);
    bool shortSize = false, longSize = false, longDouble = false;
    // Repeating a letter only sets the same flag again, so "ll" still stores through a long
    // pointer.
    while (*f == 'h' || *f == 'l' || *f == 'L' || *f == 'F' || *f == 'N') {
      if (*f == 'h') shortSize = true;
      if (*f == 'l') longSize = true;
      if (*f == 'L') longDouble = true;
      ++f;
    }
    char letter = *f;
    if (!letter) break;
    ++f;
    switch (letter) {
      case 'd':
      case 'D':
      case 'o':
      case 'O':
      case 'u':
      case 'U':
      case 'x':
      case 'X':
      case 'p':
      case 'P':
      case 'i': {
        int32_t r = streamSkipBlanks(stream);
        if (r < 0) {
          (r == -1 ? in.ended : in.failed) = true;
          return finish();
        }
        uint32_t value = 0;
        if (!scanInteger(in, letter, width, value)) {
          if (in.failed || in.ended) return finish();
          break;
        }
        matched = true;
        if (!suppress) {
          // h is tested before l and wins if both are given. va_arg cannot check types, so the
          // pointer passed must be of the type chosen here.
          if (shortSize)
            *va_arg(ap, short*) = static_cast<short>(value);
          else if (longSize)
            *va_arg(ap, long*) = static_cast<int32_t>(value);
          else
            *va_arg(ap, int*) = static_cast<int32_t>(value);
          ++assigned;
        }
        break;
      }
      case 'e':
      case 'E':
      case 'f':
      case 'F':
      case 'g':
      case 'G': {
        int32_t r = streamSkipBlanks(stream);
        if (r < 0) {
          (r == -1 ? in.ended : in.failed) = true;
          return finish();
        }
        double value = 0;
        if (!scanFloat(in, width, value)) {
          if (in.failed || in.ended) return finish();
          break;
        }
        matched = true;
        if (!suppress) {
          if (longDouble)
            *va_arg(ap, long double*) = value;
          else if (longSize)
            *va_arg(ap, double*) = value;
          else
            *va_arg(ap, float*) = static_cast<float>(value);
          ++assigned;
        }
        break;
      }
      // Takes exactly count characters, blanks included, and adds no terminator.
      case 'c': {
        int32_t count = width > 0 ? width : 1;
        char* out = suppress ? nullptr : va_arg(ap, char*);
        int32_t got = 0;
        while (got < count) {
          int c = in.get();
          if (c < 0) break;
          if (out) out[got] = static_cast<char>(c);
          ++got;
        }
        // Too few characters is not an assignment, though those read are already in the buffer.
        // "%4c" on "ab" stores both and returns 0.
        if (got < count) {
          if (got > 0) matched = true;
          return finish();
        }
        matched = true;
        if (!suppress) ++assigned;
        break;
      }
      case 's':
      case '[': {
        bool set[256] = {};
        bool negated = false;
        if (letter == '[') {
          if (*f == '^') {
            negated = true;
            ++f;
          }
          // A ']' directly after '[' or '^' is a member of the set; only a later one closes it.
          bool first = true;
          while (*f && (*f != ']' || first)) {
            unsigned char a = static_cast<unsigned char>(*f);
            // A range may be written in either order. A '-' just before the closing ']' is an
            // ordinary member.
            if (f[1] == '-' && f[2] && f[2] != ']') {
              unsigned char b = static_cast<unsigned char>(f[2]);
              // x is wider than a char on purpose: with 255 as the upper end, an unsigned char
              // would wrap and the loop would not stop.
              for (unsigned x = std::min(a, b); x <= std::max(a, b); ++x) set[x] = true;
              f += 3;
            } else {
              set[a] = true;
              ++f;
            }
            first = false;
          }
          if (*f == ']') ++f;
        } else {
          int32_t r = streamSkipBlanks(stream);
          if (r < 0) {
            (r == -1 ? in.ended : in.failed) = true;
            return finish();
          }
          // %s becomes the set of everything but these six blanks, so it can share the loop below
          // with %[.
          for (unsigned char ch : {' ', '\t', '\n', '\v', '\f', '\r'}) set[ch] = true;
          negated = true;
        }
        char* out = suppress ? nullptr : va_arg(ap, char*);
        int32_t limit = width > 0 ? width : INT32_MAX;
        int32_t got = 0;
        int c = -1;
        while (got < limit) {
          c = in.get();
          if (c < 0 || !inScanSet(set, negated, c)) break;
          if (out) out[got] = static_cast<char>(c);
          ++got;
          // The character was stored, so it must not be pushed back if the limit ends the loop.
          c = -1;
        }
        in.unget(c);
        if (got == 0) {
          if (in.failed || in.ended) return finish();
          break;
        }
        if (out) out[got] = '\0';
        matched = true;
        if (!suppress) ++assigned;
        break;
      }
      // Reads no input and counts neither as a match nor as an assignment.
      case 'n':
        if (suppress) break;
        if (shortSize)
          *va_arg(ap, short*) = static_cast<short>(in.consumed);
        else if (longSize)
          *va_arg(ap, long*) = in.consumed;
        else
          *va_arg(ap, int*) = in.consumed;
        break;
      default: {
        // Not a conversion: the letter is an ordinary format character.
        int c = in.get();
        if (c < 0) return finish();
        if (c != static_cast<unsigned char>(letter)) {
          in.unget(c);
          return finish();
        }
        break;
      }
    }
    // Catches a push-back that failed inside a conversion that otherwise succeeded: its value is
    // already stored, but the call returns -1.
    if (in.failed) return finish();
  }
  return finish();
}

// Reads through the newline and drops every '\r'. Characters beyond size - 1 are consumed but not
// stored: size 4 on "abcdef" stores "abc" and returns 3. With size 0 or less the buffer is not
// touched.
int32_t streamReadLine(CInStream& stream, char* buffer, int32_t size) {
  int32_t limit = size > 0 ? size - 1 : 0;
  int32_t stored = 0;
  bool readAny = false;
  for (;;) {
    int c = stream.getc();
    if (c == -2) {
      if (size > 0) buffer[stored] = '\0';
      return -2;
    }
    if (c == -1) {
      if (size > 0) buffer[stored] = '\0';
      // A last line without a newline still counts as a line. An empty line returns 0, so -1 can
      // only mean that nothing was left.
      return readAny ? stored : -1;
    }
    readAny = true;
    if (c == '\n') break;
    if (c == '\r') continue;
    if (stored < limit) buffer[stored++] = static_cast<char>(c);
  }
  if (size > 0) buffer[stored] = '\0';
  return stored;
}

// Backslashes are not special, so the text ends at the next quote. A missing opening quote or a
// line break before the closing one gives -2, and the characters read by then stay consumed.
int32_t streamReadQuoted(CInStream& stream, char* buffer, int32_t size) {
  if (size > 0) buffer[0] = '\0';
  int32_t r = streamSkipBlanks(stream);
  if (r < 0) return r;
  int c = stream.getc();
  if (c < 0) return c;
  if (c != '"') return -2;
  int32_t limit = size > 0 ? size - 1 : 0;
  int32_t stored = 0;
  for (;;) {
    c = stream.getc();
    if (c < 0 || c == '\n' || c == '\r') {
      if (size > 0) buffer[stored] = '\0';
      return c == -1 ? -1 : -2;
    }
    if (c == '"') break;
    if (stored < limit) buffer[stored++] = static_cast<char>(c);
  }
  if (size > 0) buffer[stored] = '\0';
  // Drops the rest of the line. The result is ignored because the closing quote may be the last
  // character of the stream.
  streamSkipLines(stream, 1);
  return stored;
}

// Returns n once n newlines have passed. A final line without a newline gives -1, even though its
// characters were consumed.
int32_t streamSkipLines(CInStream& stream, int32_t n) {
  for (int32_t i = 0; i < n; ++i) {
    for (;;) {
      int c = stream.getc();
      if (c < 0) return c;
      if (c == '\n') break;
    }
  }
  return n;
}

// Returns -1 only when the stream was at its end on entry. Blanks followed by the end give 0, and
// the caller's next read has to deal with the end.
int32_t streamSkipBlanks(CInStream& stream) {
  int c = stream.getc();
  if (c < 0) return c;
  while (isBlank(c)) {
    c = stream.getc();
    if (c == -1) return 0;
    if (c == -2) return -2;
  }
  return stream.ungetc(c) ? 0 : -2;
}

// Copies up to n bytes and returns how many. If the first read yields nothing, its code is
// returned; after that, a read that yields nothing ends the copy with the total so far.
int32_t copyStream(CInStream& in, COutStream& out, int32_t n) {
  if (n < 1) return 0;
  char local[256];
  char* buffer = local;
  int32_t chunk = 256;
  if (n > 256) {
    // Copying 300000 bytes uses blocks of 131072, 131072 and 37856. If the allocation fails, the
    // copy still runs through the 256-byte local buffer.
    int32_t want = std::min(n, 131072);
    if (void* block = heapAlloc(static_cast<size_t>(want))) {
      buffer = static_cast<char*>(block);
      chunk = want;
    }
  }
  int32_t remaining = n;
  int32_t total = 0;
  int32_t result = 0;
  bool haveResult = false;
  while (remaining > 0) {
    int32_t want = std::min(chunk, remaining);
    int32_t got = in.read(buffer, want);
    if (got <= 0) {
      if (total == 0) {
        result = got;
        haveResult = true;
      }
      break;
    }
    int32_t written = out.write(buffer, got);
    // A short write gives -2 even when earlier blocks were written in full.
    if (written != got) {
      result = -2;
      haveResult = true;
      break;
    }
    // Subtracting want instead of got is harmless, since a read shorter than want leaves the loop
    // just below.
    remaining -= want;
    total += written;
    if (got < want) break;
  }
  if (buffer != local) heapFree(buffer);
  return haveResult ? result : total;
}
