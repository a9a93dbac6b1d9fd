// What every list on screen shares (the menus, the stage menu, the song list): the highlight
// moving over the items, the window of rows that follows it, the "More..." marks beside a
// window that hides items, and the highlight bar behind the highlighted row.
#pragma once
#include <cstdint>

// The highlight after the menu keys in press: up and down step one item each, wrapping round
// at both ends, with the crunch sound per step. An empty list never moves.
int listMoveHighlight(int selected, int count, uint32_t press);

// The first item of a window of `rows` rows (at least one) that shows the highlighted item:
// the window follows the highlight from firstVisible by the smallest step.
int listFirstVisible(int firstVisible, int selected, int rows);

// "More..." over the rows while items are hidden above the window and at the foot while items
// are hidden below it; `foot` false leaves the foot to a line of the screen's own.
void drawListMore(int firstVisible, int rows, int count, bool foot = true);

// The highlight of a row: a bar in the first fret's colour across the screen, centred at
// height barY at depth -4 (half height halfHeight, half width halfWidth, centre barX), and the
// selection marker of size markerSize at x markerX on the same line at depth -2 (no marker for
// size 0).
void drawHighlightBar(float barY, float halfHeight, float markerX, float markerSize,
                      float halfWidth = 4.0f, float barX = 0.0f);
