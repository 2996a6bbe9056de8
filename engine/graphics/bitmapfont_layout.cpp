// Text layout with a bitmap font: filling lines to a width, word wrapping and
// shortening with dots.
#include <cstring>
#include <vector>

#include "engine/graphics/bitmapfont.h"

namespace {

// Fits text to a pixel width, using the font's own measurements. fitLine grows one line a
// character at a time, measures the whole line again after each, and reports how much text it
// consumed. wrapToLines and wrapInPlace call it in a loop and advance by that count, one filling
// separate line buffers and the other marking breaks in a copy. wrapLinesIndented runs a similar
// loop with room set aside for an indent, while fitWithEllipsis adds up character widths so that
// it can step back and make room for dots.
bool isSpaceOrTab(unsigned char c) { return c == ' ' || c == '\t'; }

}  // namespace

int CBitFont::fitLine(const char* text, char* line, int lineSize, float maxWidth, int flags, int* consumed) {
  const auto* start = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* p = start;
  bool feedEnds = (flags & kFitLineFeedEnds) != 0;
  auto blank = [feedEnds](unsigned char c) { return isSpaceOrTab(c) || (c == '\n' && !feedEnds); };
  auto skipBlanks = [&] {
    while (*p && (blank(*p) || *p == '\r')) ++p;
  };
  int len = 0;
  if (lineSize > 0) {
    if (flags & kFitAppend) {
      // The search for the old text's end stops at lineSize - 1, so an unterminated buffer is cut
      // there and not read past.
      len = static_cast<int>(strnlen(line, static_cast<size_t>(lineSize - 1)));
      line[len] = '\0';
    } else {
      line[0] = '\0';
    }
  }
  if (flags & kFitSkipLeading) skipBlanks();
  // Text kept by kFitAppend lies below startLen; the trimming at the end does not reach into it.
  const int startLen = len;
  const unsigned char* afterBlank = nullptr;
  int afterBlankLen = 0;
  int reason = kFitEnd;
  for (;;) {
    unsigned char c = *p;
    if (c == '\0') {
      reason = kFitEnd;
      break;
    }
    if (c == '\r') {
      ++p;
      continue;
    }
    if (c == '\n' && feedEnds) {
      ++p;
      reason = kFitLineFeed;
      break;
    }
    // Needs room for the character and its terminator. The character stays unread, so a lineSize
    // of 1 can consume nothing, which the wrapping loops must catch.
    if (len + 1 >= lineSize) {
      reason = kFitLineFull;
      break;
    }
    line[len] = c == '\n' ? ' ' : static_cast<char>(c);
    line[len + 1] = '\0';
    // The first character of a line always goes on it, so wrapping advances.
    if (len > startLen && getTextWidth(line) > maxWidth) {
      bool takeAnyway = false;
      if (blank(c)) {
        // The line ends before the blank that does not fit.
      } else if (flags & kFitBreakAnywhere) {
        // Break at the character itself.
      } else if (afterBlank) {
        // Goes back to just after the last blank that fitted. If each character were 1 wide and
        // maxWidth 4, "ab cd" overflows at 'd', p returns to 'c' and the line is cut to "ab ".
        p = afterBlank;
        len = afterBlankLen;
      } else if (!(flags & kFitBreakLongWord)) {
        takeAnyway = true;  // a word longer than the line stays whole
      }
      if (!takeAnyway) {
        line[len] = '\0';
        reason = kFitTooWide;
        break;
      }
    }
    if (blank(c)) {
      afterBlank = p + 1;
      afterBlankLen = len + 1;
    }
    ++len;
    ++p;
  }
  if (flags & kFitDropTrailing)
    while (len > startLen && isSpaceOrTab(static_cast<unsigned char>(line[len - 1]))) line[--len] = '\0';
  // With kFitLineFeedEnds a line feed is not a blank, so the second feed of "a\n\nb" survives this
  // skip and yields an empty line on the next call.
  if (flags & kFitSkipFollowing) skipBlanks();
  if (consumed) *consumed = static_cast<int>(p - start);
  return reason;
}

int CBitFont::wrapToLines(const char* text, char* lines, int count, int lineSize, float maxWidth) {
  constexpr int kFlags = kFitSkipLeading | kFitDropTrailing | kFitSkipFollowing | kFitLineFeedEnds | kFitBreakLongWord;
  // Buffers beyond the returned count are left as empty strings.
  for (int i = 0; i < count; ++i) lines[static_cast<size_t>(i) * lineSize] = '\0';
  const char* p = text;
  int filled = 0;
  while (filled < count && *p) {
    int used = 0;
    fitLine(p, lines + static_cast<size_t>(filled) * lineSize, lineSize, maxWidth, kFlags, &used);
    ++filled;
    if (used <= 0) break;
    p += used;
  }
  return filled;
}

int CBitFont::wrapInPlace(const char* text, char* buffer, int size, float maxWidth) {
  constexpr int kFlags = kFitSkipLeading | kFitDropTrailing | kFitSkipFollowing | kFitLineFeedEnds | kFitBreakLongWord;
  if (size <= 0) return 0;
  int length = static_cast<int>(std::strlen(text));
  int kept = length < size - 1 ? length : size - 1;
  std::memcpy(buffer, text, static_cast<size_t>(kept));
  buffer[kept] = '\0';
  // Two bytes more than the text, so fitLine can stop for width or a line feed but never for a
  // full buffer.
  std::vector<char> line(static_cast<size_t>(kept) + 2);
  int offset = 0, lines = 0;
  while (offset < kept) {
    int used = 0;
    fitLine(buffer + offset, line.data(), static_cast<int>(line.size()), maxWidth, kFlags, &used);
    if (used <= 0) break;
    ++lines;
    offset += used;
    // The blank or line feed that ended the line becomes its line feed; a
    // word broken inside has no such byte, and its break is not marked.
    if (offset < kept) {
      // For "ab cd" broken before 'c', offset is 3 and the blank at index 2 becomes the feed,
      // giving "ab\ncd". The length never changes.
      char& last = buffer[offset - 1];
      if (last == ' ' || last == '\t' || last == '\n' || last == '\r') last = '\n';
    }
  }
  return lines;
}

int CBitFont::wrapLinesIndented(const char* text, char* lines, int count, int lineSize, float maxWidth, int indent,
                                bool indentFirst) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  // The indent narrows the line but is not written into it; the caller has to shift the text when
  // drawing.
  float indentWidth = static_cast<float>(indent) * getCharWidth(' ');
  int filled = 0;
  for (; filled < count && *p; ++filled) {
    char* line = lines + static_cast<size_t>(filled) * lineSize;
    if (lineSize <= 0) break;
    line[0] = '\0';
    float extra = filled > 0 || indentFirst ? indentWidth : 0.0f;
    while (isSpaceOrTab(*p) || *p == '\r') ++p;
    const unsigned char* afterBlank = nullptr;
    int afterBlankLen = 0, len = 0;
    while (*p && *p != '\n' && len + 1 < lineSize) {
      if (*p == '\r') {
        ++p;
        continue;
      }
      line[len] = static_cast<char>(*p);
      line[len + 1] = '\0';
      if (len > 0 && getTextWidth(line) + extra > maxWidth) {
        line[len] = '\0';
        // Without an earlier blank the word is split before the character that overflowed.
        if (afterBlank) {
          p = afterBlank;
          len = afterBlankLen;
          line[len] = '\0';
        }
        break;
      }
      if (isSpaceOrTab(*p)) {
        afterBlank = p + 1;
        afterBlankLen = len + 1;
      }
      ++len;
      ++p;
    }
    while (len > 0 && isSpaceOrTab(static_cast<unsigned char>(line[len - 1]))) line[--len] = '\0';
    if (*p == '\n') ++p;
  }
  return filled;
}

int CBitFont::fitWithEllipsis(const char* text, char* buffer, int size, float maxWidth) {
  if (size <= 0) return 1;
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  float spacing = static_cast<float>(charSpacing) * scale;
  auto charWidth = [&](unsigned char c) { return c == '\n' ? 0.0f : getCharWidth(c); };
  // widths[n]: the running width of the first n characters.
  std::vector<float> widths(1, 0.0f);
  int n = 0;
  while (t[n]) {
    float next = widths[n] + (n > 0 ? spacing : 0.0f) + charWidth(t[n]);
    // Reaching maxWidth exactly already counts as too wide.
    if (next >= maxWidth || n + 1 >= size) break;
    buffer[n] = static_cast<char>(t[n]);
    widths.push_back(next);
    ++n;
  }
  buffer[n] = '\0';
  if (t[n] == '\0') return 0;
  float dots = 3.0f * (getCharWidth('.') + spacing);
  while (n > 0 && (widths[n] + dots >= maxWidth || n + 3 >= size)) --n;
  bool fits = widths[n] + dots < maxWidth && n + 3 < size;
  // Dots are written even when they are too wide, as many as the buffer holds: size 3 gives two
  // dots and a result of 1.
  for (int k = 0; k < 3 && n + 1 < size; ++k) buffer[n++] = '.';
  buffer[n] = '\0';
  return fits ? 0 : 1;
}
