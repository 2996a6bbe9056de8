// Effects: their start options and text form, the group limiter and the effect samples.
#include "engine/sound/sfx.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

// ---- options ----

void CSfxOptions::setDefaults() {
  // Every source selector goes back to 0 along with its pointer, so no pointer from an earlier use
  // stays selected. This also clears optflags, so it must run before setPosition or
  // setPositionPtr, which set the 3D flag.
  position = {0, 0, 0};
  posPtr = nullptr;
  positionSource = 0;
  vel = {0, 0, 0};
  velPtr = nullptr;
  velocitySource = 0;
  boxCentre = {0, 0, 0};
  boxCentrePtr = nullptr;
  boxCentreSource = 0;
  boxEnabled = 0;
  boxOrientation.identity();
  boxSize = {0, 0, 0};
  vol = 1.0f;
  volmindist = -1.0f;
  volmaxdist = -1.0f;
  freq = 1.0f;
  optflags = 0;
  channel = 0;
  priority = -1;
  delay = -1.0f;
  userData[0] = userData[1] = nullptr;
  playpos = 0.0f;
  playposUnit = kPosSamples;
  dopplerFactor = 1.0f;
}

void CSfxOptions::setPosition(float x, float y, float z) {
  position = {x, y, z};
  // Source 0 selects the stored vector. An older posPtr may remain in its field, but
  // formatSfxOptions looks at it only when the source is 1.
  positionSource = 0;
  optflags |= kSfxOpt3D;
}

void CSfxOptions::setPositionPtr(const SVector3* p) {
  // Only the address is kept, so the vector must outlive the use of these options.
  posPtr = p;
  positionSource = 1;
  optflags |= kSfxOpt3D;
}

// ---- limiters ----

void SfxLimiter::reset() {
  // Clears the member slots and their stamps, then sets a limit of one member and type 0, which
  // describe shows as "age (1)".
  std::memset(handles, 0, sizeof handles);
  std::memset(startStamps, 0, sizeof startStamps);
  count = 1;
  priorityType = 0;
}

// Keeps the limit between 0 and kLimiterMembers, whatever number a sample list supplies.
void SfxLimiter::setCount(int n) { count = n < 0 ? 0 : (n > kLimiterMembers ? kLimiterMembers : n); }

String SfxLimiter::describe() const {
  static const char* const kTypes[] = {"age", "dist", "refuse"};
  String text;
  // The range test guards the index into kTypes; other types print as "unknown" with their count.
  text.sprintf("%s (%d)", priorityType >= 0 && priorityType < 3 ? kTypes[priorityType] : "unknown", count);
  return text;
}

// ---- the text form ----

namespace {

// Appends to out without running past its end.
void append(char* out, size_t outSize, size_t& used, const char* format, ...) __attribute__((format(printf, 4, 5)));
void append(char* out, size_t outSize, size_t& used, const char* format, ...) {
  // Stops once only the terminator's byte is left. Writing it without the subtraction also covers
  // a size of 0, where outSize - 1 would wrap to a huge number.
  if (used + 1 >= outSize) return;
  va_list args;
  va_start(args, format);
  int n = std::vsnprintf(out + used, outSize - used, format, args);
  va_end(args);
  // vsnprintf returns the length it wanted, not what it wrote. With outSize 10, used 6 and 8 more
  // characters, 14 is past the end, so used becomes 9, the terminator's place, and later calls add
  // nothing. A negative result leaves used unchanged.
  if (n > 0) used = used + static_cast<size_t>(n) < outSize ? used + static_cast<size_t>(n) : outSize - 1;
}

}  // namespace

// Writes the name and then the fields chosen by mask as key=value items, each led by the single
// space on which parseSfxOptions splits. Text that does not fit is cut, and out stays terminated.
void formatSfxOptions(char* out, size_t outSize, const char* name, const CSfxOptions& o, uint32_t mask) {
  if (!out || outSize == 0) return;
  out[0] = '\0';
  size_t used = 0;
  if (name) append(out, outSize, used, "%s", name);
  if (mask & kSfxFieldChannel) append(out, outSize, used, " channel=%d", o.channel);
  if (mask & kSfxFieldPosition) {
    if (o.positionSource == 1) {
      append(out, outSize, used, " posPtr=%p", static_cast<const void*>(o.posPtr));
    } else {
      append(out, outSize, used, " pos=%lg,%lg,%lg", static_cast<double>(o.position.x),
             static_cast<double>(o.position.y), static_cast<double>(o.position.z));
    }
  }
  if (mask & kSfxFieldVelocity) {
    if (o.velocitySource == 1) {
      append(out, outSize, used, " velPtr=%p", static_cast<const void*>(o.velPtr));
    } else {
      append(out, outSize, used, " vel=%lg,%lg,%lg", static_cast<double>(o.vel.x), static_cast<double>(o.vel.y),
             static_cast<double>(o.vel.z));
    }
  }
  if (mask & kSfxFieldVolume) append(out, outSize, used, " vol=%g", static_cast<double>(o.vol));
  if (mask & kSfxFieldFrequency) append(out, outSize, used, " freq=%g", static_cast<double>(o.freq));
  if (mask & kSfxFieldDelay) append(out, outSize, used, " delay=%lg", static_cast<double>(o.delay));
  if (mask & kSfxFieldOptFlags) append(out, outSize, used, " optflags=%d", o.optflags);
  if (mask & kSfxFieldPlayPos) {
    static const char* const kKeys[] = {"playpos", "playpostime", "playposrel"};
    // An unknown unit falls back to 0, which keeps the index inside kKeys and prints the value as
    // "playpos".
    int unit = o.playposUnit >= 0 && o.playposUnit < 3 ? o.playposUnit : 0;
    append(out, outSize, used, " %s=%g", kKeys[unit], static_cast<double>(o.playpos));
  }
  if (mask & kSfxFieldMinDistance) append(out, outSize, used, " volmindist=%g", static_cast<double>(o.volmindist));
  if (mask & kSfxFieldMaxDistance) append(out, outSize, used, " volmaxdist=%g", static_cast<double>(o.volmaxdist));
  if (mask & kSfxFieldPriority) append(out, outSize, used, " priority=%d", o.priority);
}

namespace {

// Matches one token against the forms in order; the first that reads a value
// wins. Pointers are never taken from text: "posPtr=" and "velPtr=" items
// are passed over.
bool parseToken(const char* t, CSfxOptions& o, uint32_t& mask) {
  // Returning false leaves the options and the mask as they were, and the caller does not count
  // the item.
  if (std::strncmp(t, "posPtr=", 7) == 0 || std::strncmp(t, "velPtr=", 7) == 0) return false;
  float x = 0, y = 0, z = 0;
  int i = 0;
  // sscanf returns the number of values converted, so a different key gives 0 and the next form is
  // tried. The comma expression stores the value, marks the field and returns true.
  if (std::sscanf(t, "channel=%d", &i) >= 1) return o.channel = i, mask |= kSfxFieldChannel, true;
  // The writer's "pos=" is read as well as "position=".
  x = o.position.x, y = o.position.y, z = o.position.z;
  if (std::sscanf(t, "position=%g,%g,%g", &x, &y, &z) >= 1 || std::sscanf(t, "pos=%g,%g,%g", &x, &y, &z) >= 1) {
    o.position = {x, y, z};
    o.positionSource = 0;
    mask |= kSfxFieldPosition;
    return true;
  }
  x = o.vel.x, y = o.vel.y, z = o.vel.z;
  if (std::sscanf(t, "vel=%g,%g,%g", &x, &y, &z) >= 1) {
    o.vel = {x, y, z};
    o.velocitySource = 0;
    mask |= kSfxFieldVelocity;
    return true;
  }
  struct FloatForm {
    const char* form;
    float* field;
    uint32_t bit;
  };
  const FloatForm simple[] = {
      {"vol=%g", &o.vol, kSfxFieldVolume},
      {"freq=%g", &o.freq, kSfxFieldFrequency},
      {"delay=%g", &o.delay, kSfxFieldDelay},
  };
  // These forms write straight into the option; sscanf leaves the field alone when the key does
  // not match.
  for (const FloatForm& f : simple)
    if (std::sscanf(t, f.form, f.field) >= 1) return mask |= f.bit, true;
  if (std::sscanf(t, "optflags=%d", &i) >= 1) return o.optflags = i, mask |= kSfxFieldOptFlags, true;
  // The order here is the PlaybackPosKind value stored as the unit. The "=" in each form keeps the
  // shared beginning apart: "playpostime=2" fails "playpos=%g" at the "t" and matches the second
  // form, giving unit 1.
  const char* const playForms[] = {"playpos=%g", "playpostime=%g", "playposrel=%g"};
  for (int unit = 0; unit < 3; ++unit) {
    if (std::sscanf(t, playForms[unit], &x) >= 1) {
      o.playpos = x;
      o.playposUnit = unit;
      mask |= kSfxFieldPlayPos;
      return true;
    }
  }
  if (std::sscanf(t, "volmindist=%g", &o.volmindist) >= 1) return mask |= kSfxFieldMinDistance, true;
  if (std::sscanf(t, "volmaxdist=%g", &o.volmaxdist) >= 1) return mask |= kSfxFieldMaxDistance, true;
  if (std::sscanf(t, "priority=%d", &i) >= 1) return o.priority = i, mask |= kSfxFieldPriority, true;
  return false;
}

}  // namespace

// Returns how many things were taken: the name, if stored, plus each recognised item. "shot
// vol=0.5 foo=1" gives 2. The first word is always treated as the name, so text without one must
// begin with a space; name is then left unwritten.
int parseSfxOptions(const char* text, char* name, CSfxOptions* options, uint32_t* mask, size_t nameSize) {
  if (!text) return 0;
  int count = 0;
  const char* p = text;
  const char* wordEnd = std::strchr(p, ' ');
  size_t wordLength = wordEnd ? static_cast<size_t>(wordEnd - p) : std::strlen(p);
  if (name && nameSize > 0 && wordLength > 0) {
    size_t n = wordLength < nameSize - 1 ? wordLength : nameSize - 1;
    std::memcpy(name, p, n);
    name[n] = '\0';
    ++count;
  }
  if (!options) return count;
  uint32_t localMask = 0;
  // Bits are only added to the caller's mask, never cleared, so it must be initialised before the
  // call. The local stands in when no mask is wanted.
  uint32_t& m = mask ? *mask : localMask;
  p += wordLength;
  // Here p stands on a space or on the terminator, and each turn ends in the same state. Doubled
  // spaces give a length of 0 and are passed over.
  while (*p == ' ') {
    ++p;
    const char* end = std::strchr(p, ' ');
    size_t length = end ? static_cast<size_t>(end - p) : std::strlen(p);
    if (length > 0) {
      char token[256];
      // Items longer than 255 characters are cut for parsing, but p still advances by the full
      // length, so the remainder is not read as another item.
      size_t n = length < sizeof token - 1 ? length : sizeof token - 1;
      std::memcpy(token, p, n);
      token[n] = '\0';
      if (parseToken(token, *options, m)) ++count;
    }
    p += length;
  }
  return count;
}
