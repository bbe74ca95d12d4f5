#pragma once
// An independent model of the editor's text for the editor tests and the
// editor fuzzer: the text is a list of paragraphs, each a plain string, and
// every editing key is what it does to those strings at the cursor's place.
// The model knows nothing of the margin: word wrap may only move words from
// line to line, so the editor's text must equal the model's up to the blanks
// at line ends and the cuts in words longer than the margin (Same).
//
// Where the editor's screen lines matter to a key (the line commands, a
// cursor beyond a line's end), a paragraph remembers them as kWrap: one
// character standing for "a line ends here", which may hold a blank or
// nothing. A fresh paragraph has none. Text may hold every other byte.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace paragraph_model {

inline constexpr char kMark = '\xFF';  // ends a paragraph's last line in the editor; never text
inline constexpr char kWrap = kMark;   // inside a model paragraph, where none can be

using Text = std::vector<std::string>;

inline bool Marked(const std::string& line) { return !line.empty() && line.back() == kMark; }
inline std::string Bare(const std::string& line) { return Marked(line) ? line.substr(0, line.size() - 1) : line; }

// The editor's lines 1..U (marks included) as paragraphs.
inline Text FromLines(const std::vector<std::string>& lines) {
  Text text;
  std::string para;
  bool open = false;
  for (const std::string& line : lines) {
    para += Bare(line);
    open = !Marked(line);
    if (open) {
      para += kWrap;
    } else {
      text.push_back(para);
      para.clear();
    }
  }
  if (open) text.push_back(para);
  return text;
}

// The cursor's place in the paragraphs.
struct Place {
  bool beyond = false;    // below the lines in use: the text has no such place
  std::size_t para = 0;   // paragraph index
  std::size_t start = 0;  // the cursor line's first index in the paragraph
  std::size_t end = 0;    // one past its last character (its kWrap or the paragraph's end)
  std::size_t at = 0;     // the cursor's index, at most end
  std::size_t pad = 0;    // columns beyond the line's end
  bool last = false;      // the line ends the paragraph
  std::string line;       // the editor's line, mark included
  int col = 1;
};

inline Place Locate(const std::vector<std::string>& lines, int line, int col) {
  Place p;
  p.col = col;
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
      offset += l.size() + 1;
    }
  }
  p.line = lines[static_cast<std::size_t>(line - 1)];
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

// The editor's view of one event: the text and cursor before it, the key.
struct Event {
  const std::vector<std::string>& before;  // lines 1..U
  int line = 1, col = 1;
  std::string key;
  bool insert = true;
  bool pendingDelete = false;  // the key is the Del that Backspace handed on
  int tabWidth = 8;
  int capacity = 0;  // N
};

inline void JoinNext(Text& t, std::size_t p, const std::string& between = "") {
  if (p + 1 >= t.size()) return;
  t[p] += between + t[p + 1];
  t.erase(t.begin() + static_cast<std::ptrdiff_t>(p) + 1);
}

// A line emptied by Del (pending = handed on by Backspace) or by Ctrl+Y.
inline void DropEmptiedLine(Text& t, const Place& w, bool lastInUse, bool endsAbove) {
  std::string& para = t[w.para];
  if (w.start == 0 && w.last) {
    t.erase(t.begin() + static_cast<std::ptrdiff_t>(w.para));  // the whole paragraph went
  } else if (w.last) {
    if (lastInUse || endsAbove)
      para.erase(w.start - 1, 1);  // the paragraph now ends on the line above
    else
      JoinNext(t, w.para);  // the line and its paragraph end are gone
  } else if (endsAbove && w.start > 0) {
    // The line above gets the paragraph's end: what followed is a paragraph of its own.
    std::string rest = para.substr(w.start + 1);
    para.erase(w.start - 1);
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para) + 1, rest);
  } else {
    para.erase(w.start, 1);
  }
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

// What the key does to the text. `index` receives the cursor's expected
// index after a typed character (the character after it).
inline Text Apply(const Text& text, const Event& e, std::size_t* index = nullptr) {
  Text t = text.empty() ? Text{""} : text;
  const int usedLines = static_cast<int>(e.before.size());
  const Place w = Locate(e.before, e.line, e.col);
  const std::string& k = e.key;
  const bool del = e.pendingDelete || (k.size() == 2 && k[0] == '\0' && static_cast<unsigned char>(k[1]) == 83);
  if (w.beyond && !(k == "\x0e")) return t;
  std::string* para = w.beyond ? nullptr : &t[w.para];
  if (!del && !k.empty() && static_cast<unsigned char>(k[0]) > 31) {
    if (!e.insert && w.pad == 0 && w.at < w.end)
      (*para)[w.at] = k[0];
    else
      para->insert(w.at, std::string(w.pad, ' ') + k[0]);
    if (index) *index = w.at + w.pad + 1;
  } else if (del) {
    const bool atEnd = e.col >= static_cast<int>(w.line.size());
    if (atEnd && e.line >= usedLines) return t;  // nothing after the end of the text
    if (atEnd && w.last) {
      // An empty line goes as it is; the end of a line is padded up to the cursor.
      JoinNext(t, w.para, std::string(w.end == w.start ? 0 : w.pad, ' '));
    } else if (atEnd && w.at < w.end) {
      // The line's last character goes; the words on either side of the
      // line end stay apart only when that character was not a blank or
      // hyphen of its own.
      const char gone = (*para)[w.at];
      para->erase(w.at, 2);
      const bool apart = gone != ' ' && gone != '-' && w.at < para->size() && (*para)[w.at] != ' ';
      if (apart) para->insert(w.at, " ");
    } else if (atEnd) {
      para->replace(w.at, 1, std::string(w.pad, ' '));  // the line end itself goes
    } else {
      para->erase(w.at, 1);
      if (w.end - w.start == 1) DropEmptiedLine(t, w, e.line == usedLines, e.pendingDelete || e.line == usedLines);
    }
  } else if (k == "\r") {
    if (!e.insert || usedLines >= e.capacity) return t;
    std::string tail = para->substr(w.at);
    if (!tail.empty() && tail[0] == kWrap) tail.erase(0, 1);
    para->erase(w.at);
    t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para) + 1, tail);
  } else if (k == "\b") {
    if (e.col == 1 && e.line > 1 && e.before[static_cast<std::size_t>(e.line - 2)] == std::string(1, kMark))
      JoinNext(t, w.para - 1);
  } else if (k == "\t") {
    const int tab = std::max(e.tabWidth, 1);
    int n = tab - (e.col % tab) + 1;
    while (n > tab) n -= tab;
    if (e.insert) para->insert(w.at, std::string(w.pad + static_cast<std::size_t>(n), ' '));
  } else if (k == "\x0e") {
    if (usedLines >= e.capacity) return t;
    if (w.beyond) {
      t.push_back("");
    } else if (w.start == 0) {
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para), "");
    } else {
      std::string rest = para->substr(w.start);
      para->erase(w.start - 1);
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para) + 1, {"", rest});
    }
  } else if (k == "\x14") {
    const std::string now = Bare(DeleteWord(w.line, e.col));
    para->replace(w.start, w.end - w.start, now);
    if (now.empty() && !w.last) {
      // An emptied line ends its paragraph.
      std::string rest = para->substr(w.start + 1);
      para->erase(w.start);
      t.insert(t.begin() + static_cast<std::ptrdiff_t>(w.para) + 1, rest);
    }
  } else if (k == "\x19") {
    para->erase(w.start, w.end - w.start + (w.last ? 0 : 1));
    if (w.last) {
      if (w.start == 0)
        t.erase(t.begin() + static_cast<std::ptrdiff_t>(w.para));
      else if (e.line == usedLines)
        para->pop_back();
      else
        JoinNext(t, w.para);
    }
  }
  if (t.empty()) t.push_back("");
  return t;
}

// One character of a paragraph that is not a blank, with what stands
// between it and the one before.
struct Step {
  char ch;
  int blanks = 0;
  bool wrap = false;      // model: a kWrap in between; editor: a line end in between
  int upperLength = 0;    // editor: the text length of the line the gap starts on
};

inline std::vector<Step> Steps(const std::string& para) {
  std::vector<Step> out;
  Step s{'\0'};
  for (char c : para) {
    if (c == ' ') {
      ++s.blanks;
    } else if (c == kWrap) {
      s.wrap = true;
    } else {
      s.ch = c;
      out.push_back(s);
      s = Step{'\0'};
    }
  }
  return out;
}

inline std::vector<Step> Steps(const std::vector<std::string>& paraLines) {
  std::vector<Step> out;
  Step s{'\0'};
  int upper = 0;
  for (std::size_t i = 0; i < paraLines.size(); ++i) {
    const std::string line = Bare(paraLines[i]);
    if (i > 0) {
      s.wrap = true;
      s.upperLength = upper;
    }
    for (char c : line) {
      if (c == ' ') {
        ++s.blanks;
      } else {
        s.ch = c;
        out.push_back(s);
        s = Step{'\0'};
      }
    }
    upper = static_cast<int>(line.size());
  }
  return out;
}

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

// Whether the editor's lines hold the model's text: the same paragraphs and
// non-blank characters in the same order, the same blanks between two
// characters on one line, and a line end only at a blank, after a hyphen,
// at a kWrap of the model or where a word filled a line of `margin`
// characters. Blanks at a paragraph's end are not compared (End on an empty
// line puts one there). Extra trailing paragraphs holding only blanks are
// allowed when `extraAllowed` (the cursor moved down past the text).
inline bool Same(const Text& model, const std::vector<std::string>& lines, int margin, bool extraAllowed,
                 std::string* why = nullptr) {
  const auto paras = Paragraphs(lines);
  auto fail = [why](std::string what) {
    if (why) *why = std::move(what);
    return false;
  };
  if (paras.size() < model.size()) return fail("paragraphs lost");
  for (std::size_t p = 0; p < paras.size(); ++p) {
    const auto got = Steps(paras[p]);
    if (p >= model.size()) {
      if (!extraAllowed || !got.empty()) return fail("paragraphs added");
      continue;
    }
    const auto want = Steps(model[p]);
    const std::string where = "paragraph " + std::to_string(p + 1);
    if (got.size() != want.size()) return fail(where + ": characters lost or added");
    for (std::size_t i = 0; i < got.size(); ++i) {
      const Step &g = got[i], &m = want[i];
      const std::string at = where + ", character " + std::to_string(i + 1);
      if (g.ch != m.ch) return fail(at + ": characters changed or moved");
      if (m.wrap) continue;
      if (!g.wrap) {
        if (g.blanks != m.blanks) return fail(at + ": blanks changed");
      } else {
        const bool hyphen = i > 0 && got[i - 1].ch == '-';
        if (m.blanks == 0 && !hyphen && !(margin > 0 && g.upperLength >= margin))
          return fail(at + ": a word broken at a line end");
      }
    }
  }
  return true;
}

// The non-blank characters before the cursor and the blanks between the
// last of them and the cursor (-1 across a line end): what must agree
// between the model and the editor after a typed character.
struct CursorSpot {
  std::size_t para = 0;
  int before = 0;
  int blanks = 0;
  // Blanks are compared only where neither side has a line end in between.
  bool operator==(const CursorSpot& o) const {
    return para == o.para && before == o.before && (blanks < 0 || o.blanks < 0 || blanks == o.blanks);
  }
};

inline CursorSpot SpotInModel(const Text& t, std::size_t para, std::size_t index) {
  CursorSpot s{para};
  for (std::size_t i = 0; i < index && i < t[para].size(); ++i) {
    const char c = t[para][i];
    if (c == ' ') {
      if (s.blanks >= 0) ++s.blanks;
    } else if (c == kWrap) {
      s.blanks = -1;
    } else {
      ++s.before;
      s.blanks = 0;
    }
  }
  return s;
}

inline CursorSpot SpotInEditor(const std::vector<std::string>& lines, int line, int col) {
  const Place w = Locate(lines, line, col);
  if (w.beyond) return CursorSpot{lines.size() + 1, -1, -1};
  Text t = FromLines(lines);
  CursorSpot s = SpotInModel(t, w.para, w.at);
  if (s.blanks >= 0) s.blanks += static_cast<int>(w.pad);
  return s;
}

}  // namespace paragraph_model
