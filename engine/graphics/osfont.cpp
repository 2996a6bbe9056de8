// COSFont, the interface a bitmap font may hand its lines to (no platform font here).
#include "engine/graphics/osfont.h"

COSFont::~COSFont() = default;

int COSFont::query() { return 0; }

int COSFont::queueLine(COSFont*) { return 0; }

void COSFont::flush(COSFont*) {}
