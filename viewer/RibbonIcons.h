#pragma once
// Icons of the ribbon and the data list toolbar, drawn in code.

#include <QIcon>
#include <QString>

class RibbonIcons
{
public:
    // name: above, west, north, south, east, model, list, compass, peculiar, bottom, about, load, exit.
    static QIcon Make(const QString& name, int size);
};
