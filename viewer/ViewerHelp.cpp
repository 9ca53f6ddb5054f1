/*
 * Holds the help texts as static tables and builds the help dialog from them. Both row functions
 * feed the same table builder, so a new row shows up in the window without further changes, while
 * the hint is a separate string that has to be kept in step by hand. The dialog is handed over
 * hidden; showing it is up to the caller.
 */
#include "ViewerHelp.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

const std::vector<ViewerHelpRow>& ViewerMouseHelp()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid; the rows hold only pointers to string literals.
    static const std::vector<ViewerHelpRow> rows = {
        {L"左ドラッグ", L"視点を平行に移動します（Shift を押すとゆっくり）"},
        {L"左＋右ドラッグ", L"その場で視線の向きを変えます（3D表示）"},
        {L"Ctrl＋左ドラッグ", L"回転軸のまわりを回ります（Shift を押すと水平の回転か上下の傾きだけ）"},
        {L"Ctrl＋左ダブルクリック", L"カーソルの下の点を回転軸に設定します"},
        {L"Ctrl＋右クリック", L"回転軸を解除します"},
        {L"右クリック", L"編集メニュー（回転軸に設定・上空から表示・コピー）を開きます"},
        {L"ホイール", L"カーソルの下の点に向かって拡大・縮小します（Shift を押すと細かく）"},
        {L"Ctrl＋ホイール", L"視線の方向へ前進・後退します"},
        {L"2D表示でホイール", L"カーソルを中心に 2 倍・1/2 倍（Shift を押すと 1.2 倍・0.8 倍）にします"},
        {L"2D表示で左ドラッグ", L"表示範囲を平行に移動します"},
        {L"フォルダのドロップ", L"ドロップしたフォルダ（またはその中のファイルのフォルダ）を読み込みます"},
    };
    return rows;
}

const std::vector<ViewerHelpRow>& ViewerKeyHelp()
{
    static const std::vector<ViewerHelpRow> rows = {
        {L"F1", L"操作方法を表示します"},
        {L"F5", L"同じフォルダを再読込します（視点・表示設定はそのまま）"},
        {L"Ctrl+O", L"Velkoraデータ読込(ver1.10)"},
        {L"Ctrl+Shift+O", L"Velkoraデータ読込(ver1.00)"},
        {L"Ctrl+S", L"表示中の画像を PNG で保存します"},
        {L"Alt, B, B", L"アプリケーションメニューを開きます"},
        {L"Alt, H, B, B", L"上空全体"},
        {L"Esc", L"キーチップを閉じます"},
    };
    return rows;
}

const wchar_t* ViewerGestureHint()
{
    return L"左ドラッグ: 移動　左＋右ドラッグ: 向き　Ctrl＋左ドラッグ: 回転軸で回転　ホイール: 拡大・縮小　"
           L"右クリック: メニュー　F1: 操作方法";
}

namespace {

QTableWidget* table(const std::vector<ViewerHelpRow>& rows, const QString& head, QWidget* parent)
{
    auto* t = new QTableWidget(static_cast<int>(rows.size()), 2, parent);
    t->setHorizontalHeaderLabels({head, QStringLiteral("動作")});
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    // Keeps the keyboard focus off the tables, which only display.
    t->setFocusPolicy(Qt::NoFocus);
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        t->setItem(r, 0, new QTableWidgetItem(QString::fromWCharArray(rows[static_cast<size_t>(r)].input)));
        t->setItem(r, 1, new QTableWidgetItem(QString::fromWCharArray(rows[static_cast<size_t>(r)].action)));
    }
    // Widths are measured from the cell texts, so this comes after the rows are filled.
    t->resizeColumnsToContents();
    t->horizontalHeader()->setStretchLastSection(true);
    // The vertical scroll bar is switched off below, so the minimum height has to cover the header
    // and each row, or the last rows could be cut off without a sign.
    int h = t->horizontalHeader()->height() + 4;
    for (int r = 0; r < t->rowCount(); ++r)
        h += t->rowHeight(r);
    t->setMinimumHeight(h);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return t;
}

} // namespace

QWidget* CreateViewerHelpWindow(QWidget* parent)
{
    // A given parent owns the dialog, and the dialog its widgets. Nothing here sets delete on
    // close, so OK only hides it.
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("operationHelp"));
    dialog->setWindowTitle(QStringLiteral("操作方法"));
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("マウス操作"), dialog));
    layout->addWidget(table(ViewerMouseHelp(), QStringLiteral("操作"), dialog));
    layout->addWidget(new QLabel(QStringLiteral("キー操作"), dialog));
    layout->addWidget(table(ViewerKeyHelp(), QStringLiteral("キー"), dialog));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    dialog->resize(720, 560);
    return dialog;
}
