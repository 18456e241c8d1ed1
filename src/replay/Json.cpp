/*
 * Parses a text into a tree of Json values by recursive descent. ParseJson builds a Reader and
 * calls Document, which reads one value and then requires the end of the text; Value calls itself
 * for the members of arrays and objects. All the methods move one shared offset forward, and a
 * failure throws with that offset, so no partial tree is returned.
 */
#include "replay/Json.h"

#include <cstdlib>
#include <stdexcept>

namespace curves::replay {

namespace {

// Between calls `at_` is at the next unread byte and never beyond the size of the text.
class Reader {
 public:
  explicit Reader(const std::string& text) : text_(text) {}

  // Blanks may follow the value, nothing else: "1 2" reads the 1, skips to offset 2 and fails
  // there.
  Json Document() {
    Json value = Value();
    Blanks();
    if (at_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(at_));
  }
  void Blanks() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\n' || text_[at_] == '\r' || text_[at_] == '\t')) {
      ++at_;
    }
  }
  // Skips blanks but does not consume the character it returns; on return `at_` is inside the
  // text, so the caller may index it directly.
  char Peek() {
    Blanks();
    if (at_ == text_.size()) Fail("unexpected end");
    return text_[at_];
  }
  void Expect(char c) {
    if (Peek() != c) Fail(std::string("expected ") + c);
    ++at_;
  }
  // Moves on only after a full match. It does not look at what follows the word: in "truex" the x
  // is left for the caller, which fails on it.
  bool Word(const char* word) {
    std::string w(word);
    if (text_.compare(at_, w.size(), w) != 0) return false;
    at_ += w.size();
    return true;
  }

  Json Value() {
    Json value;
    char c = Peek();
    if (c == '{') {
      value.kind = Json::Kind::Object;
      ++at_;
      if (Peek() == '}') {
        ++at_;
        return value;
      }
      for (;;) {
        if (Peek() != '"') Fail("expected a name");
        std::string name = String();
        Expect(':');
        // The map holds one value for a name, so a second one would silently replace the first;
        // {"a":1,"a":2} fails instead.
        if (value.fields.count(name)) Fail("repeated name " + name);
        value.fields[name] = Value();
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect('}');
        return value;
      }
    }
    if (c == '[') {
      value.kind = Json::Kind::Array;
      ++at_;
      if (Peek() == ']') {
        ++at_;
        return value;
      }
      // After a comma another value must come: in [1,] Value meets the bracket and fails with "no
      // value".
      for (;;) {
        value.items.push_back(Value());
        if (Peek() == ',') {
          ++at_;
          continue;
        }
        Expect(']');
        return value;
      }
    }
    if (c == '"') {
      value.kind = Json::Kind::String;
      value.text = String();
      return value;
    }
    if (Word("true") || Word("false")) {
      value.kind = Json::Kind::Bool;
      // Tells the two words apart by their last two letters, already passed: "true" ends in "ue",
      // "false" in "se".
      value.boolean = text_[at_ - 1] == 'e' && text_[at_ - 2] == 'u';
      return value;
    }
    if (Word("null")) return value;
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t start = at_;
      if (text_[at_] == '-') ++at_;
      while (at_ < text_.size() &&
             std::string("0123456789.eE+-").find(text_[at_]) != std::string::npos) {
        ++at_;
      }
      value.kind = Json::Kind::Number;
      // The digits are kept as written beside the double, which cannot hold every whole number
      // above 2^53 exactly.
      value.text = text_.substr(start, at_ - start);
      value.number = std::strtod(value.text.c_str(), nullptr);
      return value;
    }
    Fail("no value");
  }

  // A string; \u escapes below 256 become that byte (the reports write bytes so).
  std::string String() {
    // Expect skips blanks before the opening quote; from here on bytes are taken one by one, so
    // blanks inside the string are kept.
    Expect('"');
    std::string out;
    for (;;) {
      if (at_ == text_.size()) Fail("unterminated string");
      char c = text_[at_++];
      if (c == '"') return out;
      // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 text, would be
      // negative and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) Fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (at_ == text_.size()) Fail("unterminated escape");
      char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'u': {
          if (at_ + 4 > text_.size()) Fail("short \\u escape");
          unsigned long code = std::strtoul(text_.substr(at_, 4).c_str(), nullptr, 16);
          at_ += 4;
          if (code > 0xFF) Fail("\\u escape beyond one byte");
          out += static_cast<char>(code);
          break;
        }
        default:
          Fail("unknown escape");
      }
    }
  }

  // A reference, not a copy: the text must outlive the Reader, as it does in ParseJson, where the
  // Reader lasts for one expression.
  const std::string& text_;
  std::size_t at_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& name) const {
  auto found = fields.find(name);
  if (found == fields.end()) throw std::runtime_error("JSON: no field " + name);
  return found->second;
}

Json ParseJson(const std::string& text) { return Reader(text).Document(); }

}  // namespace curves::replay
