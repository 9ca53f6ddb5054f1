#pragma once
// The dialog of "画像保存": the size of the picture (the window's or one chosen up to the
// largest side), then the file.

#include <QSize>
#include <QString>

class QWidget;

// `path` in: the suggested file; `size` in: the window's size. False when cancelled.
bool ChooseImageFile(QWidget* parent, QString& path, QSize& size);
