#pragma once
// Checks a running TextEdit against the paragraph model after every pass
// (install it with editor::SetEditObserver): the text is what the model
// gives for the same key at the same place, and after a typed character the
// cursor stands on the character after it. A refused key may leave the text
// as it was; a pass that cut line N at the margin (text lost by design) is
// not compared. The first difference is kept, described, in failure().
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "editor/edit_state.h"
#include "tests/support/paragraph_model.h"

namespace editor_oracle {

class ModelChecker {
 public:
  void operator()(const editor::EditState& st) {
    Snapshot now = Take(st);
    if (started_ && failure_.empty() && now.cuts == last_.cuts) Compare(st, now);
    started_ = true;
    last_ = std::move(now);
  }

  const std::string& failure() const { return failure_; }
  // Lines 1..U after the last pass.
  const std::vector<std::string>& lines() const { return last_.lines; }

 private:
  struct Snapshot {
    std::vector<std::string> lines;  // 1..U
    int line = 1, col = 1, u = 1;
    bool insert = false, pendingDelete = false;
    int refusals = 0, cuts = 0;
  };

  static Snapshot Take(const editor::EditState& st) {
    Snapshot s;
    for (int i = 1; i <= st.u; ++i) s.lines.push_back(st.lines[i]);
    s.line = st.line, s.col = st.col, s.u = st.u;
    s.insert = st.insert, s.pendingDelete = st.pendingDelete;
    s.refusals = st.refusals, s.cuts = st.lineNCuts;
    return s;
  }

  void Compare(const editor::EditState& st, const Snapshot& now) {
    namespace pm = paragraph_model;
    const pm::Event event{last_.lines, last_.line, last_.col, st.key, last_.insert, last_.pendingDelete,
                          st.ctx.TabWidth, st.n};
    std::size_t index = 0;
    const pm::Text before = pm::FromLines(last_.lines);
    const pm::Text want = pm::Apply(before, event, &index);
    const bool refused = now.refusals != last_.refusals;
    const bool extra = now.u > last_.u && st.line >= st.u;
    std::string why;
    if (!pm::Same(want, now.lines, st.m, extra, &why)) {
      if (!refused || !pm::Same(before, now.lines, st.m, extra)) Describe("text differs from the model: " + why, st, now);
      return;
    }
    const bool typed = !last_.pendingDelete && !st.key.empty() && static_cast<uint8_t>(st.key[0]) > 31;
    if (typed && !refused && index != 0) {
      const pm::Place at = pm::Locate(last_.lines, last_.line, last_.col);
      if (!(pm::SpotInEditor(now.lines, st.line, st.col) == pm::SpotInModel(want, at.para, index)))
        Describe("cursor not on the character after the typed one", st, now);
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

  Snapshot last_;
  bool started_ = false;
  std::string failure_;
};

}  // namespace editor_oracle
