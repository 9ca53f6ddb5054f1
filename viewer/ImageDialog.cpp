/*
 * Asks for the size of a picture and then for its file, in two modal dialogs run one after the
 * other. Cancelling either one returns false. The size may already have been replaced when the
 * second is cancelled, so the two values count only when the result is true.
 */
#include "ImageDialog.h"

#include "ViewSnapshot.h"

#include <QButtonGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

bool ChooseImageFile(QWidget* parent, QString& path, QSize& size)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("imageSizeDialog"));
    dialog.setWindowTitle(QStringLiteral("画像保存"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("保存する画像の大きさを選んでください"), &dialog));
    auto* window = new QRadioButton(
        QStringLiteral("ウィンドウと同じ大きさ（%1 × %2）").arg(size.width()).arg(size.height()), &dialog);
    auto* chosen = new QRadioButton(QStringLiteral("大きさを指定"), &dialog);
    window->setChecked(true);
    layout->addWidget(window);
    layout->addWidget(chosen);
    auto* grid = new QGridLayout;
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    // The range comes before the values below: a spin box starts with a maximum of 99, which would
    // cut a width of 1280 down to 99.
    for (QSpinBox* box : {width, height}) {
        box->setRange(1, kViewSnapshotMaxSide);
        box->setSuffix(QStringLiteral(" px"));
        box->setEnabled(false);
    }
    width->setValue(size.width());
    height->setValue(size.height());
    grid->addWidget(new QLabel(QStringLiteral("幅"), &dialog), 0, 0);
    grid->addWidget(width, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("高さ"), &dialog), 1, 0);
    grid->addWidget(height, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("（1 辺 %1 px まで）").arg(kViewSnapshotMaxSide), &dialog), 2,
                    1);
    layout->addLayout(grid);
    // The size boxes can be edited only while the second option is selected.
    QObject::connect(chosen, &QRadioButton::toggled, width, &QSpinBox::setEnabled);
    QObject::connect(chosen, &QRadioButton::toggled, height, &QSpinBox::setEnabled);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // With the window option selected, size keeps the value it came in with.
    if (chosen->isChecked())
        size = QSize(width->value(), height->value());

    QFileDialog files(parent, QStringLiteral("画像保存"), path, QStringLiteral("PNG 画像 (*.png)"));
    files.setAcceptMode(QFileDialog::AcceptSave);
    // Qt's own dialog takes the label texts set below; a native one may ignore them.
    files.setOption(QFileDialog::DontUseNativeDialog, true);
    // Completes a name typed without an extension, so "map" comes back as "map.png".
    files.setDefaultSuffix(QStringLiteral("png"));
    files.selectFile(path);
    files.setLabelText(QFileDialog::Accept, QStringLiteral("保存"));
    files.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
    files.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    files.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    files.setLabelText(QFileDialog::FileType, QStringLiteral("種類:"));
    if (files.exec() != QDialog::Accepted || files.selectedFiles().isEmpty())
        return false;
    // The path is written only here, after both dialogs were accepted.
    path = files.selectedFiles().first();
    return true;
}
