// The localized message table: texts are written in the code in English and
// looked up by that text; the list "msglist_%s.txt" of the player's language
// gives the text shown. A key that the list lacks is shown unchanged.
#pragma once
#include <cstddef>
#include <cstdint>

class CInStream;

constexpr int32_t kMaxMessages = 1024;
constexpr int32_t kMessageBufferSize = 1024;
constexpr int32_t kThisPlatform = 7;  // "PSP"

// Fills the table from the list when it exists (call on an empty table; see
// freeMessages). Fatal on a malformed list. A translation whose printf
// conversions differ from its key's is replaced by the key, so that every looked
// up text can serve as the format its key is used as.
void loadMessageFile(const char* name);
// The value for the key, or the key itself.
const char* lookupMessage(const char* key);
void freeMessages();
// One quoted string with the list's escapes into buffer; fatal on malformed input.
void readQuotedMessage(CInStream& stream, char* buffer, int32_t size, int32_t line);

const char* getLanguageCode(int32_t language);
// Fatal "Unknown platform" for a number outside 1 to 10.
const char* getPlatformCode(int32_t platform);

// A text record: byte 0 the initial mask, byte 1 unused, then
// ">>>ENCRYPTED_MESSAGE[", the message from byte 23 and its terminator, then
// "]ENCRYPTED_MESSAGE<<<". Unless byte 2 is '>', bytes from 2 through the
// terminator are scrambled; decryptMessage undoes that in place (looking at no
// more than recordSize bytes) and returns the message.
char* decryptMessage(uint8_t* record, size_t recordSize);
// The mask step that scrambling and descrambling share.
constexpr uint8_t nextMessageMask(uint8_t mask) { return static_cast<uint8_t>(mask * 141u + 59u); }
int isMessageRecordScrambled();
int isLeadByte(int c);

// ---- for tests ----
int32_t messageCount();
int32_t messageFileVersion();
int32_t messageNumber();
const char* messageFontName();
