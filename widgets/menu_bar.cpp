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

void Paint(MenuState& m, int row, int left, int right, int16_t attr) {
  ScreenContext out = m.priv;
  out.TopRow = out.BottomRow = static_cast<int16_t>(row);
  out.LeftCol = static_cast<int16_t>(left);
  out.RightCol = static_cast<int16_t>(right);
  out.Option1 = attr;
  PaintWindow(out);
}

void ErrorSound(const MenuState& m) {
  if (m.priv.ErrorSound != 0) PlaySound(kWarningSound);
}

void ClampRightCol(ScreenContext& p) {
  if (p.RightCol < 1 || p.RightCol > p.ScreenCols) p.RightCol = p.ScreenCols;
}

int16_t SaveRow(MenuState& m, int row) {
  ScreenContext s = m.priv;
  s.TopRow = s.BottomRow = static_cast<int16_t>(row);
  s.SaveBlock = 0;
  s.SaveOffset = 0;
  s.Option1 = 0;
  const int handle = SaveArea(s);
  return static_cast<int16_t>(handle > 0 ? handle : 0);
}

void ReleaseBlocks(MenuState& m, bool restore) {
  for (int16_t* block : {&m.barBlock, &m.helpBlock}) {
    if (*block == 0) continue;
    if (restore) {
      ScreenContext r = m.priv;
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

void LayOut(MenuState& m, Array<std::string>& items, const Array<int16_t>& hotPos) {
  const int w = m.priv.RightCol - m.priv.LeftCol + 1;
  m.choices.assign(1, ChoiceLayout{});
  int c = 1, line = 1;
  const int last = std::min(items.ubound(), kMaxChoices);
  for (int i = 1; i <= last; ++i) {
    int len = static_cast<int>(items[i].size());
    if (len == 0) break;
    if (len + 2 > w) {
      len = std::max(w - 2, 0);
      items[i].resize(static_cast<std::size_t>(len));
    }
    if (c + len + 1 > w) {
      ++line;
      c = 1;
    }
    ChoiceLayout ch;
    ch.line = line;
    ch.column = m.priv.LeftCol + c - 1;
    ch.length = len;
    const int hp = i <= hotPos.ubound() ? hotPos[i] : 0;
    if (hp >= 1 && hp <= len) {
      ch.hotPos = hp;
      ch.hotScan = platform::ScanCodeOfLetter(static_cast<uint8_t>(items[i][static_cast<std::size_t>(hp - 1)]));
    }
    m.choices.push_back(ch);
    c += len + 2;
  }
  m.count = static_cast<int>(m.choices.size()) - 1;
  m.lines = line;
}

// Sets up a fresh bar. False when the bar row could not be saved.
bool Initialise(MenuState& m, Array<std::string>& items, const Array<int16_t>& hotPos) {
  m.initialised = true;
  ClampRightCol(m.priv);
  const int w = m.priv.RightCol - m.priv.LeftCol + 1;
  m.blank.assign(static_cast<std::size_t>(std::max(w, 0)), ' ');
  m.priv.ShadowWidth = 0;
  m.priv.ShadowHeight = 0;
  MouseHide();
  if (!m.graphic) {
    if (m.priv.HelpRow != 0) m.helpBlock = SaveRow(m, m.priv.HelpRow);
    m.barBlock = SaveRow(m, m.priv.TopRow);
    if (m.barBlock == 0) {
      // Nothing is drawn: give back the description row as well.
      ReleaseBlocks(m, false);
      m.initialised = false;
      return false;
    }
  }
  if (w < 1) {
    ReleaseBlocks(m, false);
    m.initialised = false;
    return false;
  }
  LayOut(m, items, hotPos);
  m.lineShown = m.lines;
  return true;
}

void DrawLine(MenuState& m, const Array<std::string>& items, int choice) {
  MouseHide();
  const int line = m.choices[static_cast<std::size_t>(choice)].line;
  if (line != m.lineShown) PrintAtAttr(m.blank, m.priv.TopRow, m.priv.LeftCol, m.priv.MenuAttr);
  m.shownCount = 0;
  for (int i = 1; i <= m.count; ++i) {
    const ChoiceLayout& ch = m.choices[static_cast<std::size_t>(i)];
    if (ch.line != line) continue;
    PrintAtAttr(" " + items[i] + " ", m.priv.TopRow, ch.column, m.priv.MenuAttr);
    if (ch.hotPos != 0) Paint(m, m.priv.TopRow, ch.column + ch.hotPos, ch.column + ch.hotPos, m.priv.HotAttr);
    ++m.shownCount;
    m.hits[m.shownCount] = HitRect{m.priv.TopRow, m.priv.TopRow, static_cast<int16_t>(ch.column),
                                   static_cast<int16_t>(ch.column + ch.length + 1)};
    m.hitChoice[static_cast<std::size_t>(m.shownCount)] = i;
  }
  if (m.shownCount < kMaxChoices) m.hits[m.shownCount + 1] = HitRect{};
  m.lineShown = line;
}

void Highlight(MenuState& m, const Array<std::string>& descriptions, int choice) {
  MouseHide();
  const ChoiceLayout& ch = m.choices[static_cast<std::size_t>(choice)];
  const int cells = ch.length + 2;
  if (!m.graphic) {
    Paint(m, m.priv.TopRow, ch.column, ch.column + cells - 1, m.priv.MenuBarAttr);
  } else {
    PrintAtAttr(std::string(static_cast<std::size_t>(cells), static_cast<char>(kFullBlock)), m.priv.TopRow, ch.column,
                m.priv.MenuBarAttr | 0x80);
  }
  if (m.priv.HelpRow != 0 && choice <= descriptions.ubound()) {
    std::string text = " " + descriptions[choice];
    text.resize(m.blank.size(), ' ');
    PrintAtAttr(text, m.priv.HelpRow, m.priv.LeftCol, m.priv.HelpAttr);
  }
}

void Show(MenuState& m, const Array<std::string>& items, const Array<std::string>& descriptions, int choice) {
  if (choice < 1 || choice > m.count) return;
  DrawLine(m, items, choice);
  Highlight(m, descriptions, choice);
}

int HotChoice(const MenuState& m, int scan) {
  if (scan == 0) return 0;
  for (int i = 1; i <= m.count; ++i)
    if (m.choices[static_cast<std::size_t>(i)].hotScan == scan) return i;
  return 0;
}

// The button coming up over a choice taken by the mouse chooses it, as Enter.
void ReleaseAsEnter(ScreenContext& p) {
  p.ScanOrCol = platform::scan::Enter;
  p.CharOrRow = platform::ch::Enter;
  p.LeftButton = p.RightButton = 0;
}

// The input loop. Returns the highlighted choice when the menu ends; sets
// rightButton when it was left with the right button.
int RunLoop(MenuState& m, const Array<std::string>& items, const Array<std::string>& descriptions,
            const Array<std::string>& exitKeys, const Array<int16_t>& itemData, int highlighted, bool& rightButton,
            ScreenContext& ctx) {
  ScreenContext& p = m.priv;
  int toHighlight = highlighted;
  bool mouseTaken = false;
  std::string key;
  for (;;) {
    if (toHighlight != highlighted) {
      Show(m, items, descriptions, toHighlight);
      highlighted = toHighlight;
    }
    MouseShow();
    const int16_t data = highlighted >= 1 && highlighted <= itemData.ubound() ? itemData[highlighted] : 0;
    for (;;) {
      // Looked at before the next poll, so that a key typed during the
      // press stays in the buffer for the caller.
      if (mouseTaken && (MouseButtonsDown() & 1) == 0) {
        // The button came up over a choice: that chooses it.
        mouseTaken = false;
        ReleaseAsEnter(p);
        break;
      }
      if (PollWidgetInput(p, key, data)) break;
    }
    MouseHide();

    if (p.LeftButton != 0) {
      p.Option1 = 1;
      p.LastIndex = static_cast<int16_t>(m.shownCount);
      ctx.Option1 = p.Option1;
      ctx.LastIndex = p.LastIndex;
      const int hit = MouseHit(m.hits, p);
      if (hit > 0) {
        toHighlight = m.hitChoice[static_cast<std::size_t>(hit)];
        mouseTaken = true;
      } else if (p.ExitOnOutside != 0) {
        return highlighted;
      } else {
        ErrorSound(m);
        MouseWaitRelease();
        if (mouseTaken) {
          // The choice marked earlier in this press is chosen as the button comes up.
          ReleaseAsEnter(p);
          return highlighted;
        }
      }
      continue;
    }
    if (p.RightButton != 0) {
      rightButton = true;
      return highlighted;
    }
    if (p.CharOrRow != 0) {
      if (p.CharOrRow >= 'a' && p.CharOrRow <= 'z') p.CharOrRow = static_cast<int16_t>(p.CharOrRow - 32);
      if (p.CharOrRow == platform::ch::Esc) {
        p.ScanOrCol = platform::scan::Esc;
        return highlighted;
      }
      if (p.ScanOrCol == platform::scan::Enter) return highlighted;
    } else if (m.count > 0 && p.ScanOrCol == platform::scan::Left) {
      toHighlight = highlighted <= 1 ? m.count : highlighted - 1;
      continue;
    } else if (m.count > 0 && p.ScanOrCol == platform::scan::Right) {
      toHighlight = highlighted >= m.count ? 1 : highlighted + 1;
      continue;
    }
    if (const int hot = HotChoice(m, p.ScanOrCol); hot != 0) {
      toHighlight = hot;
    } else if (IsExitKey(exitKeys, key)) {
      return highlighted;
    } else {
      ErrorSound(m);
    }
  }
}

void CopyResults(const ScreenContext& p, ScreenContext& ctx) {
  ctx.Choice = p.Choice;
  ctx.CharOrRow = p.CharOrRow;
  ctx.ScanOrCol = p.ScanOrCol;
  ctx.LeftButton = p.LeftButton;
  ctx.RightButton = p.RightButton;
  ctx.ShiftState = p.ShiftState;
}

void End(MenuState& m, ScreenContext& ctx) {
  const int mode = ctx.WidgetMode;
  if (mode != -2 && mode != -3) {
    ReleaseBlocks(m, mode == 0 || mode == -4);
    m.initialised = false;
  }
  m.lastReturned = ctx.Choice;
}

}  // namespace

void MenuBar(ScreenContext& ctx, Array<std::string>& items, Array<int16_t>& hotPos, Array<std::string>& descriptions,
             Array<std::string>& exitKeys, Array<int16_t>& itemData) {
  MenuState& m = g_menu.get();
  const int mode = ctx.WidgetMode;
  if (mode == -4 || mode == -5) {
    End(m, ctx);
    return;
  }
  m.graphic = GraphicVideoMode();
  m.priv = ctx;
  int highlighted = 0;
  if (mode >= -1 || !m.initialised) {
    // A bar kept by an earlier call is given up, not leaked.
    ReleaseBlocks(m, false);
    if (!Initialise(m, items, hotPos)) return;
    highlighted = ctx.StartChoice >= 1 && ctx.StartChoice <= m.count ? ctx.StartChoice : 1;
  } else {
    ClampRightCol(m.priv);
    m.priv.ShadowWidth = 0;
    m.priv.ShadowHeight = 0;
    highlighted = ctx.Choice != m.lastReturned ? ctx.Choice : 1;
    if (highlighted < 1 || highlighted > m.count) highlighted = 1;
  }
  if (m.count == 0) highlighted = 0;
  Show(m, items, descriptions, highlighted);

  bool rightButton = false;
  if (mode != -1 && mode != -3)
    highlighted = RunLoop(m, items, descriptions, exitKeys, itemData, highlighted, rightButton, ctx);
  if (rightButton) {
    m.priv.CharOrRow = m.priv.RightClickChar;
    m.priv.ScanOrCol = m.priv.RightClickScan;
  }
  MouseHide();
  m.priv.Choice = static_cast<int16_t>(highlighted);
  CopyResults(m.priv, ctx);
  End(m, ctx);
}
