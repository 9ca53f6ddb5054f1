// The manager's selection, attribute pane, search field, cursor coordinates and measuring.

#include "AttributePane.h"
#include "BaseViewPane.h"
#include "Manager.h"
#include "ProblemPane.h"
#include "VelkoraFollowUp.h"
#include "VelkoraLoad.h"
#include "VelkoraLoadedMap.h"
#include "VelkoraRecordView.h"
#include "VelkoraSelection.h"
#include "VistaDocItemVKV.h"
#include "VistaViewItemVKV.h"

#include <Figura.h>
#include <Lumen.h>
#include <Nimbus.h>
#include <VKShape.h>
#include <VelkoraQuery.h>
#include <VelkoraRoad.h>

#include <Utensil.h>

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cmath>
#include <mutex>
#include <shared_mutex>

namespace {

// In window pixels. ClickView uses it for both snapping to a map point while measuring and picking
// an element to select.
constexpr double kPickRadius = 6.0;

QString q(const std::wstring& s) { return QString::fromStdWString(s); }

// The mouse moves over the view and Escape for the manager.
class ViewWatcher : public QObject
{
public:
    ViewWatcher(Manager& manager, QObject* parent) : QObject(parent), m_manager(manager) {}
    std::function<void(QPoint)> onMove;

protected:
    // Watches without consuming: the base filter's result is returned, so the view still gets its
    // own mouse moves.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseMove && onMove) {
            auto* me = static_cast<QMouseEvent*>(event);
            // Moves with a button held are drags, so the pick behind the cursor text is not run
            // during them.
            if (me->buttons() == Qt::NoButton)
                onMove(me->position().toPoint());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    Manager& m_manager;
};

} // namespace

// The widgets belong to their Qt parents, so they are held as QPointer: each turns null if Qt
// deletes its widget first. Deleting this struct therefore frees the relay but leaves the widgets
// alone.
struct Manager::Inspection
{
    QPointer<AttributePane> attributes;
    QPointer<ProblemPane> problems;
    QPointer<QLabel> problemCount;
    QPointer<QLabel> cursor;
    QPointer<QLabel> measure;
    QPointer<QFrame> goTo;
    QPointer<QLineEdit> goToEdit;
    QPointer<QLabel> goToMessage;
    QPointer<QListWidget> goToHits;
    QPointer<QObject> watcher; // the view's mouse moves
    bool measuring = false;
    // Runs parallel to the selection's MeasurePoints, which hold the same points in drawing
    // coordinates. Entry i of both must be the same point, so the two lists are cleared and
    // extended together.
    std::vector<GPoint3d> measureMap; // the measured points in map coordinates
    std::unique_ptr<QObject> relay;   // receives the inspection's stages from its worker
    bool problemsPending = false;     // publish the check's findings when it ends
    bool reportPending = false;       // ... with the short message
    // Kept so that inspectStage can tell its own message from one that has replaced it in the
    // status bar.
    QString stageText;                // the status bar message of the running stage
};

namespace {

// Chosen while the map has no pick index. Once the index exists but the graph does not,
// kCheckPending is used instead.
const wchar_t* const kIndexPending = L"選択用索引作成中です。完了するまでお待ちください";
const wchar_t* const kCheckPending = L"地図検査中です。完了するまでお待ちください";

} // namespace

// Takes effect once: a second call, or one without a frame, returns at once. The handlers set here
// capture this manager, so destroyInspection has to detach those held by the document and the view
// before the manager goes.
void Manager::initInspection(QMainWindow* frame)
{
    if (m_inspect || !frame)
        return;
    m_inspect = new Inspection;
    Inspection& in = *m_inspect;

    in.attributes = new AttributePane(frame);
    in.attributes->setAllowedAreas(Qt::AllDockWidgetAreas);
    frame->addDockWidget(Qt::LeftDockWidgetArea, in.attributes);
    in.attributes->hide();
    // A link leads to another record, which may lie outside the view, so the camera moves along.
    in.attributes->SetLinkHandler([this](const std::wstring& file, int id) { SelectRecord(file, id, true); });
    // "コピー" of the view's menu copies the selection's attributes.
    SetSelectionTextProvider([this] { return SelectionText(); });

    in.problems = new ProblemPane(frame);
    in.problems->setAllowedAreas(Qt::AllDockWidgetAreas);
    frame->addDockWidget(Qt::BottomDockWidgetArea, in.problems);
    in.problems->hide();
    in.problems->SetActivateHandler([this](const VelkoraProblem& p) {
        // A problem with Id 0 names no single record, so activating it does nothing.
        if (p.Id != 0)
            SelectRecord(p.File, p.Id, true);
    });
    // Created on the window's thread, which makes that the thread where calls queued to it run.
    // Deleting it also discards stage calls still waiting in the event queue.
    in.relay = std::make_unique<QObject>();
    if (VistaDocItemVKV* doc = GetDocItem()) {
        // The hook gets the bare pointer so that the worker does not have to read m_inspect.
        QObject* relay = in.relay.get();
        doc->SetInspectHook([this, relay](int stage) {
            // The hook may be called on the worker thread; the queued call moves inspectStage to
            // the relay's thread, where touching widgets is allowed.
            QMetaObject::invokeMethod(
                relay, [this, stage] { inspectStage(stage); }, Qt::QueuedConnection);
        });
    }

    in.problemCount = new QLabel(frame->statusBar());
    in.problemCount->setObjectName(QStringLiteral("statusProblems"));
    frame->statusBar()->addPermanentWidget(in.problemCount);

    in.cursor = new QLabel(frame->statusBar());
    in.cursor->setObjectName(QStringLiteral("statusCursor"));
    frame->statusBar()->addPermanentWidget(in.cursor);
    in.measure = new QLabel(frame->statusBar());
    in.measure->setObjectName(QStringLiteral("statusMeasure"));
    frame->statusBar()->addPermanentWidget(in.measure);
    in.measure->hide();

    auto* find = new QShortcut(QKeySequence::Find, frame);
    find->setContext(Qt::WindowShortcut);
    QObject::connect(find, &QShortcut::activated, frame, [this] { ShowGoTo(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), frame);
    escape->setContext(Qt::WindowShortcut);
    // Escape undoes one thing per press: it hides an open search field, else ends measuring, else
    // clears the selection. With all three active it takes three presses.
    QObject::connect(escape, &QShortcut::activated, frame, [this] {
        if (m_inspect->goTo && m_inspect->goTo->isVisible()) {
            m_inspect->goTo->hide();
            return;
        }
        if (IsMeasuring()) {
            SetMeasuring(false);
            RebbonUpdate();
            return;
        }
        ClearSelection();
    });

    if (VistaViewItemVKV* view = GetViewItem()) {
        view->SetClickHandler([this](unsigned, QPoint pt) { ClickView(pt); });
        if (QWidget* pane = view->GetGLView().PaneWnd()) {
            // Parented to the pane, so it goes with the pane if that is destroyed before the
            // manager's own cleanup.
            auto* watcher = new ViewWatcher(*this, pane);
            watcher->onMove = [this](QPoint pt) {
                if (m_inspect && m_inspect->cursor)
                    m_inspect->cursor->setText(q(CursorText(pt)));
            };
            pane->installEventFilter(watcher);
            in.watcher = watcher;
        }
    }
}

void Manager::destroyInspection()
{
    if (!m_inspect)
        return;
    // The hook captures the relay, so it is taken off the document before the relay is deleted
    // below.
    if (VistaDocItemVKV* doc = GetDocItem())
        doc->SetInspectHook({});
    if (VistaViewItemVKV* view = GetViewItem())
        view->SetClickHandler({});
    // The pointer is null when the pane has already deleted the watcher, and deleting null does
    // nothing.
    delete m_inspect->watcher.data(); // it calls back into this manager
    delete m_inspect;
    m_inspect = nullptr;
}

AttributePane* Manager::GetAttributePane() const
{
    return m_inspect ? m_inspect->attributes.data() : nullptr;
}

ProblemPane* Manager::GetProblemPane() const { return m_inspect ? m_inspect->problems.data() : nullptr; }

// Runs on the window's thread, as it fills the pane and the status bar count. The return value
// tells whether a checked map was there, not whether problems were found; a map without findings
// gives true and an empty text.
bool Manager::publishProblems(std::wstring& text)
{
    text.clear();
    if (!m_inspect || !m_inspect->problems)
        return false;
    Inspection& in = *m_inspect;
    VistaDocItemVKV* doc = GetDocItem();
    std::shared_ptr<VelkoraLoadedMap> map = doc ? doc->LoadedMap() : nullptr;
    // Without a checked map the pane and the count are emptied, so findings of an earlier map do
    // not linger beside the current one.
    if (!map || !map->checked) {
        in.problems->Clear();
        in.problemCount->clear();
        return false;
    }
    const VelkoraCheckResult& r = map->check;
    in.problems->SetProblems(r.Problems);
    in.problemCount->setText(QStringLiteral("エラー %1 件 / 警告 %2 件").arg(r.Errors).arg(r.Warnings));
    // Findings of these codes concern reading the input itself, so they earn a message even as
    // warnings. With 0 errors and 3 warnings of other codes the text stays empty and just the
    // count shows; if one of the 3 is a BadLine, the text is filled.
    bool readerFindings = false;
    for (const VelkoraProblem& p : r.Problems)
        readerFindings =
            readerFindings ||
            (p.Severity != VelkoraProblemSeverity::Note &&
             (p.Code == VelkoraProblemCode::BadLine || p.Code == VelkoraProblemCode::UnknownCode ||
              p.Code == VelkoraProblemCode::RefusedPath || p.Code == VelkoraProblemCode::MissingTable ||
              p.Code == VelkoraProblemCode::Reader));
    // Errors bring the pane forward; warnings alone leave it as the user has it.
    if (r.Errors > 0) {
        in.problems->show();
        in.problems->raise();
    }
    if (r.Errors > 0 || readerFindings)
        text = L"読み込んだ地図に問題があります (エラー " + std::to_wstring(r.Errors) + L" 件、警告 " +
               std::to_wstring(r.Warnings) + L" 件)。\n詳しくは「問題一覧」をご覧ください。";
    return true;
}

void Manager::statusNote(const std::wstring& text, int ms)
{
    if (QMainWindow* frame = GetFrameWndEx())
        frame->statusBar()->showMessage(q(text), ms);
}

// Just records the request. inspectStage uses it up at the next VelkoraInspectDone, so this has to
// be called before that stage is handled.
void Manager::deferProblems(bool report)
{
    if (!m_inspect)
        return;
    m_inspect->problemsPending = true;
    m_inspect->reportPending = report;
}

// The index and check stages each set a status message. Whatever other stage comes removes it, but
// findings are published at VelkoraInspectDone alone, so a run that ends differently leaves the
// pending flags set.
void Manager::inspectStage(int stage)
{
    if (!m_inspect)
        return;
    Inspection& in = *m_inspect;
    QMainWindow* frame = GetFrameWndEx();
    QStatusBar* bar = frame ? frame->statusBar() : nullptr;
    if (stage == VelkoraInspectIndex || stage == VelkoraInspectCheck) {
        in.stageText = stage == VelkoraInspectIndex ? QStringLiteral("選択用索引作成中...")
                                                    : QStringLiteral("地図検査中...");
        // Shown without a timeout, so it stays until a later stage clears it or another message
        // takes its place.
        if (bar)
            bar->showMessage(in.stageText);
        return;
    }
    // Compared first, so that a note shown in the meantime, such as one from statusNote, is not
    // wiped out.
    if (bar && !in.stageText.isEmpty() && bar->currentMessage() == in.stageText)
        bar->clearMessage();
    in.stageText.clear();
    if (stage != VelkoraInspectDone)
        return;
    std::wstring text;
    const bool report = in.reportPending;
    const bool pending = in.problemsPending;
    // Reset before publishing, so one Done uses up one deferProblems call and a later Done cannot
    // repeat the message.
    in.problemsPending = in.reportPending = false;
    // publishProblems stands first in the condition on purpose: the pane and count are refreshed
    // even when nothing was deferred, and the pending flag decides just about the message box.
    if (!publishProblems(text) || !pending)
        return;
    if (report && !text.empty())
        UtensilPrompt::MessageBox(frame, text, L"Velkoraデータ読込", UTENSIL_MB_OK);
}

// Shared by links, problems, search hits and clicks. It takes the document's lock itself, so a
// caller must have released its own lock before calling.
bool Manager::SelectRecord(const std::wstring& fileName, int id, bool moveCamera)
{
    VistaDocItemVKV* doc = GetDocItem();
    VistaViewItemVKV* view = GetViewItem();
    if (!doc || !view)
        return false;
    // Tries the lock instead of waiting, because a load holding it exclusively would freeze the
    // window until it ended.
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    const std::shared_ptr<VelkoraLoadedMap> map = doc->LoadedMap();
    if (!map)
        return false;
    // Describing and selecting a record need both the graph and the pick index. While either is
    // still being built the status bar says which, and the selection stays as it was.
    if (!map->graph || !map->pick) {
        statusNote(map->pick ? kCheckPending : kIndexPending);
        return false;
    }
    // Looked up before anything changes, so an unknown record leaves the old selection and pane in
    // place.
    const VelkoraRecordView record = VelkoraDescribeRecord(*map, fileName, id);
    if (!record.found)
        return false;
    const VelkoraPickIndex* pick = map->pick.get();
    VelkoraSelection& sel = view->Selection();
    sel.Select(*map, fileName, id);
    // Negative when the record has no element in the pick index; the box below then comes from the
    // record's own primitives alone.
    const int element = sel.Element();
    if (m_inspect && m_inspect->attributes) {
        AttributePane* pane = m_inspect->attributes;
        pane->Show(record);
        pane->show();
        pane->raise();
    }
    if (moveCamera) {
        // Centre it, filling about a third of the view, keeping the view direction.
        GPoint3d lo(1e100, 1e100, 1e100), hi(-1e100, -1e100, -1e100);
        // Widens the box lo..hi to take in p. The box starts inverted at ±1e100, so the first
        // point sets both corners.
        auto grow = [&](const GPoint3d& p) {
            lo = GPoint3d(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = GPoint3d(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        };
        if (element >= 0) {
            const auto& el = pick->GetElement(element);
            // An element with an empty box has lo above hi; growing by its corners would spoil the
            // result.
            if (el.lo[0] <= el.hi[0]) {
                grow(GPoint3d(el.lo[0], el.lo[1], el.lo[2]));
                grow(GPoint3d(el.hi[0], el.hi[1], el.hi[2]));
            }
        }
        // Here kind doubles as the number of vertices in v, so exactly that many are read.
        for (const auto& p : sel.RecordPrimitives())
            for (int k = 0; k < p.kind; ++k)
                grow(p.v[k]);
        // Still inverted when nothing was added. The record is then selected without moving the
        // camera.
        if (lo.x <= hi.x) {
            const GPoint3d c((lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2);
            // Half the box's diagonal: a box of 6 by 8 by 0 gives r = 5.
            double r = std::sqrt((hi.x - lo.x) * (hi.x - lo.x) + (hi.y - lo.y) * (hi.y - lo.y) +
                                 (hi.z - lo.z) * (hi.z - lo.z)) /
                       2.0;
            // A single point has r = 0, which would zoom in without limit. The floor is 5.0
            // converted to the drawing's scale; if the conversion fails, r stays as computed.
            double minR = 0.0;
            if (doc->GetNPoints().ToNormalValue(5.0, minR))
                r = std::max(r, minR);
            Lumen& lumen = view->GetGLView();
            if (lumen.Is2DMode()) {
                lumen.SetCenter2d(GPoint(c.x, c.y));
                // The window is 6r wide around an object 2r across, hence the third of the view.
                // With r = 5 it reaches 15 to each side of the centre.
                lumen.ZoomArea2d(GRect(c.x - 3 * r, c.y - 3 * r, c.x + 3 * r, c.y + 3 * r));
            } else {
                double fovy = 45, aspect = 1, zNear = 0, zFar = 0;
                lumen.getPerspectiveParam(fovy, aspect, zNear, zFar);
                GPoint3d eye[3];
                lumen.getEyeVector(eye);
                // eye[0] is the eye and eye[1] the point looked at, the same order in which pts is
                // filled below.
                GVector3d dir(eye[1].x - eye[0].x, eye[1].y - eye[0].y, eye[1].z - eye[0].z);
                dir.ToUnit();
                // Tangent of half the opening angle: fovy is in degrees, so halving and converting
                // to radians gives the division by 360.
                const double t = std::tan(fovy * 3.14159265358979323846 / 360.0);
                // At this distance half the view's height equals 3r. For r = 5 and fovy 45 the
                // tangent is about 0.414 and the distance about 36.2. The fallback of 1 avoids
                // dividing by zero.
                const double dist = 3.0 * r / (t > 0 ? t : 1.0);
                GPoint3d pts[3];
                pts[0] = GPoint3d(c.x - dir.x * dist, c.y - dir.y * dist, c.z - dir.z * dist);
                pts[1] = c;
                // Derived from the new eye and target, so both must be set before this call.
                lumen.calcUpwardVector(pts, 0.0, pts[2]);
                lumen.setEyeMatrix(pts);
            }
        }
    }
    lock.unlock();
    UpdateView();
    return true;
}

// While measuring, a click adds a point; otherwise it selects the element there or clears the
// selection. Without a pick index it does neither, and with a map present the status bar says why.
void Manager::ClickView(QPoint pt)
{
    VistaDocItemVKV* doc = GetDocItem();
    VistaViewItemVKV* view = GetViewItem();
    if (!doc || !view)
        return;
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const std::shared_ptr<VelkoraLoadedMap> map = doc->LoadedMap();
    const VelkoraPickIndex* pick = map ? map->pick.get() : nullptr;
    if (!pick) {
        if (map)
            statusNote(kIndexPending);
        return;
    }
    const VelkoraPickCamera camera = VelkoraPickCamera::FromView(view->GetGLView());
    if (IsMeasuring()) {
        // Measuring snaps to map points. A click with none within the radius is ignored and keeps
        // the points set so far.
        const VelkoraPickHit hit = pick->NearestPoint(camera, pt.x(), pt.y(), kPickRadius);
        if (!hit)
            return;
        std::vector<GPoint3d> pts = view->Selection().MeasurePoints();
        std::vector<GPoint3d>& exact = m_inspect->measureMap;
        // A third click starts a new measurement, with the clicked point as its start.
        if (pts.size() >= 2) {
            pts.clear();
            exact.clear();
        }
        int pid = 0;
        pts.push_back(pick->MapPoint(hit.index, &pid));
        // Exact map coordinates from the point table.
        GPoint3d mp = map->ToMap(pts.back());
        const int pt = map->FindKind(1);
        // The table's own values are preferred, as they have not been through the drawing scale.
        // The coordinates converted above stand when the table or the record is missing or is not
        // a point.
        if (const auto* p = pt >= 0 ? dynamic_cast<const VKPointObj*>(map->tables[pt].GetData(pid)) : nullptr)
            mp = GPoint3d(p->Bx(), p->Ly(), p->H());
        // Brings the list to one less than pts before the new point is added, so that exact[i]
        // still matches pts[i].
        exact.resize(pts.size() - 1);
        exact.push_back(mp);
        view->Selection().SetMeasurePoints(pts);
        std::wstring text = L"距離計測: 点 " + std::to_wstring(pid) + L" から終点をクリックしてください";
        if (pts.size() == 2) {
            // Differences are end minus start, so the height difference keeps its sign. For 3, 4
            // and 12 the horizontal distance is 5, the slope distance 13 and the height difference
            // 12.
            const double dx = exact[1].x - exact[0].x, dy = exact[1].y - exact[0].y,
                         dz = exact[1].z - exact[0].z;
            const double horizontal = std::sqrt(dx * dx + dy * dy);
            text = L"距離 " + VelkoraFixed3(std::sqrt(horizontal * horizontal + dz * dz)) +
                   L" m / 水平距離 " + VelkoraFixed3(horizontal) + L" m / 高低差 " + VelkoraFixed3(dz) +
                   L" m";
        }
        if (m_inspect && m_inspect->measure) {
            m_inspect->measure->setText(q(text));
            m_inspect->measure->show();
        }
        lock.unlock();
        UpdateView();
        return;
    }
    const VelkoraPickHit hit = pick->Pick(camera, pt.x(), pt.y(), kPickRadius);
    if (!hit) {
        lock.unlock();
        ClearSelection();
        return;
    }
    const VelkoraPickIndex::Element& el = pick->GetElement(hit.index);
    // File and id are copied out while the lock is held. It must be released before SelectRecord,
    // since locking a shared_mutex again on a thread that already holds it is undefined.
    const std::wstring file = el.block ? el.block->GetFileName() : std::wstring();
    const int id = el.id;
    lock.unlock();
    // The camera stays put, as the clicked element is already in view.
    if (!SelectRecord(file, id, false)) {
        // An element whose record is not kept still shows as selected.
        view->Selection().Set(file, id, hit.index);
        UpdateView();
    }
}

void Manager::ClearSelection()
{
    VistaViewItemVKV* view = GetViewItem();
    // Remembered before clearing, so that a redraw is asked for only when a selection was really
    // removed.
    const bool had = view && !view->Selection().IsEmpty();
    if (view)
        view->Selection().Clear();
    if (m_inspect && m_inspect->attributes)
        m_inspect->attributes->Clear();
    if (had)
        UpdateView();
}

bool Manager::HasSelection() const
{
    VistaViewItemVKV* view = GetViewItem();
    return view && !view->Selection().IsEmpty();
}

// Takes the text from the attribute pane rather than the map, so it needs no lock and matches what
// the pane holds.
std::wstring Manager::SelectionText() const
{
    if (!HasSelection() || !m_inspect || !m_inspect->attributes)
        return {};
    return m_inspect->attributes->View().ToText();
}

void Manager::CopySelection() const
{
    const std::wstring text = SelectionText();
    // With nothing selected the clipboard keeps its present content.
    if (!text.empty())
        QApplication::clipboard()->setText(q(text));
}

bool Manager::IsMeasuring() const { return m_inspect && m_inspect->measuring; }

// Switching either way drops the measured points, so switching on while already on starts afresh.
void Manager::SetMeasuring(bool on)
{
    if (!m_inspect)
        return;
    m_inspect->measuring = on;
    m_inspect->measureMap.clear();
    if (VistaViewItemVKV* view = GetViewItem())
        view->Selection().SetMeasurePoints({});
    if (m_inspect->measure) {
        m_inspect->measure->setText(on ? QStringLiteral("距離計測: 始点をクリックしてください") : QString());
        m_inspect->measure->setVisible(on);
    }
    UpdateView();
}

// Returns an empty text while a load holds the lock or no map is there, which blanks the cursor
// label until a later move.
std::wstring Manager::CursorText(QPoint pt) const
{
    VistaDocItemVKV* doc = GetDocItem();
    VistaViewItemVKV* view = GetViewItem();
    if (!doc || !view)
        return {};
    std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
    if (!lock.owns_lock())
        return {};
    const std::shared_ptr<VelkoraLoadedMap> map = doc->LoadedMap();
    if (!map)
        return {};
    GPoint3d mn, mx;
    // The lower z of these bounds is passed on as the height for the cursor's position; the min
    // makes it independent of which corner holds it.
    doc->GetNPoints().GetNormalizedMinMax(mn, mx);
    return map->CursorText(VelkoraPickCamera::FromView(view->GetGLView()), pt.x(), pt.y(),
                           std::min(mn.z, mx.z));
}

// Builds the field on first use and then reuses it. The last query stays in it, selected, so
// typing replaces it and Return repeats it.
void Manager::ShowGoTo()
{
    if (!m_inspect)
        return;
    Inspection& in = *m_inspect;
    VistaViewItemVKV* view = GetViewItem();
    QWidget* host = view ? view->GetGLView().PaneWnd() : nullptr;
    if (!host)
        host = GetFrameWndEx();
    if (!host)
        return;
    // Also true after Qt has deleted the field along with its host, in which case it is built
    // again.
    if (!in.goTo) {
        in.goTo = new QFrame(host);
        in.goTo->setObjectName(QStringLiteral("goToField"));
        in.goTo->setFrameShape(QFrame::StyledPanel);
        in.goTo->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(in.goTo);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->setSpacing(2);
        in.goToEdit = new QLineEdit(in.goTo);
        in.goToEdit->setPlaceholderText(QStringLiteral("検索: lane 1324 / point 97 / lane.csv 1324 / 97"));
        in.goToEdit->setMinimumWidth(280);
        layout->addWidget(in.goToEdit);
        in.goToMessage = new QLabel(in.goTo);
        in.goToMessage->setStyleSheet(QStringLiteral("color: #c00000;"));
        in.goToMessage->hide();
        layout->addWidget(in.goToMessage);
        in.goToHits = new QListWidget(in.goTo);
        in.goToHits->hide();
        layout->addWidget(in.goToHits);
        // The field is the context object, so the connection ends when the field is destroyed.
        QObject::connect(in.goToEdit, &QLineEdit::returnPressed, in.goTo, [this] {
            const std::wstring error = GoTo(m_inspect->goToEdit->text().toStdWString());
            if (!error.empty()) {
                m_inspect->goToMessage->setText(q(error));
                m_inspect->goToMessage->show();
            } else {
                m_inspect->goToMessage->hide();
            }
            // The message and the hit list appear or vanish with each search, so the field is
            // resized to fit.
            m_inspect->goTo->adjustSize();
        });
        // Reads back the file and id that GoTo stored in the item. Activation covers the keyboard;
        // the click handler below makes a single click enough on platforms that activate by double
        // click.
        QObject::connect(in.goToHits, &QListWidget::itemActivated, in.goTo, [this](QListWidgetItem* item) {
            SelectRecord(item->data(Qt::UserRole).toString().toStdWString(),
                         item->data(Qt::UserRole + 1).toInt(), true);
        });
        QObject::connect(in.goToHits, &QListWidget::itemClicked, in.goTo, [this](QListWidgetItem* item) {
            SelectRecord(item->data(Qt::UserRole).toString().toStdWString(),
                         item->data(Qt::UserRole + 1).toInt(), true);
        });
    }
    // Leftovers of the previous search are hidden before resizing, so the field opens at its small
    // size.
    in.goToMessage->hide();
    in.goToHits->hide();
    in.goTo->adjustSize();
    in.goTo->move(8, 8);
    in.goTo->show();
    in.goTo->raise();
    in.goToEdit->setFocus();
    in.goToEdit->selectAll();
}

std::wstring Manager::GoTo(const std::wstring& query)
{
    VistaDocItemVKV* doc = GetDocItem();
    if (!doc)
        return L"地図が読み込まれていません";
    std::vector<std::pair<std::wstring, int>> hits; // file, id
    {
        // The lock is confined to this block: the hits are copied out as file and id, and
        // SelectRecord then takes the lock itself.
        std::shared_lock<std::shared_mutex> lock(doc->DataMutex(), std::try_to_lock);
        if (!lock.owns_lock())
            return L"読み込み中です";
        const std::shared_ptr<VelkoraLoadedMap> map = doc->LoadedMap();
        if (!map)
            return L"地図が読み込まれていません";
        if (!map->graph || !map->pick) {
            statusNote(map->pick ? kCheckPending : kIndexPending);
            return map->pick ? kCheckPending : kIndexPending;
        }
        const VelkoraSearchResult r = VelkoraSearch(*map->graph, query);
        switch (r.Status) {
        case VelkoraSearchStatus::Empty:
            return L"テーブル名と ID を入力してください (例: lane 1324)";
        case VelkoraSearchStatus::BadQuery:
            return L"「テーブル名 ID」か ID で入力してください (例: lane 1324, 97)";
        case VelkoraSearchStatus::UnknownTable:
            return L"テーブル「" + r.Table + L"」はありません";
        case VelkoraSearchStatus::NotFound:
            return L"ID " + std::to_wstring(r.Id) + L" は" +
                   (r.Table.empty() ? std::wstring(L"どのテーブルにも") : L"「" + r.Table + L"」に") +
                   L"ありません";
        case VelkoraSearchStatus::Found:
            break;
        }
        for (const VelkoraRecordKey& k : r.Hits) {
            const VKBaseObj* o = map->graph->Object(k);
            // A key without an object is skipped, so the list can end up empty even after a Found
            // status; that case is answered below.
            if (o)
                hits.emplace_back(map->graph->Table(k.Table).FileName, o->ID());
        }
    }
    if (hits.empty())
        return L"見つかりません";
    if (m_inspect && m_inspect->goToHits)
        m_inspect->goToHits->hide();
    if (hits.size() == 1) {
        SelectRecord(hits.front().first, hits.front().second, true);
        return {};
    }
    // A bare number can match in several tables, for example 97 in two of them. The choice is left
    // to the user, and the empty return means no error.
    if (m_inspect && m_inspect->goToHits) {
        QListWidget* list = m_inspect->goToHits;
        list->clear();
        for (const auto& h : hits) {
            auto* item = new QListWidgetItem(q(h.first + L"  " + std::to_wstring(h.second)), list);
            item->setData(Qt::UserRole, q(h.first));
            item->setData(Qt::UserRole + 1, h.second);
        }
        // Allows 18 pixels a row for up to 8 rows, plus 6 for the border: 3 hits give 60, 20 hits
        // give 150 and a scroll bar.
        list->setMaximumHeight(18 * std::min<int>(8, static_cast<int>(hits.size())) + 6);
        list->show();
        if (m_inspect->goTo)
            m_inspect->goTo->adjustSize();
    }
    return {};
}
