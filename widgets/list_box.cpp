#include "widgets/list_box.h"

#include <algorithm>
#include <limits>

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/sound.h"
#include "services/strings.h"
#include "widgets/scroll_bar.h"
#include "widgets/widget_input.h"

namespace {

constexpr uint8_t kFullBlock = 219;
constexpr std::string_view kNoneEntry = " None";

// ---- The kept layout and one call of the list box ---------------------------

// The layout of the list laid out last, kept so that a call with an
// unchanged list on a window left on the screen goes on where it stopped.
struct ListLayout {
  bool laidOut = false;  // the values below describe a list on the screen
  int n = 0;
  int width = 0;
  int cols = 0;
  int rows = 0;
  int visible = 0;
  // Cells 1..visible, then the scroll bar (when there is one), then the
  // whole window: the rectangles MouseHit takes.
  Array<HitRect> cells;
  int top = 0;
  int last = 0;
  int highlighted = 0;
  int toHighlight = 0;
  int barType = 0;  // 0 none, 1 horizontal on the bottom frame line, 3 vertical on the right
};

platform::PcState<ListLayout> g_layout;

enum class Outcome { GoOn, End };

// One call of the list box.
class Box {
 public:
  Box(ScreenContext& ctx, Array<std::string>& entries, Array<int16_t>& tags, const Array<std::string>& exitKeys,
      const Array<int16_t>& itemData, const ListBoxExtras& extras)
      : ctx_(ctx), p_(ctx), entries_(entries), tags_(tags), exitKeys_(exitKeys), itemData_(itemData),
        extras_(extras), s_(g_layout.get()), graphic_(GraphicVideoMode()) {}

  void run();

 private:
  int32_t count();
  bool windowFits() const;
  void layOut(int32_t checksum);
  void scrollTo(int& entry);
  void drawEntry(int i, bool highlighted);
  void drawBlank(int cell);
  void moveHighlight();
  void trackScrollBar(int& entry);
  Outcome loop();
  Outcome onLeftButton();
  Outcome onKey();
  void onExtendedKey();
  void onCharacter(const std::string& searched);
  bool typeAhead(char c);
  void shortenSearch();
  int firstMatch(const std::string& text, int from) const;
  void setAllTags(int mode);
  void drawPage();
  void tagCountChanged();
  void refuse();
  void errorSound() const;
  void invertTag(int i);
  bool tagged(int i) const { return tagMode_ && i >= 1 && i <= tags_.ubound() && tags_[i] != 0; }
  const std::string& entry(int i) const { return none_ && i == 1 ? noneText_ : entries_[i]; }

  ScreenContext& ctx_;
  ScreenContext p_;  // private copy, used for all drawing
  Array<std::string>& entries_;
  Array<int16_t>& tags_;
  const Array<std::string>& exitKeys_;
  const Array<int16_t>& itemData_;
  const ListBoxExtras& extras_;
  ListLayout& s_;
  const bool graphic_;
  bool tagMode_ = false;
  bool none_ = false;
  std::string noneText_{kNoneEntry};
  int n_ = 0;
  int longest_ = 0;
  std::string key_;
  bool redraw_ = false;
  bool clicked_ = false;  // a left click on an entry, until the button comes up
  int dragEntry_ = 0;     // the entry under the held button, 0 = none
  int taggedCount_ = 0;   // tag mode: entries whose tag is nonzero
  // Type-ahead: the text typed so far, when its last character came, and
  // the entry it matched (the first match of a longer text lies no earlier).
  std::string search_;
  int64_t lastTypedMs_ = 0;
  int searchMatch_ = 1;
};

// ---- Laying out and drawing the list ----------------------------------------

int32_t Box::count() {
  int32_t check = 0;
  const int limit = std::min(entries_.ubound(), static_cast<int>(std::numeric_limits<int16_t>::max()));
  for (int i = 1; i <= limit; ++i) {
    const std::string& e = entries_[i];
    if (e.empty()) break;
    // After a sort the texts lie scattered: fetch ahead of the check.
    if (i + 8 <= limit) __builtin_prefetch(entries_[i + 8].data());
    CrcString(n_ == 0 ? 0 : 1, check, e);
    longest_ = std::max(longest_, static_cast<int>(e.size()));
    ++n_;
  }
  return static_cast<int16_t>(check & 0xFFFF);  // compared sign-extended, as ListState holds it
}

bool Box::windowFits() const { return p_.RightCol - p_.LeftCol - 3 >= 1 && p_.BottomRow - p_.TopRow - 1 >= 1; }

void Box::layOut(int32_t checksum) {
  s_ = ListLayout{};
  s_.n = n_;
  const int usable = p_.RightCol - p_.LeftCol - 3;
  s_.width = longest_;
  s_.cols = usable / s_.width;
  if (s_.cols == 0) {
    s_.cols = 1;
    s_.width = usable;
  } else {
    s_.width += (usable % s_.width) / s_.cols;
  }
  s_.rows = p_.BottomRow - p_.TopRow - 1;
  s_.visible = static_cast<int>(std::min<int64_t>(static_cast<int64_t>(s_.rows) * s_.cols, n_));
  if (p_.BoxStyle != 0) DrawBox(p_);
  ctx_.ListState = checksum;
  p_.ListState = checksum;
  s_.toHighlight = p_.Choice;
  s_.highlighted = 0;

  s_.cells = Array<HitRect>(s_.visible + 2);
  for (int k = 1; k <= s_.visible; ++k) {
    const int column = (k + s_.rows - 1) / s_.rows;
    const int rest = k % s_.rows;
    const int row = rest == 0 ? p_.BottomRow - 1 : p_.TopRow + rest;
    const int first = p_.LeftCol + 2 + (column - 1) * s_.width;
    s_.cells[k] = HitRect{static_cast<int16_t>(row), static_cast<int16_t>(row), static_cast<int16_t>(first),
                          static_cast<int16_t>(first + s_.width - 1)};
  }
  int next = s_.visible + 1;
  if (s_.visible < n_) {
    if (s_.cols > 1) {
      s_.barType = 1;
      s_.cells[next] = HitRect{p_.BottomRow, p_.BottomRow, static_cast<int16_t>(p_.LeftCol + 1),
                               static_cast<int16_t>(p_.RightCol - 1)};
    } else {
      s_.barType = 3;
      s_.cells[next] = HitRect{static_cast<int16_t>(p_.TopRow + 1), static_cast<int16_t>(p_.BottomRow - 1),
                               p_.RightCol, p_.RightCol};
    }
    ++next;
    trackScrollBar(s_.toHighlight);
  }
  s_.cells[next] = HitRect{p_.TopRow, p_.BottomRow, p_.LeftCol, static_cast<int16_t>(p_.RightCol - 1)};
  s_.laidOut = true;
}

// Draws the scroll bar for `entry`, which it may move while it follows the mouse.
void Box::trackScrollBar(int& entry) {
  int16_t type = static_cast<int16_t>(s_.barType), total = static_cast<int16_t>(n_),
          pos = static_cast<int16_t>(entry);
  ScrollBar(p_, type, total, pos);
  entry = pos;
}

void Box::drawEntry(int i, bool highlighted) {
  const int cell = i - s_.top + 1;
  if (cell < 1 || cell > s_.visible) return;
  MouseHide();
  const HitRect& r = s_.cells[cell];
  std::string text = entry(i);
  text.resize(static_cast<std::size_t>(s_.width), ' ');
  int attr = tagged(i) ? p_.MarkAttr : p_.TextAttr;
  if (highlighted) {
    attr = p_.BarAttr;
    if (tagged(i)) attr = graphic_ ? (attr ^ 0x10) : (attr | 0x80);
  }
  PrintAtAttr(text, r.TopRow, r.LeftCol, attr);
  if (highlighted && graphic_)
    PrintAtAttr(std::string(static_cast<std::size_t>(s_.width), static_cast<char>(kFullBlock)), r.TopRow, r.LeftCol,
                attr | 0x80);
}

void Box::drawBlank(int cell) {
  MouseHide();
  PrintAtAttr(std::string(static_cast<std::size_t>(s_.width), ' '), s_.cells[cell].TopRow, s_.cells[cell].LeftCol,
              p_.TextAttr);
}

// Brings `entry` onto the shown page and draws the page. Up and Down move
// by one entry, every other move by a whole column.
void Box::scrollTo(int& entry) {
  entry = std::clamp(entry, 1, n_);
  while (s_.top > entry) s_.top -= p_.ScanOrCol == platform::scan::Up ? 1 : s_.rows;
  s_.top = std::max(s_.top, 1);
  s_.last = s_.top + s_.visible - 1;
  while (s_.last < entry) {
    const int step = p_.ScanOrCol == platform::scan::Down ? 1 : s_.rows;
    s_.top += step;
    s_.last += step;
  }
  s_.last = std::min(s_.last, n_);
  for (int i = s_.top; i <= s_.last; ++i) drawEntry(i, false);
  for (int cell = s_.last - s_.top + 2; cell <= s_.visible; ++cell) drawBlank(cell);
}

// ---- The highlight and the tags ---------------------------------------------

void Box::moveHighlight() {
  if (s_.toHighlight < s_.top || s_.toHighlight > s_.last) {
    scrollTo(s_.toHighlight);
    drawEntry(s_.toHighlight, true);
  } else if (s_.toHighlight != s_.highlighted || redraw_) {
    if (s_.highlighted >= s_.top && s_.highlighted <= s_.last) drawEntry(s_.highlighted, false);
    drawEntry(s_.toHighlight, true);
  }
  s_.highlighted = s_.toHighlight;
  redraw_ = false;
}

void Box::errorSound() const {
  if (p_.ErrorSound == 0) PlaySound(kWarningSound);
}

void Box::invertTag(int i) {
  if (!tagMode_ || i < 1 || i > tags_.ubound()) return;
  taggedCount_ += tags_[i] != 0 ? -1 : 1;
  tags_[i] = static_cast<int16_t>(~tags_[i]);
  redraw_ = true;
  tagCountChanged();
}

void Box::tagCountChanged() {
  if (extras_.shown) extras_.shown(tagMode_ ? taggedCount_ : 0, none_ ? 0 : n_);
}

// A key the list box does not answer: the caller's, or the error sound.
void Box::refuse() {
  if (extras_.otherKey && extras_.otherKey(key_, s_.highlighted)) return;
  errorSound();
}

// Redraws the shown page, the highlight included.
void Box::drawPage() {
  for (int i = s_.top; i <= s_.last; ++i) drawEntry(i, i == s_.highlighted);
}

// mode 1 tags every entry, 0 untags every entry, -1 inverts every tag.
void Box::setAllTags(int mode) {
  const int last = std::min(n_, tags_.ubound());
  int count = 0;
  for (int i = 1; i <= last; ++i) {
    int16_t& tag = tags_[i];
    tag = mode == 1 ? int16_t{-1} : mode == 0 ? int16_t{0} : static_cast<int16_t>(~tag);
    count += tag != 0;
  }
  taggedCount_ = count;
  drawPage();
  tagCountChanged();
}

namespace {

// ---- Finding an entry by typing ---------------------------------------------

// The hard blank (255) inside a family name is found by typing a blank.
unsigned char FoldCase(char c) {
  const auto b = static_cast<unsigned char>(c);
  if (b == 255) return ' ';
  return b >= 'a' && b <= 'z' ? static_cast<unsigned char>(b - ('a' - 'A')) : b;
}

bool StartsWithFolded(const std::string& entry, const std::string& text) {
  if (entry.size() < text.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k)
    if (FoldCase(entry[k]) != FoldCase(text[k])) return false;
  return true;
}

}  // namespace

// The first entry from `from` on that starts with `text`; 0 for none.
int Box::firstMatch(const std::string& text, int from) const {
  for (int i = std::max(from, 1); i <= n_; ++i)
    if (StartsWithFolded(entry(i), text)) return i;
  return 0;
}

// Adds c to the search text when some entry starts with the longer text,
// and moves the highlight there; false (the text unchanged) when none does.
bool Box::typeAhead(char c) {
  const int64_t now = platform::pc().monotonicMs();
  if (now - lastTypedMs_ >= kTypeAheadResetMs) search_.clear();
  lastTypedMs_ = now;
  if (c == ' ' && search_.empty()) return true;  // a search text never begins with a blank
  const std::string longer = search_ + c;
  const int match = firstMatch(longer, search_.empty() ? 1 : searchMatch_);
  if (match == 0) return false;
  search_ = longer;
  searchMatch_ = match;
  s_.toHighlight = match;
  return true;
}

void Box::shortenSearch() {
  const int64_t now = platform::pc().monotonicMs();
  if (now - lastTypedMs_ >= kTypeAheadResetMs) search_.clear();
  lastTypedMs_ = now;
  if (search_.empty()) return refuse();
  search_.pop_back();
  if (search_.empty()) return;
  searchMatch_ = firstMatch(search_, 1);
  if (searchMatch_ != 0) s_.toHighlight = searchMatch_;
}

void Box::onCharacter(const std::string& searched) {
  const char c = static_cast<char>(p_.CharOrRow);
  if (tagMode_) {
    if (p_.ScanOrCol == platform::scan::Space) return invertTag(s_.highlighted);
    if (c == '+') return setAllTags(1);
    if (c == '-') return setAllTags(0);
    if (c == '*') return setAllTags(-1);
  }
  const auto code = static_cast<unsigned char>(c);
  const bool backspace = code == platform::ch::Backspace && p_.ScanOrCol == platform::scan::Backspace;
  if (!backspace && (code < ' ' || code == 127)) return refuse();
  search_ = searched;
  if (backspace) return shortenSearch();
  if (!typeAhead(c)) errorSound();
}

// ---- The mouse and the keys -------------------------------------------------

Outcome Box::onLeftButton() {
  p_.Option1 = 1;
  p_.LastIndex = static_cast<int16_t>(s_.visible + 2);
  const int hit = MouseHit(s_.cells, p_);
  if (hit >= 1 && hit <= s_.visible) {
    const int e = s_.top + hit - 1;
    if (e > s_.last) {
      dragEntry_ = 0;
      return Outcome::GoOn;
    }
    s_.toHighlight = e;
    clicked_ = true;
    if (e != dragEntry_) invertTag(e);
    dragEntry_ = e;
    return Outcome::GoOn;
  }
  dragEntry_ = 0;
  if (s_.barType != 0 && hit == s_.visible + 1) {
    trackScrollBar(s_.toHighlight);
    clicked_ = false;
    return Outcome::GoOn;
  }
  if (hit > 0) return Outcome::GoOn;  // the frame or a gap of the window
  return p_.ExitOnOutside != 0 ? Outcome::End : Outcome::GoOn;
}

void Box::onExtendedKey() {
  const int c = s_.highlighted;
  const bool wrap = p_.WrapAround != 0;
  int& next = s_.toHighlight;
  switch (p_.ScanOrCol) {
    case platform::scan::Up:
      if (c > 1)
        next = c - 1;
      else if (wrap)
        next = n_;
      else
        errorSound();
      break;
    case platform::scan::Down:
      if (c < n_)
        next = c + 1;
      else if (wrap)
        next = 1;
      else
        errorSound();
      break;
    case platform::scan::Left:
      next = (c == 1 && wrap) ? n_ : std::max(c - s_.rows, 1);
      break;
    case platform::scan::Right:
      next = (c == n_ && wrap) ? 1 : std::min(c + s_.rows, n_);
      break;
    case platform::scan::Home:
      next = 1;
      break;
    case platform::scan::End:
      next = n_;
      break;
    case platform::scan::PgUp:
      if (c != s_.top)
        next = s_.top;
      else if (c > 1)
        next = s_.top - s_.visible;  // scrolling clamps it to 1
      break;
    case platform::scan::PgDn:
      if (c != s_.last)
        next = s_.last;
      else if (c < n_)
        next = std::min(s_.last + s_.visible, n_);
      break;
    default:
      refuse();
  }
}

Outcome Box::onKey() {
  if (IsExitKey(exitKeys_, key_)) return Outcome::End;
  const bool extended = p_.CharOrRow == 0 || (p_.CharOrRow == platform::kGreyKey && p_.ScanOrCol != 0);
  // Any key but a typed character or Backspace ends the search text.
  const std::string searched = search_;
  search_.clear();
  if (extended)
    onExtendedKey();
  else
    onCharacter(searched);
  return Outcome::GoOn;
}

// ---- The loop ---------------------------------------------------------------

Outcome Box::loop() {
  for (;;) {
    moveHighlight();
    if (s_.barType != 0) {
      // While the left button is down the bar only draws; otherwise it may
      // follow the mouse and move the highlight (a held arrow repeats).
      int pos = p_.LeftButton != 0 ? -s_.highlighted : s_.highlighted;
      trackScrollBar(pos);
      if (pos > 0 && pos != s_.highlighted) {
        s_.toHighlight = pos;
        continue;
      }
    }
    MouseShow();
    const bool useData = itemData_.ubound() == entries_.ubound() && s_.highlighted <= itemData_.ubound();
    const int16_t data = useData ? itemData_[s_.highlighted] : 0;
    for (;;) {
      if (clicked_ && (MouseButtonsDown() & 1) == 0) {
        // The button came up after a click on an entry: that picks it. A
        // key typed meanwhile stays in the buffer.
        clicked_ = false;
        if (!tagMode_) {
          p_.ScanOrCol = p_.CharOrRow = 0;
          p_.LeftButton = p_.RightButton = 0;
          return Outcome::End;
        }
      }
      const bool event = PollWidgetInput(p_, key_, data);
      if (p_.LeftButton == 0) dragEntry_ = 0;
      if (event) break;
    }
    Outcome outcome = Outcome::GoOn;
    if (p_.LeftButton != 0) {
      outcome = onLeftButton();
    } else if (p_.RightButton != 0) {
      if (p_.RightClickScan != 0 || p_.RightClickChar != 0) {
        p_.ScanOrCol = p_.RightClickScan;
        p_.CharOrRow = p_.RightClickChar;
        outcome = Outcome::End;
      }
    } else {
      outcome = onKey();
    }
    if (outcome == Outcome::End) return outcome;
  }
}

void Box::run() {
  const int32_t checksum = count();
  if (n_ == 0) {
    none_ = true;
    n_ = 1;
    longest_ = p_.RightCol - p_.LeftCol;
  }
  tagMode_ = tags_.ubound() == entries_.ubound();
  if (tagMode_)
    for (int i = 1; i <= std::min(n_, tags_.ubound()); ++i) taggedCount_ += tags_[i] != 0;
  lastTypedMs_ = platform::pc().monotonicMs() - kTypeAheadResetMs;
  if (!windowFits()) return;  // no room for a single cell: nothing to draw

  const bool wasShown = MouseShown() != 0;
  MouseHide();
  int16_t saved = 0;
  if (p_.WidgetMode == 0 && !graphic_) {
    ScreenContext save = p_;
    save.SaveBlock = 0;
    save.SaveOffset = 0;
    save.Option1 = 0;
    if (SaveArea(save) < 0) return;
    saved = save.SaveBlock;
    ctx_.Option2 = 0;
  }
  // A layout is kept only for the same list on a window still showing it.
  if (checksum != ctx_.ListState || !s_.laidOut || s_.n != n_) layOut(checksum);
  s_.toHighlight = std::clamp(s_.toHighlight, 1, n_);
  moveHighlight();
  tagCountChanged();
  MouseShow();

  loop();

  p_.Choice = static_cast<int16_t>(s_.highlighted);
  MouseHide();
  MouseSpendPress();  // a press that ended the list acts on nothing after it, even on a list left on the screen
  if (saved != 0 && p_.WidgetMode == 0) {
    ScreenContext restore = p_;
    restore.SaveBlock = saved;
    restore.SaveOffset = 0;
    restore.Option1 = 0;
    restore.Option2 = 0;
    if (RestoreArea(restore) != 0) FreeArea(saved);
    ctx_.ListState = 0;
    s_.laidOut = false;
  }
  if (wasShown) MouseShow();
  CopyWidgetResult(p_, ctx_);
  ctx_.Option1 = p_.Option1;
  ctx_.LastIndex = p_.LastIndex;
}

}  // namespace

void ListBox(ScreenContext& ctx, Array<std::string>& entries, Array<int16_t>& tags, Array<std::string>& exitKeys,
             Array<int16_t>& itemData) {
  ListBox(ctx, entries, tags, exitKeys, itemData, ListBoxExtras{});
}

void ListBox(ScreenContext& ctx, Array<std::string>& entries, Array<int16_t>& tags, Array<std::string>& exitKeys,
             Array<int16_t>& itemData, const ListBoxExtras& extras) {
  Box box(ctx, entries, tags, exitKeys, itemData, extras);
  box.run();
}
