// The character-code conversion library's UTF-8 decoding.
#include "handheld/font/ccc.h"

#include <atomic>

namespace {

std::atomic<unsigned> gErrorChar{0xFFFD};

bool continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

}  // namespace

unsigned int sceCccSetErrorCharUTF8(unsigned int code) { return gErrorChar.exchange(code); }

unsigned int sceCccDecodeUTF8(const unsigned char** text) {
  if (!text || !*text || **text == 0) return 0;
  const unsigned char* p = *text;
  const unsigned char lead = *p++;
  if (lead < 0x80) {
    *text = p;
    return lead;
  }
  int extra;
  unsigned code;
  unsigned low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1;
    code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2;
    code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3;
    code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    *text = p;  // a continuation byte, C0, C1 or F5..FF alone
    return gErrorChar;
  }
  for (int i = 0; i < extra; ++i) {
    const unsigned char b = *p;  // the terminator is not a continuation byte: reading stops there
    const bool ok = i == 0 ? (b >= low && b <= high) : continuation(b);
    if (!ok) {
      *text = p;
      return gErrorChar;
    }
    code = (code << 6) | (b & 0x3F);
    ++p;
  }
  *text = p;
  return code;
}
