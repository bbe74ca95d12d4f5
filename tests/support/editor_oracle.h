#pragma once
// Checks a running TextEdit against the paragraph model after every pass
// (install it with editor::SetEditObserver): the model keeps its own text
// from the starting elements on and applies each key to it; the editor's
// lines must hold that text, and after a key that puts the cursor at a known
// place of the text the cursor must stand there. A refused key may leave the
// text as it was. A pass in which the reflow cut line N at the margin (text
// lost by design) is not compared: the model goes on from what line N kept.
// The first difference is kept, described, in failure().
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/edit_state.h"
#include "tests/support/paragraph_model.h"

namespace editor_oracle {

class ModelChecker {
 public:
  explicit ModelChecker(std::vector<std::string> elements) : text_(paragraph_model::FromElements(elements)) {}

  void operator()(const editor::EditState& st) {
    Snapshot now = Take(st);
    if (failure_.empty()) {
      if (!started_ || now.cuts != last_.cuts) {
        if (now.cuts == 0) {
          std::string why;
          if (!paragraph_model::Same(text_, now.lines, st.m, now.u >= st.n, false, &why))
            Describe("the starting text differs from the model: " + why, st, now);
        } else {
          Adopt(now);
        }
      } else {
        Compare(st, now);
      }
    }
    started_ = true;
    last_ = std::move(now);
  }

  const std::string& failure() const { return failure_; }
  const paragraph_model::Text& text() const { return text_; }
  // Lines 1..U after the last pass.
  const std::vector<std::string>& lines() const { return last_.lines; }

 private:
  struct Snapshot {
    std::vector<std::string> lines;  // 1..U
    int line = 1, col = 1, u = 1, row = 0;
    bool insert = false, pendingDelete = false;
    int refusals = 0, cuts = 0;
  };

  static Snapshot Take(const editor::EditState& st) {
    Snapshot s;
    for (int i = 1; i <= st.u; ++i) s.lines.push_back(st.lines[i]);
    s.line = st.line, s.col = st.col, s.u = st.u, s.row = st.row;
    s.insert = st.insert, s.pendingDelete = st.pendingDelete;
    s.refusals = st.refusals, s.cuts = st.lineNCuts;
    return s;
  }

  void Adopt(const Snapshot& now) {
    text_.clear();
    for (const auto& para : paragraph_model::Paragraphs(now.lines)) {
      std::string joined;
      for (const std::string& line : para) joined += paragraph_model::Bare(line);
      text_.push_back(joined);
    }
    if (text_.empty()) text_.push_back("");
  }

  void Compare(const editor::EditState& st, const Snapshot& now) {
    namespace pm = paragraph_model;
    const pm::Event event{last_.lines, last_.line, last_.col, st.key, last_.insert, last_.pendingDelete,
                          st.ctx.TabWidth, st.n, st.m};
    pm::Expected cursor;
    const pm::Text want = pm::Apply(text_, event, &cursor);
    const bool refused = now.refusals != last_.refusals;
    // Enter that only moves the cursor down (overtype, or below the text)
    // may take it past the last line, as the cursor keys do.
    const bool enterMoves = st.key == "\r" && (!last_.insert || last_.line > last_.u);
    const bool moves = !pm::ChangesText(event) || enterMoves;
    const bool full = now.u >= st.n;
    std::string why;
    if (pm::Same(want, now.lines, st.m, full, moves, &why)) {
      text_ = want;
    } else if (refused && pm::Same(text_, now.lines, st.m, full, moves)) {
      // Refused: the text stayed as it was. A refused character or Tab
      // leaves every line, its breaks included, and the cursor as they were.
      const bool typed = st.key.size() == 1 && (static_cast<uint8_t>(st.key[0]) >= 32 || st.key[0] == '\t');
      if (typed && (now.lines != last_.lines || now.line != last_.line || now.col != last_.col ||
                    now.row != last_.row || now.u != last_.u))
        Describe("a refused key left the lines or the cursor changed", st, now);
      return;
    } else {
      Describe("text differs from the model: " + why, st, now);
      return;
    }
    // A cursor move past the last line adds empty paragraphs.
    const std::size_t paras = pm::Paragraphs(now.lines).size();
    while (text_.size() < paras) text_.push_back("");
    if (cursor.known && !refused) {
      const pm::Place at = pm::Locate(now.lines, st.line, st.col);
      if (at.beyond || at.para != cursor.para || at.at + at.pad != cursor.index)
        Describe("cursor not at the model's place (paragraph " + std::to_string(cursor.para + 1) + ", index " +
                     std::to_string(cursor.index) + ")",
                 st, now);
    }
  }

  static std::string Shown(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& s : lines) {
      out += "  [";
      for (char c : s) {
        if (c == editor::kMark) {
          out += '$';
        } else if (static_cast<uint8_t>(c) >= 32 && static_cast<uint8_t>(c) < 127) {
          out += c;
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02x", static_cast<uint8_t>(c));
          out += hex;
        }
      }
      out += "]\n";
    }
    return out;
  }

  void Describe(const std::string& what, const editor::EditState& st, const Snapshot& now) {
    std::string out = what;
    out.append("\nkey");
    for (char c : st.key) out.append(" ").append(std::to_string(static_cast<uint8_t>(c)));
    if (last_.pendingDelete) out.append(" (Del after Backspace)");
    out.append(", margin ").append(std::to_string(st.m)).append(last_.insert ? ", insert" : ", overtype");
    out.append("\nbefore, cursor ").append(std::to_string(last_.line)).append(",").append(std::to_string(last_.col));
    out.append(":\n").append(Shown(last_.lines));
    out.append("after, cursor ").append(std::to_string(now.line)).append(",").append(std::to_string(now.col));
    out.append(":\n").append(Shown(now.lines));
    failure_ = std::move(out);
  }

  paragraph_model::Text text_;
  Snapshot last_;
  bool started_ = false;
  std::string failure_;
};

}  // namespace editor_oracle
