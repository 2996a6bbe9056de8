// COSFont: the interface of text drawn with a platform font instead of a
// bitmap font. A bitmap font may hand its lines to one; on this platform no
// subclass exists (system-font text goes through the font cache instead).
#pragma once
#include <cstdint>

class COSFont {
 public:
  COSFont() = default;
  virtual ~COSFont();
  virtual int slot2() = 0;
  virtual int slot3() = 0;
  virtual int slot4() = 0;
  virtual int query();  // 0

  // What the bitmap fonts call for each line and at their flush.
  static int queueLine(COSFont* font);  // 0, nothing else
  static void flush(COSFont* font);     // nothing

 protected:
  int32_t word_ = 0;
};
