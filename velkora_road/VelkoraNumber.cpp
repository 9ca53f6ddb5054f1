#include "VelkoraNumber.h"

#include "VelkoraNumberRules.h"

// A ',' or '\r' in the text ends the number as any other character would.
int VelkoraParseInt(const char* begin, const char* end)
{
    int v = 0;
    velkora_detail::ScanInt(begin, end, v);
    return v;
}

double VelkoraParseReal(const char* begin, const char* end)
{
    double v = 0.0;
    velkora_detail::ScanReal(begin, end, v);
    return v;
}
