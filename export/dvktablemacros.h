// The table macros: what an output style's table, row and cell markup says of the table being
// written (its size, the current row and column, spans, the cell's right edge and width, the SYLK
// format of its text, conditional texts for spans, empty cells, ruled tables and being inside a
// table), and the free counter COUNTER.
#pragma once
#include <cstdint>

struct Runway;

// Registers ROWSPAN, NUMCOLS, COLSPAN, COLRIGHT, ROWINDEX, COLINDEX, SYLKFORMAT, CELLWIDTH, NUMROWS,
// ISROWSPAN, ISEMPTYCELL, ISTABBORDER, ISINTABLE, COLSPANCHAR and COUNTER, in this order. 0 or the
// engine's error.
int registerTableMacros(Runway* runway);
