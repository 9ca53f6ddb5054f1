#include "CDlgWait.h"

#include "ColorButton.h"
#include "WaitEvent.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

namespace {

// Dialog units of the dialog's font to pixels.
QRect DluRect(const QFontMetrics& fm, int x, int y, int w, int h)
{
    const int bx = qMax(1, fm.averageCharWidth());
    const int by = qMax(1, fm.height());
    return QRect(x * bx / 4, y * by / 8, w * bx / 4, h * by / 8);
}

} // namespace

CDlgWait::CDlgWait(QWidget* parent) : DlgResize(parent)
{
    setWindowTitle(QString::fromStdWString(L"待機中"));
    setModal(true);
    const QFontMetrics fm(font());
    const QRect dlg = DluRect(fm, 0, 0, 221, 62);

    m_msg = new QLabel(QString::fromStdWString(L"待機中..."), this);
    m_msg->setObjectName(QStringLiteral("msg"));
    m_msg->setGeometry(DluRect(fm, 7, 7, 207, 8 + 2));

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("progress"));
    m_progress->setGeometry(DluRect(fm, 7, 22, 207, 14));
    ShowProgress();
    m_progress->setTextVisible(false);

    m_cancelButton = new ColorButton(QString::fromStdWString(L"キャンセル"), this);
    m_cancelButton->setObjectName(QStringLiteral("cancel"));
    m_cancelButton->SetID(IDC_CANCEL);
    m_cancelButton->setGeometry(DluRect(fm, 144, 40, 70, 15));
    m_cancelButton->setAutoDefault(false);
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { OnCancel(); });

    resize(dlg.size());
    InitResize();
}

CDlgWait::~CDlgWait()
{
    // A dialog torn down while its task still runs must not leave the thread behind.
    if (m_thread.joinable()) {
        m_cancel = true;
        m_thread.join();
    }
}

std::intptr_t CDlgWait::DoModal()
{
    OnInitDialog();
    return exec();
}

void CDlgWait::OnInitDialog()
{
    m_cancelButton->SetColorType(1);
    if (m_thread.joinable())
        return;
    try {
        m_thread = std::thread(&CDlgWait::WorkerMain, this);
    } catch (...) {
        // No worker: the dialog waits for the user to cancel.
    }
}

void CDlgWait::WorkerMain()
{
    if (!m_event) {
        m_workerDone = true;
        return; // nothing to end: the dialog stays until the user cancels
    }
    const bool ok = m_event->Loop();
    const int cmd = ok ? CMD_END_OK : CMD_END_FAILED;
    m_workerDone = true;
    QMetaObject::invokeMethod(
        this, [this, cmd] { OnCommand(cmd); }, Qt::QueuedConnection);
}

void CDlgWait::WaitWorker()
{
    // Only called once the worker has said it is done: the join returns at once.
    if (m_thread.joinable())
        m_thread.join();
}

void CDlgWait::EndDialog(int result)
{
    m_ended = true;
    done(result);
}

bool CDlgWait::IsWorkerRunning() const { return m_thread.joinable() && !m_workerDone.load(); }

// The dialog thread never blocks on the worker: a cancel request is noted, and the dialog
// ends when the worker's end message arrives (or at once when no worker runs).
void CDlgWait::OnCommand(int id)
{
    if (m_ended)
        return;
    if (id == CMD_END_FAILED) {
        m_cancel = true;
        m_decidedCancel = true;
    } else if (id != CMD_END_OK) {
        return;
    }
    if (IsWorkerRunning())
        return;
    WaitWorker();
    EndDialog(m_decidedCancel ? RESULT_CANCEL : RESULT_OK);
}

void CDlgWait::OnCancel()
{
    if (m_ended)
        return;
    QMetaObject::invokeMethod(
        this, [this] { OnCommand(CMD_END_FAILED); }, Qt::QueuedConnection);
    m_msg->setText(QString::fromStdWString(L"キャンセル中..."));
    m_cancelButton->SetColorType(0);
    m_cancelButton->repaint();
}

void CDlgWait::reject()
{
    // Escape and the window's close button cancel, unless the task has disabled
    // cancelling; the dialog ends when the task does.
    if (m_cancelButton->isEnabled())
        OnCancel();
}

void CDlgWait::PostTitle(const std::wstring& title)
{
    const QString t = QString::fromStdWString(title);
    QMetaObject::invokeMethod(
        this, [this, t] { setWindowTitle(t); }, Qt::QueuedConnection);
}

void CDlgWait::PostMsg(const std::wstring& msg)
{
    const QString t = QString::fromStdWString(msg);
    QMetaObject::invokeMethod(
        this, [this, t] { m_msg->setText(t); }, Qt::QueuedConnection);
}

void CDlgWait::PostRange(int low, int high)
{
    QMetaObject::invokeMethod(
        this, [this, low, high] { ApplyRange(low, high); }, Qt::QueuedConnection);
}

void CDlgWait::PostPos(int pos)
{
    QMetaObject::invokeMethod(
        this, [this, pos] { ApplyPos(pos); }, Qt::QueuedConnection);
}

void CDlgWait::ApplyRange(int low, int high)
{
    m_rangeLow = low;
    m_rangeHigh = high;
    ShowProgress();
}

void CDlgWait::ApplyPos(int pos)
{
    m_pos = pos;
    ShowProgress();
}

// The bar always gets a proper range and a value inside it, so it never drops a value
// (a progress bar ignores values outside its range) and never turns into a busy indicator
// (an empty range).
void CDlgWait::ShowProgress()
{
    const long long low = m_rangeLow;
    const long long high = m_rangeHigh;
    const long long pos = m_pos;
    if (low == high) {
        m_progress->setRange(0, 1);
        m_progress->setValue(pos >= high ? 1 : 0);
        return;
    }
    const long long lo = std::min(low, high);
    const long long hi = std::max(low, high);
    const long long clamped = std::clamp(pos, lo, hi);
    // A reversed range fills as the position moves from low towards high.
    const long long shown = high > low ? clamped : lo + hi - clamped;
    m_progress->setRange(static_cast<int>(lo), static_cast<int>(hi));
    m_progress->setValue(static_cast<int>(shown));
}

void CDlgWait::PostEnableCancel(bool enable)
{
    QMetaObject::invokeMethod(
        this, [this, enable] { m_cancelButton->setEnabled(enable); }, Qt::QueuedConnection);
}
