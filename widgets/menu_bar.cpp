#include "widgets/menu_bar.h"

#include <algorithm>
#include <vector>

#include "platform/keycodes.h"
#include "platform/pc.h"
#include "services/mouse.h"
#include "services/screen_areas.h"
#include "services/sound.h"
#include "widgets/widget_input.h"

namespace {

// ---- The bar and what is kept from one call to the next ---------------------

constexpr int kMaxChoices = 100;
constexpr uint8_t kFullBlock = 219;

struct ChoiceLayout {
  int line = 0;     // layout line, 1-based
  int column = 0;   // screen column of the blank before the text
  int length = 0;   // L, the text's length
  int hotPos = 0;   // position of the hot letter within the text, 0 = none
  uint8_t hotScan = 0;  // scan code of the hot letter's key, 0 = none
};

// Kept from one call to the next (the keep modes -2 and -3 continue a bar).
struct MenuState {
  bool initialised = false;
  ScreenContext priv;  // private copy of the caller's record
  std::vector<ChoiceLayout> choices = std::vector<ChoiceLayout>(1);  // 1..count
  int count = 0;
  int lines = 0;
  // Hit rectangles of the choices on the shown line, and their choice numbers.
  Array<HitRect> hits = Array<HitRect>(kMaxChoices + 1);
  std::vector<int> hitChoice = std::vector<int>(kMaxChoices + 1);
  int shownCount = 0;
  int16_t helpBlock = 0;  // saved description row, 0 = none
  int16_t barBlock = 0;   // saved bar row, 0 = none
  int lineShown = 0;
  int16_t lastReturned = 0;
  std::string blank;  // W blanks
  bool graphic = false;
};

platform::PcState<MenuState> g_menu;

enum class Outcome { GoOn, End };

// One call of the menu bar.
class Menu {
 public:
  Menu(ScreenContext& ctx, Array<std::string>& items, const Array<int16_t>& hotPos,
       const Array<std::string>& descriptions, const Array<std::string>& exitKeys, const Array<int16_t>& itemData)
      : ctx_(ctx), m_(g_menu.get()), p_(m_.priv), items_(items), hotPos_(hotPos), descriptions_(descriptions),
        exitKeys_(exitKeys), itemData_(itemData) {}

  void run();

 private:
  bool start();
  bool initialise();
  void layOut();
  void clampRightCol();
  int16_t saveRow(int row);
  void releaseBlocks(bool restore);
  void paint(int row, int left, int right, int16_t attr);
  void drawLine(int choice);
  void highlight(int choice);
  void show(int choice);
  int hotChoice(int scan) const;
  void errorSound() const;
  void releaseAsEnter();
  void waitForEvent();
  void loop();
  Outcome onLeftButton();
  Outcome onRightButton();
  Outcome onKey();
  Outcome onCharacter();
  Outcome onExtendedKey();
  Outcome onOtherKey();
  void end();

  ScreenContext& ctx_;
  MenuState& m_;
  ScreenContext& p_;  // the private copy kept in m_, used for all drawing
  Array<std::string>& items_;
  const Array<int16_t>& hotPos_;
  const Array<std::string>& descriptions_;
  const Array<std::string>& exitKeys_;
  const Array<int16_t>& itemData_;
  int highlighted_ = 0;
  int toHighlight_ = 0;
  bool mouseTaken_ = false;  // a choice taken by the left button, until the button comes up
  std::string key_;
};

// ---- Drawing, the sound, the saved rows -------------------------------------

void Menu::paint(int row, int left, int right, int16_t attr) {
  ScreenContext out = p_;
  out.TopRow = out.BottomRow = static_cast<int16_t>(row);
  out.LeftCol = static_cast<int16_t>(left);
  out.RightCol = static_cast<int16_t>(right);
  out.Option1 = attr;
  PaintWindow(out);
}

void Menu::errorSound() const {
  if (p_.ErrorSound != 0) PlaySound(kWarningSound);
}

void Menu::clampRightCol() {
  if (p_.RightCol < 1 || p_.RightCol > p_.ScreenCols) p_.RightCol = p_.ScreenCols;
}

int16_t Menu::saveRow(int row) {
  ScreenContext s = p_;
  s.TopRow = s.BottomRow = static_cast<int16_t>(row);
  s.SaveBlock = 0;
  s.SaveOffset = 0;
  s.Option1 = 0;
  const int handle = SaveArea(s);
  return static_cast<int16_t>(handle > 0 ? handle : 0);
}

void Menu::releaseBlocks(bool restore) {
  for (int16_t* block : {&m_.barBlock, &m_.helpBlock}) {
    if (*block == 0) continue;
    if (restore) {
      ScreenContext r = p_;
      r.SaveBlock = *block;
      r.SaveOffset = 0;
      r.Option1 = 0;
      r.Option2 = 0;
      if (RestoreArea(r) != 0) FreeArea(*block);
    } else {
      FreeArea(*block);
    }
    *block = 0;
  }
}

// ---- Setting up the bar and drawing its choices -----------------------------

void Menu::layOut() {
  const int w = p_.RightCol - p_.LeftCol + 1;
  m_.choices.assign(1, ChoiceLayout{});
  int c = 1, line = 1;
  const int last = std::min(items_.ubound(), kMaxChoices);
  for (int i = 1; i <= last; ++i) {
    int len = static_cast<int>(items_[i].size());
    if (len == 0) break;
    if (len + 2 > w) {
      len = std::max(w - 2, 0);
      items_[i].resize(static_cast<std::size_t>(len));
    }
    if (c + len + 1 > w) {
      ++line;
      c = 1;
    }
    ChoiceLayout ch;
    ch.line = line;
    ch.column = p_.LeftCol + c - 1;
    ch.length = len;
    const int hp = i <= hotPos_.ubound() ? hotPos_[i] : 0;
    if (hp >= 1 && hp <= len) {
      ch.hotPos = hp;
      ch.hotScan = platform::ScanCodeOfLetter(static_cast<uint8_t>(items_[i][static_cast<std::size_t>(hp - 1)]));
    }
    m_.choices.push_back(ch);
    c += len + 2;
  }
  m_.count = static_cast<int>(m_.choices.size()) - 1;
  m_.lines = line;
}

// Sets up a fresh bar. False when the bar row could not be saved.
bool Menu::initialise() {
  m_.initialised = true;
  clampRightCol();
  const int w = p_.RightCol - p_.LeftCol + 1;
  m_.blank.assign(static_cast<std::size_t>(std::max(w, 0)), ' ');
  p_.ShadowWidth = 0;
  p_.ShadowHeight = 0;
  MouseHide();
  if (!m_.graphic) {
    if (p_.HelpRow != 0) m_.helpBlock = saveRow(p_.HelpRow);
    m_.barBlock = saveRow(p_.TopRow);
    if (m_.barBlock == 0) {
      // Nothing is drawn: give back the description row as well.
      releaseBlocks(false);
      m_.initialised = false;
      return false;
    }
  }
  if (w < 1) {
    releaseBlocks(false);
    m_.initialised = false;
    return false;
  }
  layOut();
  m_.lineShown = m_.lines;
  return true;
}

void Menu::drawLine(int choice) {
  MouseHide();
  const int line = m_.choices[static_cast<std::size_t>(choice)].line;
  if (line != m_.lineShown) PrintAtAttr(m_.blank, p_.TopRow, p_.LeftCol, p_.MenuAttr);
  m_.shownCount = 0;
  for (int i = 1; i <= m_.count; ++i) {
    const ChoiceLayout& ch = m_.choices[static_cast<std::size_t>(i)];
    if (ch.line != line) continue;
    PrintAtAttr(" " + items_[i] + " ", p_.TopRow, ch.column, p_.MenuAttr);
    if (ch.hotPos != 0) paint(p_.TopRow, ch.column + ch.hotPos, ch.column + ch.hotPos, p_.HotAttr);
    ++m_.shownCount;
    m_.hits[m_.shownCount] = HitRect{p_.TopRow, p_.TopRow, static_cast<int16_t>(ch.column),
                                     static_cast<int16_t>(ch.column + ch.length + 1)};
    m_.hitChoice[static_cast<std::size_t>(m_.shownCount)] = i;
  }
  if (m_.shownCount < kMaxChoices) m_.hits[m_.shownCount + 1] = HitRect{};
  m_.lineShown = line;
}

void Menu::highlight(int choice) {
  MouseHide();
  const ChoiceLayout& ch = m_.choices[static_cast<std::size_t>(choice)];
  const int cells = ch.length + 2;
  if (!m_.graphic) {
    paint(p_.TopRow, ch.column, ch.column + cells - 1, p_.MenuBarAttr);
  } else {
    PrintAtAttr(std::string(static_cast<std::size_t>(cells), static_cast<char>(kFullBlock)), p_.TopRow, ch.column,
                p_.MenuBarAttr | 0x80);
  }
  if (p_.HelpRow != 0 && choice <= descriptions_.ubound()) {
    std::string text = " " + descriptions_[choice];
    text.resize(m_.blank.size(), ' ');
    PrintAtAttr(text, p_.HelpRow, p_.LeftCol, p_.HelpAttr);
  }
}

void Menu::show(int choice) {
  if (choice < 1 || choice > m_.count) return;
  drawLine(choice);
  highlight(choice);
}

int Menu::hotChoice(int scan) const {
  if (scan == 0) return 0;
  for (int i = 1; i <= m_.count; ++i)
    if (m_.choices[static_cast<std::size_t>(i)].hotScan == scan) return i;
  return 0;
}

// The button coming up over a choice taken by the mouse chooses it, as Enter.
void Menu::releaseAsEnter() {
  p_.ScanOrCol = platform::scan::Enter;
  p_.CharOrRow = platform::ch::Enter;
  p_.LeftButton = p_.RightButton = 0;
}

// ---- Starting and waiting ---------------------------------------------------

// Picks up the bar kept by an earlier call or sets up a fresh one, and the
// choice highlighted first. False when the bar could not be set up.
bool Menu::start() {
  if (ctx_.WidgetMode >= -1 || !m_.initialised) {
    // A bar kept by an earlier call is given up, not leaked.
    releaseBlocks(false);
    if (!initialise()) return false;
    highlighted_ = ctx_.StartChoice >= 1 && ctx_.StartChoice <= m_.count ? ctx_.StartChoice : 1;
  } else {
    clampRightCol();
    p_.ShadowWidth = 0;
    p_.ShadowHeight = 0;
    highlighted_ = ctx_.Choice != m_.lastReturned ? ctx_.Choice : 1;
    if (highlighted_ < 1 || highlighted_ > m_.count) highlighted_ = 1;
  }
  if (m_.count == 0) highlighted_ = 0;
  return true;
}

// Waits for a key or a pressed button, or for the button that took a
// choice to come up.
void Menu::waitForEvent() {
  const int16_t data = highlighted_ >= 1 && highlighted_ <= itemData_.ubound() ? itemData_[highlighted_] : 0;
  for (;;) {
    // Looked at before the next poll, so that a key typed during the
    // press stays in the buffer for the caller.
    if (mouseTaken_ && (MouseButtonsDown() & 1) == 0) {
      // The button came up over a choice: that chooses it.
      mouseTaken_ = false;
      releaseAsEnter();
      return;
    }
    if (PollWidgetInput(p_, key_, data)) return;
  }
}

// ---- The buttons and the keys -----------------------------------------------

Outcome Menu::onLeftButton() {
  p_.Option1 = 1;
  p_.LastIndex = static_cast<int16_t>(m_.shownCount);
  ctx_.Option1 = p_.Option1;
  ctx_.LastIndex = p_.LastIndex;
  const int hit = MouseHit(m_.hits, p_);
  if (hit > 0) {
    toHighlight_ = m_.hitChoice[static_cast<std::size_t>(hit)];
    mouseTaken_ = true;
    return Outcome::GoOn;
  }
  if (p_.ExitOnOutside != 0) return Outcome::End;
  errorSound();
  MouseWaitRelease();
  if (!mouseTaken_) return Outcome::GoOn;
  // The choice marked earlier in this press is chosen as the button comes up.
  releaseAsEnter();
  return Outcome::End;
}

Outcome Menu::onRightButton() {
  p_.CharOrRow = p_.RightClickChar;
  p_.ScanOrCol = p_.RightClickScan;
  return Outcome::End;
}

Outcome Menu::onCharacter() {
  if (p_.CharOrRow >= 'a' && p_.CharOrRow <= 'z') p_.CharOrRow = static_cast<int16_t>(p_.CharOrRow - 32);
  if (p_.CharOrRow == platform::ch::Esc) {
    p_.ScanOrCol = platform::scan::Esc;
    return Outcome::End;
  }
  if (p_.ScanOrCol == platform::scan::Enter) return Outcome::End;
  return onOtherKey();
}

Outcome Menu::onExtendedKey() {
  if (m_.count > 0 && p_.ScanOrCol == platform::scan::Left) {
    toHighlight_ = highlighted_ <= 1 ? m_.count : highlighted_ - 1;
    return Outcome::GoOn;
  }
  if (m_.count > 0 && p_.ScanOrCol == platform::scan::Right) {
    toHighlight_ = highlighted_ >= m_.count ? 1 : highlighted_ + 1;
    return Outcome::GoOn;
  }
  return onOtherKey();
}

// A hot letter's key, an exit key, or a key the bar refuses.
Outcome Menu::onOtherKey() {
  if (const int hot = hotChoice(p_.ScanOrCol); hot != 0) {
    toHighlight_ = hot;
    return Outcome::GoOn;
  }
  if (IsExitKey(exitKeys_, key_)) return Outcome::End;
  errorSound();
  return Outcome::GoOn;
}

Outcome Menu::onKey() { return p_.CharOrRow != 0 ? onCharacter() : onExtendedKey(); }

// ---- The loop and the end ---------------------------------------------------

void Menu::loop() {
  toHighlight_ = highlighted_;
  for (;;) {
    if (toHighlight_ != highlighted_) {
      show(toHighlight_);
      highlighted_ = toHighlight_;
    }
    MouseShow();
    waitForEvent();
    MouseHide();
    Outcome outcome = Outcome::GoOn;
    if (p_.LeftButton != 0)
      outcome = onLeftButton();
    else if (p_.RightButton != 0)
      outcome = onRightButton();
    else
      outcome = onKey();
    if (outcome == Outcome::End) return;
  }
}

void Menu::end() {
  const int mode = ctx_.WidgetMode;
  if (mode != -2 && mode != -3) {
    releaseBlocks(mode == 0 || mode == -4);
    m_.initialised = false;
  }
  m_.lastReturned = ctx_.Choice;
}

void Menu::run() {
  const int mode = ctx_.WidgetMode;
  if (mode == -4 || mode == -5) return end();
  m_.graphic = GraphicVideoMode();
  p_ = ctx_;
  if (!start()) return;
  show(highlighted_);
  if (mode != -1 && mode != -3) loop();
  MouseHide();
  p_.Choice = static_cast<int16_t>(highlighted_);
  CopyWidgetResult(p_, ctx_);
  ctx_.ShiftState = p_.ShiftState;
  end();
}

}  // namespace

void MenuBar(ScreenContext& ctx, Array<std::string>& items, Array<int16_t>& hotPos, Array<std::string>& descriptions,
             Array<std::string>& exitKeys, Array<int16_t>& itemData) {
  Menu menu(ctx, items, hotPos, descriptions, exitKeys, itemData);
  menu.run();
}
