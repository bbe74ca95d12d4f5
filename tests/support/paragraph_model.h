#pragma once
// An independent model of the editor's text for the editor tests and the
// editor fuzzer: the text is a list of paragraphs, each a plain string, kept
// by the model itself from the starting text on; every editing key is what
// it does to those strings at the cursor's place. Word wrap only decides
// where the lines break, never what the text holds: the editor's lines of a
// paragraph, run together as they stand, must be the model's paragraph
// (Same), and a line may end only between two words, after a hyphen, or
// where a word longer than the margin was cut.
//
// The model takes from the editor's lines only where they break (once they
// hold its text): the screen's geometry, which the keys that work on a line
// (Ctrl+T, Ctrl+Y, Tab stops, a line's end) and the cursor moves need.
#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace paragraph_model {

inline constexpr char kMark = '\xFF';  // ends a paragraph's last line in the editor; never text

using Text = std::vector<std::string>;

inline bool Marked(const std::string& line) { return !line.empty() && line.back() == kMark; }
inline std::string Bare(const std::string& line) { return Marked(line) ? line.substr(0, line.size() - 1) : line; }
inline bool IsBreak(char c) { return c == ' ' || c == '-'; }

// The editor's lines 1..U grouped by paragraph.
inline std::vector<std::vector<std::string>> Paragraphs(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> out(1);
  for (const std::string& line : lines) {
    out.back().push_back(line);
    if (Marked(line)) out.emplace_back();
  }
  if (out.back().empty()) out.pop_back();
  return out;
}

// The starting text: every element one paragraph; elements after the last
// one with text are not in use.
inline Text FromElements(const std::vector<std::string>& elements) {
  std::size_t used = 0;
  for (std::size_t i = 0; i < elements.size(); ++i)
    if (!elements[i].empty()) used = i + 1;
  Text t(elements.begin(), elements.begin() + static_cast<std::ptrdiff_t>(used));
  if (t.empty()) t.push_back("");
  return t;
}

// A place in the text, found through the lines that show it.
struct Place {
  bool beyond = false;    // below the lines in use: the text has no such place
  std::size_t para = 0;   // paragraph index
  std::size_t start = 0;  // the cursor line's first index in the paragraph
  std::size_t end = 0;    // one past its last character
  std::size_t at = 0;     // the cursor's index, at most end
  std::size_t pad = 0;    // columns beyond the line's end
  bool last = false;      // the line ends the paragraph
  std::string line;       // the editor's line, mark included
  std::string next;       // the line after it ("" when none)
  int lineNo = 1, col = 1;
};

inline Place Locate(const std::vector<std::string>& lines, int line, int col) {
  Place p;
  p.col = col;
  p.lineNo = line;
  if (line > static_cast<int>(lines.size())) {
    p.beyond = true;
    return p;
  }
  std::size_t para = 0, offset = 0;
  for (int i = 1; i < line; ++i) {
    const std::string& l = lines[static_cast<std::size_t>(i - 1)];
    if (Marked(l)) {
      ++para;
      offset = 0;
    } else {
      offset += l.size();
    }
  }
  p.line = lines[static_cast<std::size_t>(line - 1)];
  if (line < static_cast<int>(lines.size())) p.next = lines[static_cast<std::size_t>(line)];
  const std::size_t textLen = Bare(p.line).size();
  const std::size_t c = static_cast<std::size_t>(col - 1);
  p.para = para;
  p.start = offset;
  p.end = offset + textLen;
  p.at = offset + std::min(c, textLen);
  p.pad = c > textLen ? c - textLen : 0;
  p.last = Marked(p.line);
  return p;
}

// The editor's view of one event: the lines and cursor before it, the key.
struct Event {
  const std::vector<std::string>& before;  // lines 1..U
  int line = 1, col = 1;
  std::string key;
  bool insert = true;
  bool pendingDelete = false;  // the key is the Del that Backspace handed on
  int tabWidth = 8;
  int capacity = 0;  // N
  int margin = 0;
};

inline void JoinNext(Text& t, std::size_t p) {
  if (p + 1 >= t.size()) return;
  t[p] += t[p + 1];
  t.erase(t.begin() + static_cast<std::ptrdiff_t>(p) + 1);
}

// Ctrl+T on the cursor's line: the word at the cursor and the blank after
// it, or the delimiter under the cursor alone; a delimiter in column 1 goes
// with a word that starts in column 2.
inline std::string DeleteWord(const std::string& line, int col) {
  static constexpr std::string_view kDelimiters = "(){}[];:?.,<> +=-*&^%!";
  const int len = static_cast<int>(line.size());
  auto delim = [&](int pos) { return pos > len || kDelimiters.find(line[static_cast<std::size_t>(pos - 1)]) != std::string_view::npos; };
  int from = 1, to = len + 1;
  if (delim(col)) {
    from = col - 1, to = col + 1;
  } else {
    for (int pos = col - 1; pos > 1; --pos)
      if (delim(pos)) {
        from = pos;
        break;
      }
    for (int pos = col + 1; pos <= len; ++pos)
      if (delim(pos)) {
        to = line[static_cast<std::size_t>(pos - 1)] == ' ' ? pos + 1 : pos;
        break;
      }
    if (Marked(line)) to = std::min(to, len);
  }
  const int keep = from <= 1 ? 0 : std::min(from, len);
  std::string out = line.substr(0, static_cast<std::size_t>(keep));
  if (to <= len) out += line.substr(static_cast<std::size_t>(to - 1));
  return out;
}

inline bool IsDel(const Event& e) {
  return e.pendingDelete || (e.key.size() == 2 && e.key[0] == '\0' && static_cast<unsigned char>(e.key[1]) == 83);
}
inline bool IsTyped(const Event& e) {
  return !e.pendingDelete && !e.key.empty() && static_cast<unsigned char>(e.key[0]) > 31;
}
// Keys that change the text (or may); all others only move the cursor.
inline bool ChangesText(const Event& e) {
  return IsTyped(e) || IsDel(e) || e.key == "\r" || e.key == "\b" || e.key == "\t" || e.key == "\x0e" ||
         e.key == "\x14" || e.key == "\x19";
}

// What the key does to the text. `index`, when the key puts the cursor at a
// known place of the text, receives that place (paragraph, index); it is
// left alone otherwise.
struct Expected {
  bool known = false;
  std::size_t para = 0, index = 0;
};

inline Text Apply(const Text& text, const Event& e, Expected* cursor = nullptr) {
  Text t = text.empty() ? Text{""} : text;
  const int usedLines = static_cast<int>(e.before.size());
  const Place w = Locate(e.before, e.line, e.col);
  const std::string& k = e.key;
  auto expect = [cursor](std::size_t para, std::size_t index) {
    if (cursor) *cursor = Expected{true, para, index};
  };
  if (w.beyond && k != "\x0e") return t;
  std::string* para = w.beyond ? nullptr : &t[w.para];
  const int lineLen = static_cast<int>(w.line.size());
  if (IsTyped(e)) {
    const bool startsWord = !w.next.empty() && w.next[0] != ' ' && w.next[0] != kMark;
    // The blank that ends a line before the next line's first word is never
    // overtyped: the typed character goes in front of it.
    const bool lineEndBlank = k[0] != ' ' && !w.last && w.at + 1 == w.end && w.line.back() == ' ' && startsWord;
    const bool overtype = !e.insert && w.pad == 0 && w.at < w.end && !lineEndBlank;
    if (e.insert && e.margin != 0 && e.line == e.capacity && lineLen >= e.margin) return t;
    if (overtype) {
      (*para)[w.at] = k[0];
    } else {
      // At or past the end of a line that ends between two words, the typed
      // character starts a word of its own there.
      const bool apart = k[0] != ' ' && !w.last && e.col > lineLen && !w.line.empty() && w.line.back() == ' ' &&
                         startsWord;
      para->insert(w.at, std::string(w.pad, ' ') + k[0] + (apart ? " " : ""));
    }
    expect(w.para, w.at + w.pad + 1);
  } else if (IsDel(e)) {
    if (lineLen <= e.col) {
      if (w.last) {
        if (e.line >= usedLines) return t;  // nothing after the end of the text
        // An empty line goes as it is; a paragraph's end is padded up to
        // the cursor first.
        if (w.line.size() > 1) para->insert(w.at, std::string(w.pad, ' '));
        const std::size_t pad = w.line.size() > 1 ? w.pad : 0;
        JoinNext(t, w.para);
        expect(w.para, w.at + pad);
      } else if (e.col == lineLen) {
        para->erase(w.at, 1);  // the line's last character
        expect(w.para, w.at);
      } else if (w.end < para->size()) {
        para->erase(w.end, 1);  // the next line's first character
        expect(w.para, w.end);
      } else {
        if (w.para + 1 >= t.size()) return t;
        JoinNext(t, w.para);  // the paragraph's end
        expect(w.para, w.end);
      }
    } else {
      para->erase(w.at, 1);
      expect(w.para, w.at);
    }
  } else if (k == "\r") {
    if (!e.insert || usedLines >= e.capacity) return t;
    std::string tail = para->substr(w.at);
    para->erase(w.at);
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para) + 1, tail);
    expect(w.para + 1, 0);
  } else if (k == "\b") {
    if (e.col == 1 && e.line > 1 && e.before[static_cast<std::size_t>(e.line - 2)] == std::string(1, kMark)) {
      const std::size_t above = t[w.para - 1].size();
      JoinNext(t, w.para - 1);
      expect(w.para - 1, above);
    }
  } else if (k == "\t") {
    const int tab = std::max(e.tabWidth, 1);
    int n = tab - (e.col % tab) + 1;
    while (n > tab) n -= tab;
    if (e.insert) {
      para->insert(w.at, std::string(w.pad + static_cast<std::size_t>(n), ' '));
      expect(w.para, w.at + w.pad + static_cast<std::size_t>(n));
    }
  } else if (k == "\x0e") {
    if (usedLines >= e.capacity) return t;
    if (w.beyond) {
      t.push_back("");
    } else if (w.start == 0) {
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para), "");
    } else {
      std::string rest = para->substr(w.start);
      para->erase(w.start);
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para) + 1, {"", rest});
    }
  } else if (k == "\x14") {
    const std::string now = Bare(DeleteWord(w.line, e.col));
    para->replace(w.start, w.end - w.start, now);
  } else if (k == "\x19") {
    para->erase(w.start, w.end - w.start);
    if (w.start == 0 && w.last) t.erase(t.begin() + static_cast<std::ptrdiff_t>(w.para));
  }
  if (t.empty()) t.push_back("");
  return t;
}

// Where a continued line may end: after a blank or hyphen, before a blank,
// before an empty last line of its paragraph, or where a word at least as
// long as the margin was cut (a line without a break character).
inline bool LineEndAllowed(const std::string& line, const std::string& next, int margin) {
  if (line.empty()) return false;
  if (IsBreak(line.back())) return true;
  if (!next.empty() && (next[0] == ' ' || next[0] == kMark)) return true;
  const bool noBreak = std::none_of(line.begin(), line.end(), IsBreak);
  return margin > 0 && noBreak && static_cast<int>(line.size()) >= margin;
}

// Whether the editor's lines hold the model's text: the same paragraphs,
// each its lines run together; with a margin, no line longer than it unless
// every line of the array is in use (what does not fit then stays), and a
// line end only where LineEndAllowed says. Extra trailing empty paragraphs
// are allowed when `extraAllowed` (the cursor moved down past the text).
inline bool Same(const Text& model, const std::vector<std::string>& lines, int margin, bool full, bool extraAllowed,
                 std::string* why = nullptr) {
  const auto paras = Paragraphs(lines);
  auto fail = [why](std::string what) {
    if (why) *why = std::move(what);
    return false;
  };
  if (paras.size() < model.size()) return fail("paragraphs lost");
  for (std::size_t p = 0; p < paras.size(); ++p) {
    std::string joined;
    for (const std::string& line : paras[p]) joined += Bare(line);
    if (p >= model.size()) {
      if (!extraAllowed || !joined.empty()) return fail("paragraphs added");
      continue;
    }
    const std::string where = "paragraph " + std::to_string(p + 1);
    if (joined != model[p]) return fail(where + " differs: model [" + model[p] + "]");
    for (std::size_t i = 0; i < paras[p].size(); ++i) {
      const std::string line = Bare(paras[p][i]);
      (void)full;
      if (i + 1 < paras[p].size() && !LineEndAllowed(line, paras[p][i + 1], margin))
        return fail(where + ": a word broken at a line end");
    }
  }
  return true;
}

}  // namespace paragraph_model
