/*
 * Shows the program's menus as a bar on row 1 and, for the sub-menus, starts the flow of the item
 * chosen. They all go through ShowMenu, which returns the item's number, counted from 1, and
 * leaves the ending key in ctx. The menus that ESC leaves read that key before any flow runs,
 * because the flows work on the same ctx. The recipients and letters menus come back after each
 * flow; the main menu leaves acting on the choice to its caller.
 */
#include "app/screens/shell.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "app/screens/deletion.h"
#include "app/screens/keys_help.h"
#include "app/screens/letters.h"
#include "app/screens/merge_print.h"
#include "app/screens/recipients.h"
#include "platform/keycodes.h"
#include "widgets/key_reader.h"
#include "widgets/menu_bar.h"

namespace {

using MenuTable = std::initializer_list<std::pair<const char*, const char*>>;

// Selects the help text alone; ShowMenu returns alike for both. A menu that passes LeavesTheMenu
// has to test LeftWithEsc itself, or its help would promise what it does not do.
enum class EscInMenu { ChoosesTheHighlighted, LeavesTheMenu };

// The keys of a menu, as F1 shows them.
std::vector<KeyHelp> MenuKeys(EscInMenu esc) {
  const char* escape = esc == EscInMenu::ChoosesTheHighlighted ? "chooses the highlighted item, as Enter does"
                                                                 : "back to the main menu";
  return {{"Left, Right", "move the highlight"},
          {"first letter", "moves the highlight to its item"},
          {"Enter", "chooses the highlighted item"},
          {"click", "chooses the item clicked"},
          {"ESC, right click", escape},
          {"F1", "this help"}};
}

// One menu on row 1 across the whole width; the first letter of each caption
// is its hot letter and ESC its only exit key. The captions' trailing blanks
// make every menu fill the 80 columns. F1, which the menu bar otherwise
// refuses, shows the keys and then the menu again as it was.
int ShowMenu(ScreenContext& ctx, MenuTable table, EscInMenu esc) {
  Array<std::string> items;
  Array<std::string> descriptions;
  for (const auto& [caption, description] : table) {
    items.raw().emplace_back(caption);
    descriptions.raw().emplace_back(description);
  }
  const int count = items.ubound();
  Array<int16_t> hotPos(count);
  for (int i = 1; i <= count; ++i) hotPos[i] = 1;
  const std::string f1 = KeyString(platform::scan::F1, 0);
  Array<std::string> exitKeys{std::string(1, platform::ch::Esc), f1};
  Array<int16_t> itemData(count);

  int16_t start = 1;
  for (;;) {
    // Set again on every pass, since the help shown in between works on the same ctx.
    ctx.TopRow = 1, ctx.LeftCol = 1, ctx.RightCol = 80;
    ctx.ExitOnOutside = -1;
    ctx.WidgetMode = 0;
    ctx.StartChoice = start;
    MenuBar(ctx, items, hotPos, descriptions, exitKeys, itemData);
    // Only F1 goes on to the help: character code 0, its scan code and no left button. Any other
    // ending, a click included, returns the choice.
    if (ctx.CharOrRow != 0 || ctx.ScanOrCol != platform::scan::F1 || ctx.LeftButton != 0) return ctx.Choice;
    // F1 pressed on item 3 reopens the menu with item 3 highlighted instead of item 1.
    start = ctx.Choice;
    ShowKeysHelp(ctx, "Keys of this menu", MenuKeys(esc));
  }
}

bool LeftWithEsc(const ScreenContext& ctx) { return ctx.CharOrRow == platform::ch::Esc; }

}  // namespace

int MainMenu(ScreenContext& ctx) {
  // No sub-menu here sets HelpRow; they take it as it stands in ctx, so the main menu is to be
  // shown first.
  ctx.HelpRow = 25;
  return ShowMenu(ctx, {
                           {"Recipients    ", "Add / Edit / Delete Recipients"},
                           {"Letters       ", "Add / Edit / Delete Form Letters "},
                           {"Process       ", "Select Form Letter / Recipients / Print Letters"},
                           {"User          ", "Edit User Data"},
                           {"Quit          ", "Exit Program"},
                       },
                  EscInMenu::ChoosesTheHighlighted);
}

// ESC is not looked at: the menu bar reports the highlighted item, so ESC
// acts like Enter on it.
void RecipientsMenu(AppState& app, ScreenContext& ctx) {
  for (;;) {
    switch (ShowMenu(ctx, {
                              {"Add Recipient    ", "Add Recipient to Database"},
                              {"Edit Recipient     ", "Edit Recipient in Database"},
                              {"Delete Recipient    ", "Delete Recipient from Database"},
                              {"Main            ", "Return to Main Menu"},
                          },
                          EscInMenu::ChoosesTheHighlighted)) {
      case 1:
        // Set before the call, because RecipientForm picks the add or edit header by it.
        app.recipientEditing = 0;
        AddRecipient(app, ctx);
        break;
      case 2:
        app.recipientEditing = 1;
        EditRecipient(app, ctx);
        break;
      case 3: DeleteRecipients(app, ctx); break;
      // The loop's only way out; ESC gets here only with Main highlighted.
      case 4: return;
      default: break;
    }
  }
}

void LettersMenu(AppState& app, ScreenContext& ctx) {
  for (;;) {
    const int choice = ShowMenu(ctx, {
                                         {"Add Letter        ", "Write new Form letters"},
                                         {"Edit Letter       ", "Edit existing Form Letter"},
                                         {"Delete Letter     ", "Delete existing Letter"},
                                         {"Main              ", "Return to Main Menu"},
                                     },
                                     EscInMenu::LeavesTheMenu);
    // Tested before the switch, as Choice still holds the highlighted item on ESC: with Delete
    // Letter highlighted, `choice` is 3 and DeleteLetters would run.
    if (LeftWithEsc(ctx)) return;
    switch (choice) {
      case 1:
        app.letterEditing = 0;
        AddLetter(app, ctx);
        break;
      case 2:
        app.letterEditing = 1;
        EditLetter(app, ctx);
        break;
      case 3: DeleteLetters(app, ctx); break;
      case 4: return;
      default: break;
    }
  }
}

// Shown once: after a print run the main menu comes back.
void ProcessMenu(AppState& app, ScreenContext& ctx) {
  const int choice = ShowMenu(ctx, {
                                       {"Print Letters                         ",
                                        "Select Recipients , Select Letter , Print Letters"},
                                       {"Main Menu                             ", "Return to Main Menu"},
                                   },
                                   EscInMenu::LeavesTheMenu);
  // ESC is ruled out here too, since item 1 is highlighted at the start and ESC on it would
  // otherwise begin a print run. Item 2 and ESC both just return.
  if (!LeftWithEsc(ctx) && choice == 1) PrintLetters(app, ctx);
}
