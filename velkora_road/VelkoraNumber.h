// The number rules of map tables (no locale, no exponents).
#pragma once

// Integer field: spaces skipped while the value is 0, '-' anywhere makes it negative,
// digits accumulate in 32 bits, any other character ends the number.
int VelkoraParseInt(const char* begin, const char* end);
// Real field: digits before and after one '.', spaces skipped while the value is 0,
// '-' makes it negative, nine digits after the point at most count.
double VelkoraParseReal(const char* begin, const char* end);
