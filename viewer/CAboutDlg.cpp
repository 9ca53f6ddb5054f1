/*
 * Builds the fixed content of the about box in a two-row grid: an icon on the left, version and
 * description in the middle, and an OK button on the right. The dialog owns its child widgets, so
 * the constructor has nothing to free.
 */
#include "CAboutDlg.h"

#include "RibbonIcons.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("バージョン情報 VelkoraViewer"));
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(RibbonIcons::Make(QStringLiteral("above"), 32).pixmap(32, 32));
    layout->addWidget(icon, 0, 0, 2, 1, Qt::AlignTop);
    auto* version = new QLabel(QStringLiteral("VelkoraViewer, Version 1.0.0000"), this);
    version->setObjectName(QStringLiteral("aboutVersion"));
    layout->addWidget(version, 0, 1);
    layout->addWidget(new QLabel(QStringLiteral("レーンレベル道路地図ビューア"), this), 1, 1);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    // The AcceptRole of the button makes the box emit accepted, which closes the dialog.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 0, 2, 2, 1, Qt::AlignTop);
    setSizeGripEnabled(false);
}
