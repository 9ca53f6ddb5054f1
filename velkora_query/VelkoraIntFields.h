// The int fields of a map object by column position, without allocating (internal to the
// query library; VelkoraFields is the general form).
#pragma once

#include <span>

class VKBaseObj;

// Writes the object's fields in column order into out, the int ones as they are and the
// others as 0; returns the number of columns, or 0 for an object without a table or an out
// shorter than its columns.
int VelkoraIntFields(const VKBaseObj& obj, std::span<int> out);
