// Later parts of the core the frame and the world reset call: the credit
// display (screen transitions issue), the debug pages' per-world state (debug
// pages issue) and the text layer's printing (text layer issue). Until they
// are built the calls do nothing.
#pragma once

void Credit_display_reset();
void Debug_world_reset();
// Prints on the text layer at column and row in colour.
void Fix_printf(int column, int row, int color, const char* format, ...) __attribute__((format(printf, 4, 5)));
