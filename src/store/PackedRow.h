#pragma once

#include <QtGlobal>

// A row as a dataset holds it: its cells packed by RowCodec into a CellArena, where it
// stood when loaded and whether cached updates still have to write it.
struct PackedRow
{
    enum class Status : quint8 { Unchanged, Modified, Inserted };

    const char *cells = nullptr; // packed cell values in the arena, see RowCodec
    int origin = 0;              // position in load order, for restoring an unsorted order
    Status status = Status::Unchanged;
};
