// The cell pictures: one picture per board cell, named "color" followed by
// the cell's value ("color0" for a hole), at depth -1, placed at
// board origin + cell size x column and row (computed wide; a place beyond
// the placement limit is held there, off the screen).
#pragma once

// Brings the cell pictures of the board's area up to date: a slot that is
// still empty gets a new picture loaded by its name; a filled slot reloads
// only when its name changed. Every picture of the area is shown and moved
// to its cell.
void RefreshCells();
// Empties every slot inside the board's width and height.
void FreeCells();
