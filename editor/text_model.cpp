#include "editor/text_model.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "services/sound.h"
#include "widgets/key_reader.h"
#include "widgets/widget_input.h"

namespace editor {

namespace {
constexpr std::string_view kWordDelimiters = "(){}[];:?.,<> +=-*&^%!";
constexpr int kErrorEffect = 11;
}  // namespace

bool EndsWithMark(const std::string& s) { return !s.empty() && s.back() == kMark; }
bool BeginsWithMark(const std::string& s) { return !s.empty() && s.front() == kMark; }
int TextLength(const std::string& s) { return static_cast<int>(s.size()) - (EndsWithMark(s) ? 1 : 0); }

char CharAt(const std::string& s, int p) {
  return p >= 1 && p <= static_cast<int>(s.size()) ? s[static_cast<std::size_t>(p - 1)] : '\0';
}

bool IsBreakChar(char c) { return c == ' ' || c == '-'; }
bool IsKeepEndChar(char c) { return c == ':' || c == '_' || c == kMark; }

bool IsWordDelimiter(char c) { return kWordDelimiters.find(c) != std::string_view::npos; }

namespace {

// Whole strings change places (one move each); no text is copied.
void RotateDown(std::vector<std::string>& v, int from, int to) {
  std::string last = std::move(v[static_cast<std::size_t>(to)]);
  std::move_backward(v.begin() + from, v.begin() + to, v.begin() + to + 1);
  v[static_cast<std::size_t>(from)] = std::move(last);
}

void RotateUp(std::vector<std::string>& v, int from, int to) {
  std::string first = std::move(v[static_cast<std::size_t>(from)]);
  std::move(v.begin() + from + 1, v.begin() + to + 1, v.begin() + from);
  v[static_cast<std::size_t>(to)] = std::move(first);
}

void RecordMove(EditState& st, LineRecord::Step::Kind kind, int from, int to) {
  if (!st.record.on) return;
  st.record.steps.push_back({kind, from, to, {}});
  ++st.record.stretch;
}

}  // namespace

void MoveLinesDown(EditState& st, int from, int to) {
  if (from >= to) return;
  RotateDown(st.lines.raw(), from, to);
  RecordMove(st, LineRecord::Step::MovedDown, from, to);
}

void MoveLinesUp(EditState& st, int from, int to) {
  if (from >= to) return;
  RotateUp(st.lines.raw(), from, to);
  RecordMove(st, LineRecord::Step::MovedUp, from, to);
}

void BeginRecord(LineRecord& record, const Array<std::string>& lines) {
  record.steps.clear();
  record.keptIn.resize(lines.raw().size(), 0);
  ++record.stretch;
  record.on = true;
}

// Between two moves every line keeps its place, so one copy of a line from
// before its first change there is all an undo needs.
void KeepLine(LineRecord& record, Array<std::string>& lines, int i) {
  unsigned& kept = record.keptIn[static_cast<std::size_t>(i)];
  if (kept == record.stretch) return;
  kept = record.stretch;
  record.steps.push_back({LineRecord::Step::Kept, i, i, lines[i]});
}

void EndRecord(LineRecord& record) {
  record.on = false;
  record.steps.clear();
}

void UndoLines(LineRecord& record, Array<std::string>& lines) {
  record.on = false;

  auto& v = lines.raw();
  for (auto step = record.steps.rbegin(); step != record.steps.rend(); ++step) {
    switch (step->kind) {
      case LineRecord::Step::Kept:
        v[static_cast<std::size_t>(step->from)] = std::move(step->before);
        break;
      case LineRecord::Step::MovedDown:
        RotateUp(v, step->from, step->to);
        break;
      case LineRecord::Step::MovedUp:
        RotateDown(v, step->from, step->to);
        break;
    }
  }
  EndRecord(record);
}

namespace {

// What a paste brings: characters, Enter and Tab.
bool IsTypedChar(uint8_t code) { return code >= 32 || code == platform::ch::Enter || code == platform::ch::Tab; }

bool IsExitKeyPress(const EditState& st, const platform::Key& key) {
  return st.exitKeys != nullptr && IsExitKey(*st.exitKeys, KeyString(key.scan, key.ch));
}

// Drops the typed keys that are waiting now, the rest of a paste included,
// up to the first other key (ESC, a function or cursor key) or exit key; a
// mouse press ends the run too. Returns whether any were dropped.
bool DropWaitingTypedKeys(const EditState& st) {
  platform::Pc& pc = platform::pc();
  bool dropped = false;
  for (;;) {
    if (pc.keyboard.empty()) pc.refreshInput();
    platform::Key next;
    if (pc.mouse.buttons != 0 || !pc.keyboard.peek(next) || !IsTypedChar(next.ch) || IsExitKeyPress(st, next))
      return dropped;
    pc.keyboard.take();
    dropped = true;
  }
}

}  // namespace

void ErrorSignal(EditState& st) {
  ++st.refusals;
  // A refused typed key with more typed keys waiting is a flood: it ends
  // here, with one sound instead of one for every key.
  const bool typedKey = st.key.size() == 1 && IsTypedChar(static_cast<uint8_t>(st.key[0]));
  if (typedKey && DropWaitingTypedKeys(st)) {
    ++st.floodsEnded;
  } else if (!platform::pc().keyboard.empty()) {
    return;  // more keys wait: the refusal takes no time, and the next key acts at once
  }
  PlaySound(kErrorEffect);
}

void CursorUp(EditState& st) {
  if (st.line <= 1) {
    ErrorSignal(st);
    return;
  }
  --st.line;
  if (--st.row < st.firstRow) {
    st.row = st.firstRow;
    st.redraw = true;
  }
}

void CursorDown(EditState& st) {
  if (st.line >= st.n) {
    ErrorSignal(st);
    return;
  }
  ++st.line;
  st.u = std::max(st.u, st.line);
  if (++st.row > st.lastRow) {
    st.row = st.lastRow;
    st.redraw = true;
  }
}

bool CursorLeftOfView(const EditState& st) { return st.screenColumn() < st.firstCol; }
bool CursorRightOfView(const EditState& st) { return st.screenColumn() > st.lastCol; }

void CursorRight(EditState& st) {
  ++st.col;
  if (CursorRightOfView(st)) st.redraw = true;
}

void RemoveLine(EditState& st, int k) {
  const int target = st.line + k;
  const int last = std::min(st.n, st.u);
  // Beyond the lines in use there is nothing to remove (and line `last`,
  // which would be blanked, still holds text).
  if (st.u >= st.line && target >= 1 && target <= last) {
    MoveLinesUp(st, target, last);
    st.text(last) = std::string(1, kMark);
    st.u = std::max(st.u - 1, 0);
    if (st.u < st.line && st.line > 1) CursorUp(st);
    st.redraw = true;
    st.reflow = true;
  }
  if (st.u == 0) {
    st.u = 1;
    st.col = 1;
    st.row = st.firstRow;
  }
}

void OpenLine(EditState& st, int k) {
  const int at = st.line + k - 1;
  const int free = st.u + 1;
  if (free > st.n) return;  // callers check that a line is free
  if (at <= free) {
    MoveLinesDown(st, at, free);
    st.text(at) = std::string(1, kMark);
  }
  ++st.u;
  st.redraw = true;
}

void PadToCursor(EditState& st) {
  std::string& s = st.current();
  const int len = static_cast<int>(s.size());
  if (len > st.col) return;
  if (EndsWithMark(s))
    s.insert(s.size() - 1, static_cast<std::size_t>(st.col - len), ' ');
  else
    s.append(static_cast<std::size_t>(st.col - len), ' ');
}

void GoLineEnd(EditState& st) {
  std::string& s = st.current();
  const int len = static_cast<int>(s.size());
  // An empty line stays empty: the cursor is at its end already.
  if (len <= 1) {
    st.col = 1;
    if (s.empty()) s = std::string(1, kMark);
    return;
  }
  const int before = st.col;
  const int inner = st.width - 2;
  if (st.ctx.EditWidth > 0)
    st.col = std::min(len, inner);
  else
    st.col = EndsWithMark(s) ? len : len + 1;
  if (before >= inner) {
    if (len > st.width + before) {
      st.col = st.width + before - 2;
    } else {
      st.col = len;
      if (st.m != 0 && st.m < st.col) st.col = st.m;
    }
  }
  st.redraw = true;
}

}  // namespace editor
