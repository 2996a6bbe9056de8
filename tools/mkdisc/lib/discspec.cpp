// Reading a disc description and writing the disc folder it describes.
#include "tools/mkdisc/lib/discspec.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>

#include "tools/mkdisc/lib/afs.h"
#include "tools/mkdisc/lib/bgfiles.h"
#include "tools/mkdisc/lib/eset.h"
#include "tools/mkdisc/lib/objbank.h"
#include "tools/mkdisc/lib/pack.h"
#include "tools/mkdisc/lib/progdata.h"

namespace mkdisc {

namespace fs = std::filesystem;

// ---- the disc ----

std::string discPath(const std::string& path) {
  // Gives each path one spelling, so that paths differing only in case or in slash direction count
  // as the same file: "data\font.txt" becomes "DATA/FONT.TXT".
  if (path.empty()) throw std::invalid_argument("empty disc path");
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127) throw std::invalid_argument("control character in disc path");
    if (c == ':') throw std::invalid_argument("':' in disc path: " + path);
    out += c == '\\' ? '/' : static_cast<char>(std::toupper(u));
  }
  // The length does not change above, so out has a first character here.
  if (out.front() == '/') throw std::invalid_argument("disc path must be relative: " + path);
  size_t start = 0;
  for (;;) {
    const size_t end = out.find('/', start);
    const std::string part = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
    // Refusing ".." keeps files from leaving USRDIR. The empty part also covers a doubled slash
    // and a trailing one: "DATA/" splits into "DATA" and "".
    if (part.empty() || part == "." || part == "..") throw std::invalid_argument("bad component in disc path: " + path);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return out;
}

// Files are only collected in memory here, under their normalised path; write() puts them on the
// host. The other add functions all end up in this one, so its path and duplicate checks hold for
// them too.
void Disc::addFile(const std::string& path, std::vector<uint8_t> bytes) {
  const std::string where = discPath(path);
  if (!files_.emplace(where, std::move(bytes)).second) throw std::invalid_argument("disc file given twice: " + where);
}

void Disc::addText(const std::string& path, const std::string& text) {
  addFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

void Disc::addPod(const std::string& path, const PodArchive& archive) { addFile(path, writePod(archive)); }

void Disc::addMessageList(const std::string& path, const MessageList& list) { addText(path, writeMessageList(list)); }

void Disc::addIni(const std::string& path, const std::vector<IniSection>& sections) {
  addText(path, writeIni(sections));
}

// Writes each collected file below PSP_GAME/USRDIR, replacing a host file of the same name. Files
// already in the folder that this disc does not name are left alone.
void Disc::write(const std::string& root) const {
  const fs::path game = fs::path(root) / "PSP_GAME";
  // With an error_code these calls do not throw on failure. The result is checked afterwards
  // instead: for USRDIR by the directory test, for a file's own folder by the stream that then
  // fails to open.
  std::error_code error;
  fs::create_directories(game / "USRDIR", error);
  fs::create_directories(game / "SYSDIR", error);
  if (!fs::is_directory(game / "USRDIR")) throw std::runtime_error("cannot make " + (game / "USRDIR").string());
  for (const auto& [where, bytes] : files_) {
    const fs::path target = game / "USRDIR" / where;
    fs::create_directories(target.parent_path(), error);
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing before the test flushes the buffer, so a write that fails only at that point, as on
    // a full disk, is still noticed.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + target.string());
  }
}

// ---- the description ----

namespace {

// The quoted flag keeps a string apart from a word of the same text, so that "end" in quotes does
// not close a block.
struct Token {
  bool quoted = false;
  std::string text;
};

// The raw text is kept beside the number because iniBlock reads it directly, without the
// tokenizer.
struct Line {
  int number = 0;
  std::string raw;
};

std::string trimmed(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  return text.substr(begin, end - begin);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where the files of a directive go: the disc itself, or the volume being built.
class Sink {
 public:
  virtual ~Sink() = default;
  virtual void add(const std::string& name, std::vector<uint8_t> bytes) = 0;
};

// Names go through Disc::addFile, so they are normalised and checked as disc paths.
class DiscSink : public Sink {
 public:
  explicit DiscSink(Disc& disc) : disc_(disc) {}
  void add(const std::string& name, std::vector<uint8_t> bytes) override { disc_.addFile(name, std::move(bytes)); }

 private:
  Disc& disc_;
};

// Appends members to a volume in the order of the description. Their names are stored as written,
// unlike those on the disc; only the comparison for duplicates ignores case. The archive must
// outlive the sink.
class PodSink : public Sink {
 public:
  explicit PodSink(PodArchive& archive) : archive_(archive) {}
  void add(const std::string& name, std::vector<uint8_t> bytes) override {
    std::string key = name;
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The check comes before the append, so a refused member never reaches the archive.
    if (!names_.insert(key).second) throw std::invalid_argument("volume member given twice: " + name);
    archive_.files.push_back(PodFile{name, std::move(bytes), 0, 0});
  }

 private:
  PodArchive& archive_;
  std::set<std::string> names_;
};

// Splits the whole text into lines first, then walks them with one cursor that all readers share.
// A directive that opens a block reads on from the cursor up to its "end", so run() continues with
// the line after the block. The lines do not change after the constructor, which keeps the Line
// pointers handed around valid.
class Parser {
 public:
  Parser(const std::string& text, const std::string& source, const std::string& baseDir)
      : source_(source), baseDir_(baseDir) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
      ++number;
      // The description file is read in binary, so a line ending of CR LF leaves its CR here;
      // iniBlock would otherwise take it into a value.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      lines_.push_back(Line{number, raw});
    }
  }

  void run(Disc& disc) {
    DiscSink sink(disc);
    while (const Line* line = nextLine()) {
      const std::vector<Token> tokens = tokenize(*line);
      if (tokens.empty()) continue;
      const std::string& word = tokens[0].text;
      // A volume is handled here and not in fileDirective because it needs the disc itself and
      // cannot be nested.
      if (!tokens[0].quoted && word == "pod") {
        podBlock(*line, tokens, disc);
      } else if (!fileDirective(*line, tokens, sink)) {
        fail(*line, "unknown directive '" + word + "'");
      }
    }
  }

 private:
  // Never returns, so callers go on after it as if the condition they tested cannot hold.
  [[noreturn]] void fail(const Line& line, const std::string& message) const {
    throw DiscSpecError(source_ + ":" + std::to_string(line.number) + ": " + message);
  }

  // Hands out each line once; there is no way to step back, which is why compositionBlock passes
  // on the line it stopped at. Null means the text has ended.
  const Line* nextLine() { return next_ < lines_.size() ? &lines_[next_++] : nullptr; }

  // Words, and double-quoted strings with \n \t \\ \" \' \xHH; '#' outside a
  // string starts a comment; a ',' right after a string is dropped.
  std::vector<Token> tokenize(const Line& line) const {
    std::vector<Token> tokens;
    const std::string& s = line.raw;
    size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '#') {
        // Looked for only where a token starts: in "A#1" the '#' is part of the word, while in "A
        // #1" it begins a comment.
        break;
      } else if (c == '"') {
        Token token{true, {}};
        ++i;
        for (;;) {
          // A string has to close on its own line; it cannot run on into the next.
          if (i >= s.size()) fail(line, "string without its closing quote");
          const char d = s[i++];
          if (d == '"') break;
          if (d != '\\') {
            token.text += d;
            continue;
          }
          if (i >= s.size()) fail(line, "string without its closing quote");
          const char e = s[i++];
          switch (e) {
            case 'n': token.text += '\n'; break;
            case 't': token.text += '\t'; break;
            case '\\': token.text += '\\'; break;
            case '"': token.text += '"'; break;
            case '\'': token.text += '\''; break;
            case 'x': {
              // Takes exactly two digits, so "\x41B" is the character 0x41 followed by "B". The
              // bounds tests make an escape cut off by the line's end fail like one with wrong
              // digits.
              const int hi = i < s.size() ? hexDigit(s[i]) : -1;
              const int lo = i + 1 < s.size() ? hexDigit(s[i + 1]) : -1;
              if (hi < 0 || lo < 0) fail(line, "\\x needs two hex digits");
              token.text += static_cast<char>(hi * 16 + lo);
              i += 2;
              break;
            }
            default: fail(line, std::string("unknown escape \\") + e);
          }
        }
        // Only a comma touching the closing quote goes away here. One after a blank becomes a word
        // of its own, which msglistBlock removes.
        if (i < s.size() && s[i] == ',') ++i;
        tokens.push_back(std::move(token));
      } else {
        // A word also ends at a quote, so a"b" gives two tokens, the word a and the string b.
        Token token;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '"') token.text += s[i++];
        tokens.push_back(std::move(token));
      }
    }
    return tokens;
  }

  uint32_t number(const Line& line, const Token& token) const {
    if (token.quoted || token.text.empty()) fail(line, "expected a number");
    size_t used = 0;
    unsigned long long value = 0;
    try {
      // Base 0 lets the prefix choose the base: 0x10 is 16, 010 is octal 8, and 10 is ten.
      value = std::stoull(token.text, &used, 0);
    } catch (const std::exception&) {
      fail(line, "bad number '" + token.text + "'");
    }
    // stoull stops quietly at the first character it cannot use and accepts a minus sign by
    // wrapping the value around. These tests refuse "12k", "-1" and everything above 32 bits.
    if (used != token.text.size() || token.text[0] == '-' || value > UINT32_MAX)
      fail(line, "bad number '" + token.text + "'");
    return static_cast<uint32_t>(value);
  }

  // Relative names count from baseDir_, not from the directory the tool was started in; absolute
  // names stay as they are.
  std::string hostPath(const std::string& name) const {
    fs::path path(name);
    if (path.is_relative()) path = fs::path(baseDir_) / path;
    return path.string();
  }

  // An empty host file is fine and gives no bytes; only a file that cannot be opened or read is an
  // error.
  std::vector<uint8_t> readHostFile(const Line& line, const std::string& name) const {
    const fs::path path(hostPath(name));
    std::ifstream in(path, std::ios::binary);
    if (!in) fail(line, "cannot read host file " + path.string());
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) fail(line, "cannot read host file " + path.string());
    return bytes;
  }

  // The sinks know nothing of line numbers, so their complaints about bad or repeated names are
  // turned into errors at the directive's line here.
  void add(const Line& line, Sink& sink, const std::string& name, std::vector<uint8_t> bytes) const {
    try {
      sink.add(name, std::move(bytes));
    } catch (const std::invalid_argument& error) {
      fail(line, error.what());
    }
  }

  // The directives that make one file, at the top level or inside a volume.
  bool fileDirective(const Line& line, const std::vector<Token>& tokens, Sink& sink) {
    // Builds the bytes of one file and hands them to the sink, which alone decides whether they
    // land on the disc or in a volume. Returns false for a word it does not know, so that each
    // caller can word its own error. For directives with a block, the line passed on is the
    // opening one.
    if (tokens[0].quoted) return false;
    const std::string& word = tokens[0].text;
    if (word == "file") {
      // The host file may be quoted, which allows blanks in its name; the target path must be a
      // bare word. The same holds for the other directives that read a host file.
      if (tokens.size() != 4 || tokens[1].quoted || tokens[2].quoted || tokens[2].text != "<")
        fail(line, "expected: file PATH < HOSTFILE");
      add(line, sink, tokens[1].text, readHostFile(line, tokens[3].text));
    } else if (word == "text") {
      if (tokens.size() < 2 || tokens[1].quoted) fail(line, "expected: text PATH \"TEXT\"...");
      std::string text;
      // The strings are joined with nothing between them, so line breaks must be written as \n.
      // Without any string the file is empty.
      for (size_t i = 2; i < tokens.size(); ++i) {
        if (!tokens[i].quoted) fail(line, "text takes quoted strings after its path");
        text += tokens[i].text;
      }
      add(line, sink, tokens[1].text, std::vector<uint8_t>(text.begin(), text.end()));
    } else if (word == "hex") {
      if (tokens.size() < 2 || tokens[1].quoted) fail(line, "expected: hex PATH BYTES...");
      std::vector<uint8_t> bytes;
      // Blanks may separate bytes but not split one: "0A1B 2C" gives 0A 1B 2C, while "0 A" is
      // refused.
      for (size_t i = 2; i < tokens.size(); ++i) {
        const std::string& digits = tokens[i].text;
        if (tokens[i].quoted || digits.size() % 2 != 0) fail(line, "hex takes pairs of hex digits");
        for (size_t k = 0; k < digits.size(); k += 2) {
          const int hi = hexDigit(digits[k]);
          const int lo = hexDigit(digits[k + 1]);
          if (hi < 0 || lo < 0) fail(line, "bad hex digits '" + digits + "'");
          bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
      }
      add(line, sink, tokens[1].text, std::move(bytes));
    } else if (word == "progdata") {
      if (tokens.size() < 4 || tokens[1].quoted || tokens[2].quoted || tokens[2].text != "<")
        fail(line, "expected: progdata PATH < TEXTFILE...");
      // Several text files make one file, as if they were one text.
      ProgImage image;
      try {
        for (size_t i = 3; i < tokens.size(); ++i) {
          const std::vector<uint8_t> text = readHostFile(line, tokens[i].text);
          ProgImage part = parseProgData(std::string(text.begin(), text.end()), hostPath(tokens[i].text));
          // The first file's image is taken whole; from the later ones only the tables are added,
          // in the order the files are named.
          if (i == 3) {
            image = std::move(part);
          } else {
            for (ProgTable& t : part.tables) image.tables.push_back(std::move(t));
          }
        }
      } catch (const ProgDataError& error) {
        throw DiscSpecError(error.what());
      }
      std::vector<uint8_t> bytes;
      try {
        bytes = writeProgData(image);
      } catch (const ProgDataError& error) {
        // The text's own file and line say where.
        throw DiscSpecError(error.what());
      }
      add(line, sink, tokens[1].text, std::move(bytes));
    } else if (word == "eset") {
      // "unchecked" keeps a table the game must refuse, for the tests of its check.
      const bool unchecked = tokens.size() == 5 && !tokens[2].quoted && tokens[2].text == "unchecked";
      // Index of the '<': 2 in the plain form, 3 when "unchecked" stands before it. The source
      // file follows it in both.
      const size_t from = unchecked ? 3 : 2;
      if (tokens.size() != from + 2 || tokens[1].quoted || tokens[from].quoted || tokens[from].text != "<")
        fail(line, "expected: eset PATH [unchecked] < TEXTFILE");
      const std::string& source = tokens[from + 1].text;
      const std::vector<uint8_t> text = readHostFile(line, source);
      std::vector<uint8_t> bytes;
      try {
        // "unchecked" relaxes two things together: the words writeEset accepts, and the checkEset
        // pass over the finished bytes.
        bytes = writeEset(std::string(text.begin(), text.end()), hostPath(source),
                          unchecked ? SpawnWords::kAny : SpawnWords::kSafe);
        if (!unchecked) checkEset(bytes, hostPath(source));
      } catch (const EsetError& error) {
        // The text's own file and line say where.
        throw DiscSpecError(error.what());
      }
      add(line, sink, tokens[1].text, std::move(bytes));
    } else if (word == "pack") {
      static const char* const kMethods[] = {"stored", "pairs", "lz"};
      int method = -1;
      // The position in kMethods is the method number given to writePack, so the order of that
      // list matters. With a wrong token count the loop does not run, method stays -1, and the
      // test below reports it.
      for (int m = 0; m < 3 && tokens.size() == 5; ++m)
        if (!tokens[2].quoted && tokens[2].text == kMethods[m]) method = m;
      if (method < 0 || tokens[1].quoted || tokens[3].quoted || tokens[3].text != "<")
        fail(line, "expected: pack PATH stored|pairs|lz < HOSTFILE");
      add(line, sink, tokens[1].text, writePack(readHostFile(line, tokens[4].text), method));
    } else if (word == "vqafs") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: vqafs PATH");
      add(line, sink, tokens[1].text, vqafsBlock(line));
    } else if (word == "palette") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: palette PATH");
      add(line, sink, tokens[1].text, paletteBlock(line));
    } else if (word == "msglist") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: msglist PATH");
      const MessageList list = msglistBlock(line);
      std::string text;
      try {
        text = writeMessageList(list);
      } catch (const std::invalid_argument& error) {
        // The writer sees the whole list and not its lines, so its errors are reported at the line
        // that opened the block.
        fail(line, error.what());
      }
      add(line, sink, tokens[1].text, std::vector<uint8_t>(text.begin(), text.end()));
    } else if (word == "ini") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: ini PATH");
      const std::vector<IniSection> sections = iniBlock(line);
      std::string text;
      try {
        text = writeIni(sections);
      } catch (const std::invalid_argument& error) {
        fail(line, error.what());
      }
      add(line, sink, tokens[1].text, std::vector<uint8_t>(text.begin(), text.end()));
    } else if (word == "tex4" || word == "tex4group") {
      if (tokens.size() != 4 || tokens[1].quoted || tokens[2].text != "<")
        fail(line, "expected: " + word + " PATH < PNGFILE");
      add(line, sink, tokens[1].text, texture4(line, word, tokens[3].text));
    } else if (word == "composition") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: composition PATH");
      // Null means the composition stands alone and must have its own "end".
      add(line, sink, tokens[1].text, compositionBlock(line, nullptr));
    } else if (word == "cmppak") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: cmppak PATH");
      add(line, sink, tokens[1].text, cmppakBlock(line));
    } else if (word == "afs") {
      if (tokens.size() != 2 || tokens[1].quoted) fail(line, "expected: afs PATH");
      add(line, sink, tokens[1].text, afsBlock(line));
    } else {
      return false;
    }
    return true;
  }

  int32_t signedNumber(const Line& line, const Token& token) const {
    // The sign is taken off first because number() refuses it; a second one, as in "--5", is still
    // refused there. "-0x10" gives -16.
    const bool negative = !token.quoted && !token.text.empty() && token.text[0] == '-';
    const uint32_t magnitude = number(line, negative ? Token{false, token.text.substr(1)} : token);
    // The limit is the same for both signs, so the negation cannot overflow; -2147483648 is
    // therefore out of range.
    if (magnitude > 0x7FFFFFFF) fail(line, "bad number '" + token.text + "'");
    return negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
  }

  std::vector<uint8_t> texture4(const Line& line, const std::string& kind, const std::string& png) const {
    try {
      const std::vector<Tile4> tiles = tilesFromPng(hostPath(png));
      return kind == "tex4" ? writeBankTexture4(tiles) : writeGroupTexture4(tiles);
    } catch (const std::exception& error) {
      fail(line, error.what());
    }
  }

  // `cell [FLAGS]` and `part X Y COLUMNS ROWS TILES...` lines up to `end`
  // (or, inside a pack, up to the next `entry`, left for the caller in stop).
  std::vector<uint8_t> compositionBlock(const Line& open, const Line** stop) {
    std::vector<CompositionCell> cells;
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "composition without its 'end'");
      const std::vector<Token> inner = tokenize(*line);
      if (inner.empty()) continue;
      // Inside a pack the composition has no "end" of its own: the next "entry" or the pack's
      // "end" closes it, and that line goes back to the caller unused.
      if (stop && (isEnd(inner) || inner[0].text == "entry")) {
        *stop = line;
        break;
      }
      if (isEnd(inner)) break;
      if (inner[0].text == "cell") {
        if (inner.size() > 2) fail(*line, "expected: cell [FLAGS]");
        CompositionCell cell;
        // Only the low two bits are kept: 5 becomes 1.
        if (inner.size() == 2) cell.textureFlags = static_cast<uint8_t>(number(*line, inner[1]) & 3);
        cells.push_back(cell);
      } else if (inner[0].text == "part") {
        // A part belongs to the latest cell, so there must be one before it.
        if (cells.empty()) fail(*line, "a part before any cell");
        if (inner.size() < 5) fail(*line, "expected: part X Y COLUMNS ROWS TILES...");
        CompositionPart part;
        part.x = static_cast<int16_t>(signedNumber(*line, inner[1]));
        part.y = static_cast<int16_t>(signedNumber(*line, inner[2]));
        part.columns = static_cast<uint8_t>(number(*line, inner[3]));
        part.rows = static_cast<uint8_t>(number(*line, inner[4]));
        for (size_t i = 5; i < inner.size(); ++i) part.tiles.push_back(static_cast<uint16_t>(number(*line, inner[i])));
        cells.back().parts.push_back(std::move(part));
      } else {
        fail(*line, "expected: cell, part or end");
      }
    }
    try {
      return writeComposition(cells);
    } catch (const std::invalid_argument& error) {
      fail(open, error.what());
    }
  }

  // `entry N < HOSTFILE`, or `entry N` followed by a composition's lines.
  std::vector<uint8_t> cmppakBlock(const Line& open) {
    // An unset optional is a number that was never given, which differs from an entry given with
    // an empty file.
    std::vector<std::optional<std::vector<uint8_t>>> entries;
    // Read before the loop and again at the end of each branch, not at the top, because a
    // composition hands back a line that it has already taken from the cursor.
    const Line* line = nextLine();
    for (;;) {
      if (!line) fail(open, "cmppak without its 'end'");
      const std::vector<Token> inner = tokenize(*line);
      if (inner.empty()) {
        line = nextLine();
        continue;
      }
      if (isEnd(inner)) break;
      if (inner[0].text != "entry" || (inner.size() != 2 && inner.size() != 4))
        fail(*line, "expected: entry N [< HOSTFILE]");
      const uint32_t n = number(*line, inner[1]);
      // Tested before the resize, so a mistyped number cannot ask for a huge vector.
      if (n >= 4096) fail(*line, "at most 4,096 entries");
      // Entries may come in any order. If the first is entry 5, numbers 0 to 4 stay unset unless
      // later lines give them.
      if (entries.size() <= n) entries.resize(n + 1);
      if (entries[n]) fail(*line, "entry " + std::to_string(n) + " given twice");
      if (inner.size() == 4) {
        if (inner[2].text != "<") fail(*line, "expected: entry N < HOSTFILE");
        entries[n] = readHostFile(*line, inner[3].text);
        line = nextLine();
      } else {
        const Line* stop = nullptr;
        entries[n] = compositionBlock(*line, &stop);
        // Set whenever compositionBlock returns, since running out of lines throws there. It is
        // the next "entry" or the "end" that closes this pack.
        line = stop;
      }
    }
    return writeOffsetPack(entries);
  }

  // `entry N < HOSTFILE`, `entry N tex4 < PNG`, `entry N tex4group < PNG`;
  // numbers not given are empty files.
  std::vector<uint8_t> afsBlock(const Line& open) {
    std::vector<std::vector<uint8_t>> files;
    // Needed beside files because an entry may come from an empty host file; testing the bytes for
    // emptiness would miss that it had been given.
    std::vector<bool> given;
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "afs without its 'end'");
      const std::vector<Token> inner = tokenize(*line);
      if (inner.empty()) continue;
      if (isEnd(inner)) break;
      const bool texture = inner.size() == 5 && (inner[2].text == "tex4" || inner[2].text == "tex4group");
      // Both forms have '<' just before the file name, at index 2 of 4 tokens or 3 of 5. The size
      // is tested first, so the index is in range.
      if (inner[0].text != "entry" || !(inner.size() == 4 || texture) || inner[inner.size() - 2].text != "<")
        fail(*line, "expected: entry N [tex4|tex4group] < FILE");
      const uint32_t n = number(*line, inner[1]);
      if (n >= 65536) fail(*line, "at most 65,536 files");
      if (files.size() <= n) files.resize(n + 1), given.resize(n + 1);
      if (given[n]) fail(*line, "entry " + std::to_string(n) + " given twice");
      given[n] = true;
      files[n] = texture ? texture4(*line, inner[2].text, inner[4].text) : readHostFile(*line, inner[3].text);
    }
    try {
      return writeAfs(files);
    } catch (const std::invalid_argument& error) {
      fail(open, error.what());
    }
  }

  // Must be the only token on its line and unquoted. A comment after it does no harm, as the
  // tokenizer has dropped that already.
  static bool isEnd(const std::vector<Token>& tokens) {
    return tokens.size() == 1 && !tokens[0].quoted && tokens[0].text == "end";
  }

  // Collects a volume in memory up to its "end", then writes it as a single file of the disc. File
  // directives inside it work as at the top level, but with a PodSink, so the members go into the
  // archive.
  void podBlock(const Line& open, const std::vector<Token>& tokens, Disc& disc) {
    if (tokens.size() != 3 || tokens[1].quoted || (tokens[2].text != "v3" && tokens[2].text != "v4"))
      fail(open, "expected: pod NAME v3|v4");
    PodArchive archive;
    archive.version = tokens[2].text == "v4" ? 4 : 3;
    PodSink sink(archive);
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "pod without its 'end'");
      const std::vector<Token> inner = tokenize(*line);
      if (inner.empty()) continue;
      if (isEnd(inner)) break;
      const std::string& word = inner[0].text;
      if (inner[0].quoted) fail(*line, "unexpected string");
      if (word == "text1" || word == "text2" || word == "text3") {
        if (inner.size() != 2 || !inner[1].quoted) fail(*line, "expected: " + word + " \"TEXT\"");
        (word == "text1" ? archive.text1 : word == "text2" ? archive.text2 : archive.text3) = inner[1].text;
      } else if (word == "words") {
        if (inner.size() != 4) fail(*line, "expected: words A B C");
        archive.wordA = number(*line, inner[1]);
        archive.wordB = number(*line, inner[2]);
        archive.wordC = number(*line, inner[3]);
      } else if (word == "records") {
        if (inner.size() != 2) fail(*line, "expected: records N");
        archive.recordCount = number(*line, inner[1]);
        // Bounds the count while its own line is still known for the message.
        if (archive.recordCount > 65536) fail(*line, "at most 65,536 records");
      } else if (word == "pod") {
        fail(*line, "a volume cannot hold another volume");
      } else if (!fileDirective(*line, inner, sink)) {
        fail(*line, "unknown directive '" + word + "' in a volume");
      }
    }
    std::vector<uint8_t> bytes;
    try {
      // Done only after "end", so the header lines may stand before, between or after the members;
      // a repeated one replaces the earlier value.
      bytes = writePod(archive);
    } catch (const std::invalid_argument& error) {
      fail(open, error.what());
    }
    // The finished volume itself goes to the disc, so its name follows the disc path rules and
    // must not repeat another file's. Errors point to the line that opened the volume.
    DiscSink discSink(disc);
    add(open, discSink, tokens[1].text, std::move(bytes));
  }

  // "entry" starts a file of the partition; "image FORMAT < PICTURE.png" or
  // "image FORMAT fill 0xAARRGGBB" adds a 256 x 256 VQ image to it.
  std::vector<uint8_t> vqafsBlock(const Line& open) {
    std::vector<std::vector<std::vector<uint8_t>>> files;
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "vqafs without its 'end'");
      const std::vector<Token> inner = tokenize(*line);
      if (inner.empty()) continue;
      if (isEnd(inner)) break;
      if (inner[0].quoted) fail(*line, "unexpected string");
      if (inner[0].text == "entry" && inner.size() == 1) {
        // An "entry" with no image after it remains as an empty file, so it still takes up a
        // number in the partition.
        files.emplace_back();
        continue;
      }
      if (inner[0].text != "image" || inner.size() != 4 || (inner[2].text != "<" && inner[2].text != "fill"))
        fail(*line, "expected: entry, image FORMAT < PICTURE.png, image FORMAT fill 0xAARRGGBB or end");
      if (files.empty()) fail(*line, "an image before any entry");
      const uint32_t format = number(*line, inner[1]);
      // Tested while the value is unsigned, before the casts to int below.
      if (format > 2) fail(*line, "pixel formats are 0-2");
      try {
        if (inner[2].text == "fill")
          files.back().push_back(bgImageFilled(number(*line, inner[3]), static_cast<int>(format)));
        else
          files.back().push_back(bgImage(bgPicture(hostPath(inner[3].text)), static_cast<int>(format)));
      } catch (const std::exception& error) {
        fail(*line, error.what());
      }
    }
    return writeBgImageFile(files);
  }

  // 16-bit colours, any number a line.
  std::vector<uint8_t> paletteBlock(const Line& open) {
    std::vector<uint16_t> colors;
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "palette without its 'end'");
      const std::vector<Token> inner = tokenize(*line);
      if (inner.empty()) continue;
      if (isEnd(inner)) break;
      for (const Token& t : inner) {
        const uint32_t c = number(*line, t);
        // Refused instead of cut down, so a 32-bit colour given by mistake does not turn into
        // another colour.
        if (c > 0xFFFF) fail(*line, "a colour is 16 bits");
        colors.push_back(static_cast<uint16_t>(c));
      }
    }
    try {
      // The size limit concerns the whole list, so passing it is reported at the opening line.
      return writePaletteFile(colors);
    } catch (const std::invalid_argument& error) {
      fail(open, error.what());
    }
  }

  MessageList msglistBlock(const Line& open) {
    MessageList list;
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "msglist without its 'end'");
      std::vector<Token> inner = tokenize(*line);
      // Lets "KEY" , "VALUE" with a blank before the comma read the same as "KEY", "VALUE".
      std::erase_if(inner, [](const Token& t) { return !t.quoted && t.text == ","; });
      if (inner.empty()) continue;
      if (isEnd(inner)) break;
      // A quoted first token marks a pair, so a key may be spelled like one of the words below, or
      // like "end". Pairs keep their order, and repeated keys are not merged.
      if (inner[0].quoted) {
        if (inner.size() != 2 || !inner[1].quoted) fail(*line, "expected: \"KEY\", \"VALUE\"");
        list.pairs.emplace_back(inner[0].text, inner[1].text);
      } else if (inner[0].text == "version" && inner.size() == 2) {
        list.version = static_cast<int>(number(*line, inner[1]));
      } else if (inner[0].text == "number" && inner.size() == 2) {
        list.number = static_cast<int>(number(*line, inner[1]));
      } else if (inner[0].text == "font" && inner.size() == 2 && inner[1].quoted) {
        list.fontName = inner[1].text;
      } else {
        fail(*line, "expected: version N, number N, font \"NAME\", \"KEY\", \"VALUE\" or end");
      }
    }
    return list;
  }

  // Lines are taken as written, less their indentation: blanks around '=' stay.
  std::vector<IniSection> iniBlock(const Line& open) {
    std::vector<IniSection> sections;
    for (;;) {
      const Line* line = nextLine();
      if (!line) fail(open, "ini without its 'end'");
      // Works on the raw line, so quotes, backslashes and a '#' inside a value have no special
      // meaning here.
      std::string text = line->raw;
      size_t indent = 0;
      while (indent < text.size() && (text[indent] == ' ' || text[indent] == '\t')) ++indent;
      text.erase(0, indent);
      // Used to recognise the kind of line without regard to trailing blanks; the entry itself is
      // cut from text, which still has them.
      const std::string bare = trimmed(text);
      if (bare.empty() || bare[0] == '#') continue;
      if (bare == "end") break;
      if (text[0] == '[') {
        if (bare.back() != ']') fail(*line, "expected: [SECTION]");
        // Drops the two brackets: "[video]" gives "video". A lone "[" does not get this far,
        // because its last character is not ']'.
        sections.push_back(IniSection{bare.substr(1, bare.size() - 2), {}});
        continue;
      }
      // Only the first '=' divides: "a=b=c" gives the key "a" and the value "b=c". "KEY = 1" gives
      // "KEY " and " 1", blanks included.
      const size_t equals = text.find('=');
      if (equals == std::string::npos) fail(*line, "expected: KEY=VALUE");
      if (sections.empty()) fail(*line, "KEY=VALUE before any [SECTION]");
      sections.back().entries.emplace_back(text.substr(0, equals), text.substr(equals + 1));
    }
    return sections;
  }

  std::string source_;
  std::string baseDir_;
  std::vector<Line> lines_;
  // Index of the next unread line; only nextLine() moves it, and only forward.
  size_t next_ = 0;
};

}  // namespace

void readDiscSpec(const std::string& text, const std::string& sourceName, const std::string& baseDir, Disc& disc) {
  Parser(text, sourceName, baseDir).run(disc);
}

void readDiscSpecFile(const std::string& path, Disc& disc) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw DiscSpecError(path + ": cannot read the description");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Host files named in the description are looked up beside it. A path without a folder has an
  // empty parent, for which "." stands in.
  const fs::path parent = fs::path(path).parent_path();
  readDiscSpec(text, path, parent.empty() ? "." : parent.string(), disc);
}

}  // namespace mkdisc
