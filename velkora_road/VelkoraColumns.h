// Column layout of every table kind, and a generic view of a map object's fields.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

class VKBaseObj;

enum class VelkoraColumnType
{
    Int,
    Real,
    Char,
    Text
};

struct VelkoraColumn
{
    const char* Name;
    VelkoraColumnType Type;
};

// Columns of a table kind in file order (ID first, LinkID last for features);
// empty for a file type id without a table.
std::span<const VelkoraColumn> VelkoraColumns(int fileTypeId);

// A new object of the kind's class with every field zero, or null for an unknown id.
std::unique_ptr<VKBaseObj> VelkoraNewObject(int fileTypeId);

using VelkoraFieldValue = std::variant<int, double, char, std::wstring>;

// The object's field values in column order (ID first, LinkID last for features).
std::vector<VelkoraFieldValue> VelkoraFields(const VKBaseObj& obj);
