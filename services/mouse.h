#pragma once
// Mouse services in text cells, and the non-waiting look at keyboard and mouse.
#include "platform/array.h"
#include "services/screen_context.h"

// One hit rectangle of MouseHit: rows and columns inclusive, 1-based. An
// element whose TopRow is 0 ends the list.
struct HitRect {
  int16_t TopRow = 0;
  int16_t BottomRow = 0;
  int16_t LeftCol = 0;
  int16_t RightCol = 0;
};

int MouseReset();
void MouseShow();
void MouseHide();
int MouseShown();
void MouseWaitRelease();
// Keeps the pointer inside the window. Reads TopRow, LeftCol, BottomRow,
// RightCol.
void MouseConfine(const ScreenContext& ctx);
// Returns the raw button bits. Writes ScanOrCol (column), CharOrRow (row),
// LeftButton, RightButton, MouseState.
int MouseRead(ScreenContext& ctx);
// 0 nothing, 1 a button down, 2 a key waiting (left in the buffer). Writes
// ShiftState, ScanOrCol, CharOrRow, LeftButton, RightButton, MouseState.
int PollInput(ScreenContext& ctx);
// The index of the rectangle under the pointer, 0 for none, -1 without a
// mouse. Reads Option1 (first index), LastIndex (last index), ScanOrCol
// (column), CharOrRow (row).
int MouseHit(const Array<HitRect>& rects, const ScreenContext& ctx);

// The button bits as last reported, without asking for new input; 0 without
// a mouse and while a spent press lasts.
int MouseButtonsDown();

// One press, one action: a press still held when the screen it was made on
// goes (an area saved over it or put back) acts on no later screen. Until
// every button is up again MouseRead, PollInput and MouseButtonsDown report
// no button (the pointer still moves, keys still come). Nothing when no
// button is down.
void MouseSpendPress();

// Clears the mouse flags (the end-of-program clean-up).
void MouseEndOfProgram();
