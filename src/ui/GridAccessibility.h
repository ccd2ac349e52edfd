#pragma once

#include <QtGlobal>

class QAccessibleInterface;
class QItemSelection;
class DataGrid;

// What a screen reader sees of the data grid: a table whose cells are made only when a
// client asks for one, so a list of a million customers costs no more than the cells
// read. Qt's own table interface keeps every cell it ever handed out (a walk over a long
// list grows without end and slows down as it goes: each new cell's identifier is looked
// up among all the kept ones) and lists every selected cell of a Ctrl+A; this one keeps
// the most recent MaxCells cells, lists at most MaxListed selected cells or rows, and
// counts selections from their ranges.
//
// Children are numbered as QTableView numbers them in the focus and selection events it
// sends: the corner, then the column titles, then per row its row title and its cells.
namespace GridAccessibility {
inline constexpr int MaxCells = 4096;
inline constexpr int MaxListed = 1024;

// Installs, once per run, the factory that gives every DataGrid this interface.
void install();
// The child number of a cell, as above.
int childIndex(int row, int column, int columnCount);
// Announces the first cell a selection change added and the first it removed, as
// QTableView does, without listing every index of the change first.
void announceSelection(DataGrid *grid, const QItemSelection &selected, const QItemSelection &deselected);
// How many cells a grid's interface keeps at the moment (for tests and benchmarks).
int keptCells(DataGrid *grid);
} // namespace GridAccessibility
