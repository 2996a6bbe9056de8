// Writing and checking event tables from their text form.
#include "tools/mkdisc/lib/eset.h"

#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

#include "game/data/eset_check.h"

namespace mkdisc {

namespace {

// Turns the text form of an event table into bytes, one line at a time, and checks finished
// tables. Each line is split into bare words and options, and Writer appends the event it names to
// one growing buffer. Block sizes are filled in when the block closes; the opening length, chain
// distances and label jumps wait until finish(), because they depend on text still to come.
// Helpers throw Fail without a position, and the public functions turn it into EsetError,
// writeEset adding the line it has reached.
struct Fail {
  std::string message;
};
[[noreturn]] void fail(const std::string& message) { throw Fail{message}; }

// Parses decimal or 0x hex, with an optional minus in front of either: "-0x10" gives -16. The
// whole text has to be used up, so "12a" and a lone "0x" are refused. The range check runs on the
// signed result, which lets callers narrow it to 8 or 16 bits without losing anything.
int64_t number(const std::string& text, int64_t low, int64_t high, const char* what) {
  const bool negative = !text.empty() && text[0] == '-';
  const std::string digits = negative ? text.substr(1) : text;
  const bool hex = digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0;
  // stoll would skip leading blanks and take a '+' or a second '-'; demanding a digit first shuts
  // those out.
  if (digits.empty() || !std::isdigit(static_cast<unsigned char>(digits[0])))
    fail(std::string("expected ") + what + ", not '" + text + "'");
  size_t used = 0;
  long long magnitude = 0;
  try {
    magnitude = std::stoll(digits, &used, hex ? 16 : 10);
  } catch (const std::exception&) {
    fail("bad number '" + text + "'");
  }
  if (used != digits.size()) fail("bad number '" + text + "'");
  const int64_t value = negative ? -magnitude : magnitude;
  if (value < low || value > high)
    fail(text + " does not fit " + what + " (" + std::to_string(low) + " to " + std::to_string(high) + ")");
  return value;
}

// Named words are looked up first, so "v" and "g" are taken as prefixes only for words not in the
// table. Groups and variables share one code range: g3 and v3 both give 0x83. "$9A" writes any
// code directly, while a plain number is limited to 0-127 because the codes from 0x80 up are taken
// by the others.
uint8_t byteCode(const std::string& word) {
  static const std::map<std::string, uint8_t> kNames = {
      {"total", 0x8C}, {"anyone", 0x8D}, {"noone", 0x8E}, {"riders", 0x8F}, {"true", 0x96},
      {"false", 0x97}, {"count", 0x98},  {"==", 0x99},    {"<", 0x9A},      {"<=", 0x9B},
      {">", 0x9C},     {">=", 0x9D},     {"and", 0x9E},   {"or", 0x9F},     {"+", 0xA1}};
  if (auto it = kNames.find(word); it != kNames.end()) return it->second;
  if (word.size() > 1 && word[0] == 'g') return static_cast<uint8_t>(0x80 + number(word.substr(1), 0, 11, "a group"));
  if (word.size() > 1 && word[0] == 'v')
    return static_cast<uint8_t>(0x80 + number(word.substr(1), 0, 21, "a variable"));
  if (word.size() > 1 && word[0] == '$') return static_cast<uint8_t>(number("0x" + word.substr(1), 0, 255, "a code"));
  return static_cast<uint8_t>(number(word, 0, 127, "a value to push (0-127)"));
}

// Codes keep the order of the words: "g1 2 <" becomes 81 02 9A A0. "noend" emits nothing itself
// and only drops the closing 0xA0; no words at all still give that one byte.
std::vector<uint8_t> expression(const std::vector<std::string>& words) {
  std::vector<uint8_t> codes;
  bool end = true;
  for (const std::string& w : words) {
    if (w == "noend")
      end = false;
    else
      codes.push_back(byteCode(w));
  }
  if (end) codes.push_back(0xA0);
  return codes;
}

std::vector<std::string> splitWords(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// One line's words: bare ones in order, key=value options by key; quotes
// keep blanks inside a value.
struct Words {
  std::vector<std::string> bare;
  std::map<std::string, std::string> options;
  // Set when the line's last token is "{", which is then left out of bare.
  bool opensBlock = false;

  std::optional<std::string> option(const std::string& key) const {
    auto it = options.find(key);
    return it == options.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  // The fallback is returned without a range check; only a value given in the text is held to
  // low..high.
  int64_t value(const std::string& key, int64_t fallback, int64_t low, int64_t high) const {
    auto v = option(key);
    return v ? number(*v, low, high, key.c_str()) : fallback;
  }
};

Words tokenize(const std::string& line) {
  Words words;
  std::vector<std::string> tokens;
  std::string current;
  // any records that a token has begun even when it has no characters, so "" yields an empty token
  // while a run of blanks yields none.
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
      if (any) tokens.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (quoted) fail("a string without its closing quote");
  if (any) tokens.push_back(current);
  if (!tokens.empty() && tokens.back() == "{") {
    words.opensBlock = true;
    tokens.pop_back();
  }
  for (const std::string& t : tokens) {
    const size_t eq = t.find('=');
    // Only the first '=' splits, so a="g1 2 <=" keeps its operator in the value. Tokens that begin
    // with '=', '<' or '>' stay bare, or "<=" in an until expression would turn into an option
    // named "<". A repeated option keeps its last value.
    if (eq != std::string::npos && eq > 0 && t[0] != '=' && t[0] != '<' && t[0] != '>')
      words.options[t.substr(0, eq)] = t.substr(eq + 1);
    else
      words.bare.push_back(t);
  }
  return words;
}

// The spawn words whose other values run objects into a fault: refused.
void safeWords(int64_t id, const std::vector<int64_t>& words) {
  // A parameter left out counts as 0, so an exit or a fade without params is refused just like one
  // with an explicit 0.
  auto word = [&](size_t i) { return i < words.size() ? words[i] : 0; };
  char id_text[8];
  std::snprintf(id_text, sizeof id_text, "0x%02X", static_cast<unsigned>(id));
  const std::string object = std::string("spawn ") + id_text + ": ";
  switch (id) {
    case 0xCD:  // the exits: word 0 is the next stage plus one
    case 0xCE:
    case 0xCF:
    case 0xE5:
      if (word(0) == 0) fail(object + "an exit's word 0 (the next stage plus one) is 0");
      break;
    case 0xE0:
      if (word(0) < 1) fail(object + "a fade lasts at least 1 frame (word 0)");
      break;
    case 0xDA: {
      // Parameters arrive signed; the mask compares them as the 16-bit patterns that are written,
      // so -1 counts as 65535 and not as a missing period.
      const int64_t variant = word(0) & 0xFFFF;
      if ((variant == 0 || (variant >= 3 && variant <= 6)) && (word(1) & 0xFFFF) == 0)
        fail(object + "a timed map effect's period (word 1) is at least 1");
      break;
    }
    case 0xC0:
    case 0xC1:
      if (word(1) < 0 || word(1) == 1 || word(1) > 5) fail(object + "a carrier's item row (word 1) is 0 or 2-5");
      break;
    case 0xDF:
      if (word(0) < 0 || word(0) > 2) fail(object + "a bridge's type (word 0) is 0-2");
      break;
    case 0x68:  // the miners: at 130 % a larger period factor wraps its period
    case 0x69:
      if (word(0) < 0 || word(0) > 197) fail(object + "a miner's period factor (word 0) is 0-197");
      break;
    default: break;
  }
}

class Writer {
 public:
  explicit Writer(SpawnWords forms) : forms_(forms) {}

  // Call once, after the last line. The closing 0xFF has to be in place before the distances are
  // computed, since the last chain entry is measured to the table's final byte.
  std::vector<uint8_t> finish() {
    if (!frames_.empty())
      fail("a block without its closing '}' (opened on line " + std::to_string(frames_.back().line) + ")");
    if (!lastTopEnd_) out_.push_back(0xFF);
    // Offsets include the two header bytes, hence the subtraction: main starting at offset 14
    // gives an opening length of 12. Without a main line the length is 0. A header line overrides
    // the result.
    const size_t opening = (sawMain_ ? mainAt_ : 2) - 2;
    put16At(0, header_ ? *header_ : static_cast<uint16_t>(opening));
    // Each chain entry reaches the next; the last one the table's end byte.
    for (size_t i = 0; i < chain_.size(); ++i) {
      if (chain_[i].distSet) continue;
      // With waits at offsets 2 and 20 in a 40-byte table, the first distance is 18 and the second
      // 39 - 20 = 19.
      const size_t next = i + 1 < chain_.size() ? chain_[i + 1].at : out_.size() - 1;
      put16At(chain_[i].at + 4, static_cast<uint16_t>(next - chain_[i].at));
    }
    for (const Fix& f : fixes_) {
      auto it = labels_.find(f.label);
      // FailAt carries the line of the until itself; a plain Fail here would be reported at the
      // last line of the text.
      if (it == labels_.end()) throw FailAt{f.line, "no label '" + f.label + "'"};
      // Jumps count from the start of the until event, not from the field: an until at 30 aiming
      // at a label at 12 stores -18, as 0xFFEE.
      put16At(f.field, static_cast<uint16_t>(static_cast<int64_t>(it->second) - static_cast<int64_t>(f.event)));
    }
    return out_;
  }

  void line(int number, const std::string& text) {
    line_ = number;
    const Words w = tokenize(text);
    if (w.bare.empty() && w.options.empty()) {
      if (w.opensBlock) fail("a '{' without its event");
      return;
    }
    const std::string keyword = w.bare.empty() ? "" : w.bare[0];
    if (keyword == "}" && w.bare.size() == 1) return close();
    if (keyword.size() > 1 && keyword.back() == ':' && w.bare.size() == 1) {
      // A label marks where the next event will start and emits nothing. Being resolved in
      // finish(), it can be used before or after it is defined.
      labels_[keyword.substr(0, keyword.size() - 1)] = out_.size();
      return;
    }
    if (keyword == "opening" || keyword == "main" || keyword == "header") return section(keyword, w);
    event(keyword, w);
  }

  struct FailAt {
    int line;
    std::string message;
  };

 private:
  // An open block. at is the offset of its first byte, from which the size is measured; children
  // and lastEnd describe the events placed directly in it, not those in nested blocks.
  struct Frame {
    uint8_t op;
    size_t at;
    int line;
    bool sizeSet;
    int children = 0;
    bool lastEnd = false;
  };
  // A jump to a label, patched in finish(): field is where the offset goes, event is what it is
  // relative to.
  struct Fix {
    size_t field, event;
    std::string label;
    int line;
  };
  // A wait belonging to the seek chain; distSet marks a dist= given in the text, which finish()
  // leaves as it is.
  struct Chain {
    size_t at;
    bool distSet;
  };

  // Overwrites two bytes that already exist, low byte first; appending is put16's job.
  void put16At(size_t at, uint16_t v) {
    out_[at] = static_cast<uint8_t>(v);
    out_[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  void put16(std::vector<uint8_t>& b, int64_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  }

  bool topLevel() const { return frames_.empty(); }

  void section(const std::string& keyword, const Words& w) {
    if (!topLevel()) fail(keyword + " inside a block");
    if (keyword == "header") {
      if (w.bare.size() != 2) fail("expected: header N");
      header_ = static_cast<uint16_t>(number(w.bare[1], 0, 0xFFFF, "a 16-bit length"));
    } else if (keyword == "opening") {
      // A size of 2 means that nothing but the header placeholder has been written yet.
      if (out_.size() != 2 || sawOpening_) fail("opening comes first, once");
      sawOpening_ = true;
    } else {
      if (sawMain_) fail("main is given twice");
      sawMain_ = true;
      mainAt_ = out_.size();
    }
  }

  // Without an opening line the whole table counts as main, from offset 2 on.
  bool inMain() const { return sawMain_ || !sawOpening_; }

  int64_t arg(const Words& w, size_t i, int64_t low, int64_t high, const char* what) const {
    if (w.bare.size() <= i) fail(std::string("expected ") + what + " after " + w.bare[0]);
    return number(w.bare[i], low, high, what);
  }

  // Emits one event: its bytes with the length byte set (or overridden).
  void emit(std::vector<uint8_t> bytes, const Words& w, bool isEnd = false) {
    if (bytes.size() >= 2) {
      // The length sits in one byte, so a longer event is accepted only with an explicit len=. For
      // a block, bytes holds just its head: the events inside are not counted here.
      if (bytes.size() > 255 && !w.option("len"))
        fail("an event of " + std::to_string(bytes.size()) + " bytes (at most 255)");
      bytes[1] = static_cast<uint8_t>(w.value("len", static_cast<int64_t>(bytes.size()), 0, 255));
    }
    placed(isEnd);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

  // Records an event with whatever encloses it, so it has to run before the event's own block is
  // pushed. finish() and close() use the flag to decide whether an end byte must be added.
  void placed(bool isEnd) {
    if (topLevel()) {
      lastTopEnd_ = isEnd;
    } else {
      ++frames_.back().children;
      frames_.back().lastEnd = isEnd;
    }
  }

  void chainCheck(bool chainable) {
    // The first event after the opening ones also starts the seek chain.
    if (topLevel() && inMain() && out_.size() == (sawMain_ ? mainAt_ : 2) && !chainable)
      fail("the events after the opening start the seek chain: begin them with wait or end");
  }

  void event(const std::string& k, const Words& w) {
    const std::optional<std::string> blockSize = w.option("size");
    if (w.opensBlock && k != "hoju" && k != "if" && k != "group" && k != "pick") fail(k + " opens no block");
    // raw passes unexamined, so a raw start has to supply a valid chain entry itself; its bytes
    // are not entered in chain_ and get no computed distance.
    chainCheck(k == "wait" || k == "end" || k == "raw");
    std::vector<uint8_t> b;
    if (k == "wait") {
      const size_t at = out_.size();
      b = {0, 6};
      put16(b, arg(w, 1, 0, 0xFFFF, "a stage position"));
      put16(b, w.value("dist", 0, 0, 0xFFFF));
      if (!topLevel()) fail("wait inside a block");
      if (inMain()) chain_.push_back({at, w.option("dist").has_value()});
      return emit(b, w);
    }
    if (k == "lock") {
      b = {1, 6};
      put16(b, arg(w, 1, -0x8000, 0x7FFF, "a stage position"));
      put16(b, w.value("back", 0, 0, 0xFFFF));
      return emit(b, w);
    }
    if (k == "stop" || k == "backstop" || k == "frames") {
      b = {static_cast<uint8_t>(k == "stop" ? 2 : k == "backstop" ? 4 : 6), 4};
      put16(b, arg(w, 1, k == "frames" ? 0 : -0x8000, k == "frames" ? 0xFFFF : 0x7FFF, "a 16-bit value"));
      return emit(b, w);
    }
    if (k == "autoscroll") return emit({3, 2}, w);
    if (k == "count_clear") return emit({7, 2}, w);
    if (k == "count_up") return emit({13, 2}, w);
    if (k == "until") {
      const size_t at = out_.size();
      b = {5, 0};
      const std::optional<std::string> jump = w.option("jump");
      int64_t offset = 0;
      // A jump starting with a letter is a label; anything else is a numeric offset written as
      // given.
      if (jump && !std::isalpha(static_cast<unsigned char>((*jump)[0])))
        offset = number(*jump, -0x8000, 0x7FFF, "a jump");
      else if (jump)
        fixes_.push_back({at + 2, at, *jump, line_});
      put16(b, offset);
      const std::vector<uint8_t> e = expression({w.bare.begin() + 1, w.bare.end()});
      b.insert(b.end(), e.begin(), e.end());
      return emit(b, w);
    }
    if (k == "spawn") {
      b = {8, 0};
      b.push_back(static_cast<uint8_t>(w.value("group", 255, 0, 255)));
      b.push_back(static_cast<uint8_t>(w.value("flags", 0, 0, 255)));
      put16(b, w.value("x", 0, -0x8000, 0x7FFF));
      put16(b, w.value("y", 0, -0x8000, 0x7FFF));
      // Checked separately because the fallback of value() would otherwise write id 0 without
      // complaint.
      if (!w.option("id")) fail("a spawn needs id=");
      const int64_t id = w.value("id", 0, 0, 0xFFFF);
      put16(b, id);
      std::vector<int64_t> words;
      if (auto params = w.option("params")) {
        std::string list = *params;
        for (char& c : list)
          if (c == ',') c = ' ';
        for (const std::string& p : splitWords(list)) words.push_back(number(p, -0x8000, 0x7FFF, "a parameter"));
      }
      // Ten bytes come before the parameters, so params=1,2 makes a 14-byte event and 122
      // parameters are the most that fit without len=.
      for (int64_t v : words) put16(b, v);
      if (forms_ == SpawnWords::kSafe) safeWords(id, words);
      return emit(b, w);
    }
    if (k == "center") {
      b = {14, 8};
      put16(b, w.value("x", 0, -0x8000, 0x7FFF));
      put16(b, w.value("y", 0, -0x8000, 0x7FFF));
      b.push_back(static_cast<uint8_t>(w.value("dx", 0, 0, 255)));
      b.push_back(static_cast<uint8_t>(w.value("dy", 0, 0, 255)));
      return emit(b, w);
    }
    if (k == "margins") {
      b = {15, 6};
      put16(b, w.value("x", 160, 0, 0xFFFF));
      put16(b, w.value("y", 128, 0, 0xFFFF));
      return emit(b, w);
    }
    if (k == "end") {
      // Directly inside a hoju block, any end byte counts as its terminator, and close() then adds
      // none. Elsewhere only 0xFF counts, so a table finishing with another end byte still gets
      // its 0xFF.
      const bool sub = !topLevel() && frames_.back().op == 9;
      const int64_t fallback = sub ? 0x80 : 0xFF;
      const uint8_t byte = static_cast<uint8_t>(w.bare.size() > 1 ? arg(w, 1, 16, 255, "an end byte") : fallback);
      // The seek chain ends at the table's last byte, which must be 0xFF.
      return emit({byte}, w, sub || byte == 0xFF);
    }
    if (k == "raw") {
      for (size_t i = 1; i < w.bare.size(); ++i)
        b.push_back(static_cast<uint8_t>(number("0x" + w.bare[i], 0, 255, "a byte")));
      // Raw bytes are not interpreted: they count as one event however many they encode, and a
      // trailing FF does not replace the closing one.
      placed(false);
      out_.insert(out_.end(), b.begin(), b.end());
      return;
    }
    if (k == "hoju" || k == "if" || k == "group" || k == "pick") {
      if (!w.opensBlock) fail(k + " takes its events in a block: " + k + " ... {");
      const uint8_t op = k == "hoju" ? 9 : k == "if" ? 10 : k == "group" ? 11 : 12;
      b = {op, 0};
      // An if has its expression where the other blocks keep their size, at offset 2, so it has no
      // size field to fill in.
      if (op == 10) {
        const std::vector<uint8_t> e = expression({w.bare.begin() + 1, w.bare.end()});
        b.insert(b.end(), e.begin(), e.end());
      } else {
        put16(b, blockSize ? number(*blockSize, 0, 0xFFFF, "a block size") : 0);
      }
      if (op == 9) {
        put16(b, w.value("group", 255, 0, 0xFFFF));
        put16(b, w.value("limit", 0xFFFF, 0, 0xFFFF));
        for (const char* e : {"a", "b"}) {
          // Both expressions are always written; left out, each is "true", 96 A0, which makes the
          // shortest head 12 bytes.
          const std::vector<uint8_t> codes = expression(splitWords(w.option(e).value_or("true")));
          b.insert(b.end(), codes.begin(), codes.end());
        }
      }
      const size_t at = out_.size();
      emit(b, w);
      // Pushed after emit(), so the block counts as a child of its parent and not of itself.
      frames_.push_back({op, at, line_, blockSize.has_value()});
      return;
    }
    fail("unknown event '" + k + "'");
  }

  // The 0x80 is added before the size is taken, so the size covers the block from its first byte
  // through its terminator: an empty hoju with default options comes to 12 + 1 = 13.
  void close() {
    if (frames_.empty()) fail("a '}' without its block");
    const Frame f = frames_.back();
    if (f.op == 9 && !f.lastEnd) out_.push_back(0x80);
    if (f.op == 10 && f.children != 1) fail("if takes exactly one event in its block");
    frames_.pop_back();
    if (!f.sizeSet && f.op != 10) {
      const size_t size = out_.size() - f.at;
      if (size > 0xFFFF) fail("a block of more than 65535 bytes");
      put16At(f.at + 2, static_cast<uint16_t>(size));
    }
    if (!topLevel()) frames_.back().lastEnd = false;
  }

  // Starts with room for the opening length, which finish() fills in; every stored offset counts
  // from here.
  std::vector<uint8_t> out_ = {0, 0};
  std::vector<Frame> frames_;
  std::map<std::string, size_t> labels_;
  std::vector<Fix> fixes_;
  std::vector<Chain> chain_;
  std::optional<uint16_t> header_;
  bool sawOpening_ = false, sawMain_ = false, lastTopEnd_ = false;
  size_t mainAt_ = 2;
  int line_ = 0;
  SpawnWords forms_;
};

}  // namespace

// With no source line to name, the error message is passed on bare.
std::vector<uint8_t> esetExpression(const std::string& words) {
  try {
    return expression(splitWords(words));
  } catch (const Fail& f) {
    throw EsetError(f.message);
  }
}

std::vector<uint8_t> writeEset(const std::string& text, const std::string& sourceName, SpawnWords forms) {
  Writer writer(forms);
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  try {
    while (std::getline(in, raw)) {
      ++number;
      const size_t hash = raw.find('#');
      // Comments are cut before the line is split into words. A carriage return left by getline
      // counts as a blank and does no harm.
      writer.line(number, hash == std::string::npos ? raw : raw.substr(0, hash));
    }
    return writer.finish();
  } catch (const Fail& f) {
    // For a failure in finish(), number is still the last line read; an unclosed block therefore
    // names its opening line in the message itself.
    throw EsetError(sourceName + ":" + std::to_string(number) + ": " + f.message);
  } catch (const Writer::FailAt& f) {
    throw EsetError(sourceName + ":" + std::to_string(f.line) + ": " + f.message);
  }
}

void checkEset(const std::vector<uint8_t>& table, const std::string& sourceName) {
  // The size is tested first, so a table too big for the buffer is reported as such and never
  // reaches the game's check.
  if (table.size() > kEsetMostBytes)
    throw EsetError(sourceName + ": " + std::to_string(table.size()) + " bytes, an event table holds at most " +
                    std::to_string(kEsetMostBytes));
  SpawnFault fault{};
  if (!Spawn_table_fault(table.data(), static_cast<uint32_t>(table.size()), &fault))
    throw EsetError(sourceName + ": offset " + std::to_string(fault.offset) + ": " + fault.rule);
}

}  // namespace mkdisc
