/*
 * Ties the host's documents and view widgets to the framework's 3D Lumen and 2D Easel views. A
 * document item joins the application in Init; a view item gets its widget in Init, builds its
 * drawing view in OnCreate and finds its document in OnInitialUpdate through the application's
 * list, so the document has to be registered first. Documents and views point at each other
 * without ownership, and each destructor cuts the link on the other side, so either may go first.
 */
#include "VistaPrivate.h"

#include <QWidget>

#include <algorithm>

namespace {

template <class T>
void Erase(std::vector<T*>& list, T* item)
{
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end())
        list.erase(it);
}

template <class T>
T* At(const std::vector<T*>& list, int index)
{
    return index >= 0 && index < int(list.size()) ? list[size_t(index)] : nullptr;
}

} // namespace

// ---- VistaDocItem ----

VistaDocItem::VistaDocItem() : d(new VistaDocItem_Data) {}

VistaDocItem::~VistaDocItem()
{
    // Views still listed here outlive the document, so their links are cut; otherwise their
    // destructors would later call RemoveViewItem on a dead object.
    for (VistaViewItem* v : d->views)
        v->d->docItem = nullptr;
    for (VistaGeneralViewItem* v : d->generalViews)
        v->d->docItem = nullptr;
    // The stored application may already be gone, so it is compared with the current one before it
    // is called.
    if (d->app && d->app == Vista::GetApp())
        d->app->RemoveDocItem(this);
    delete d;
}

void VistaDocItem::Init(Vista* app, QObject* doc)
{
    d->app = app;
    d->doc = doc;
    if (app)
        app->AddDocItem(this);
}

Vista* VistaDocItem::GetApp() const { return d->app; }
QObject* VistaDocItem::GetMFCDocument() const { return d->doc; }
int VistaDocItem::GetViewCount() const { return int(d->views.size()); }
VistaViewItem* VistaDocItem::GetViewItem(int index) const { return At(d->views, index); }

void VistaDocItem::AddViewItem(VistaViewItem* item)
{
    if (item)
        d->views.push_back(item);
}

void VistaDocItem::RemoveViewItem(VistaViewItem* item) { Erase(d->views, item); }
int VistaDocItem::GetGeneralViewCount() const { return int(d->generalViews.size()); }
VistaGeneralViewItem* VistaDocItem::GetGeneralViewItem(int index) const { return At(d->generalViews, index); }

void VistaDocItem::AddGeneralViewItem(VistaGeneralViewItem* item)
{
    if (item)
        d->generalViews.push_back(item);
}

void VistaDocItem::RemoveGeneralViewItem(VistaGeneralViewItem* item) { Erase(d->generalViews, item); }

// Refreshes the 3D views only; ViewCommand::Finish calls it on the application's documents when a
// command ends.
void VistaDocItem::UpdateAllViews()
{
    for (VistaViewItem* v : d->views)
        v->UpdateView();
}

void VistaDocItem::UpdateAllGeneralViews()
{
    for (VistaGeneralViewItem* v : d->generalViews)
        v->UpdateView();
}

void VistaDocItem::InvalidateAllGeneralViews()
{
    for (VistaGeneralViewItem* v : d->generalViews)
        v->InvalidateView();
}

// ---- VistaViewItem ----

VistaViewItem::VistaViewItem() : d(new VistaViewItem_Data(this)) {}

// After both calls neither the document's list nor the active view can hand out this item; delete
// d comes last because both calls read from it.
VistaViewItem::~VistaViewItem()
{
    if (d->docItem)
        d->docItem->RemoveViewItem(this);
    Vista_Data::ForgetActive(d->app, this, nullptr);
    delete d;
}

void VistaViewItem::OnDraw(Lumen*) {}
void VistaViewItem::OnRenderScene(Lumen*) {}
int VistaViewItem::onMessage(Lumen*, QEvent*, qintptr*) { return 0; }
void VistaViewItem::OnPaintB(Lumen*, QPainter&) {}
void VistaViewItem::onLButtonDown(unsigned int, QPoint) {}
void VistaViewItem::onMouseMove(unsigned int, QPoint) {}
void VistaViewItem::onLButtonUp(unsigned int, QPoint) {}
bool VistaViewItem::onMouseWheel(unsigned int, short, QPoint) { return false; }
void VistaViewItem::onLButtonDblClk(unsigned int, QPoint) {}
void VistaViewItem::onRButtonDown(unsigned int, QPoint) {}
void VistaViewItem::onRButtonUp(unsigned int, QPoint) {}

void VistaViewItem::Init(Vista* app, QWidget* view)
{
    d->app = app;
    d->view = view;
}

void VistaViewItem::OnCreate()
{
    if (!d->view)
        return;
    // The Lumen window has to exist before anything is attached; if Create fails, the group, user
    // data and handlers are left unset.
    if (!d->glView.Create(d->view))
        return;
    // The same id that Vista_Data::Run passes when it starts a command.
    d->glView.GroupID(Vista::ViewGroupID);
    // ViewCommand::Context reads this pointer back to find the item behind an event.
    d->glView.AddUserData(L"Vista", reinterpret_cast<unsigned long long>(this));
    d->glView.AddDrawEvent(d);
    d->glView.SetMouseEvent(d);
}

bool VistaViewItem::OnCreateOffscreen(const QSize& size)
{
    // False here means refused, with nothing changed, because a window or an offscreen view
    // already exists. False from the last line means only that there is no OpenGL context; the
    // view is wired all the same.
    if (d->glView.PaneWnd() || d->glView.IsOffscreen())
        return false;
    d->glView.CreateOffscreen(size); // without a context the 2D passes still run
    d->glView.GroupID(Vista::ViewGroupID);
    d->glView.AddUserData(L"Vista", reinterpret_cast<unsigned long long>(this));
    d->glView.AddDrawEvent(d);
    d->glView.SetMouseEvent(d);
    return d->glView.HasGLContext();
}

namespace {

// The document item of `app` that stands for `doc`, or null.
VistaDocItem* DocItemOf(Vista* app, QObject* doc)
{
    if (!app)
        return nullptr;
    for (int i = 0; i < app->GetDocCount(); ++i)
        if (VistaDocItem* item = app->GetDocItem(i); item->GetMFCDocument() == doc)
            return item;
    return nullptr;
}

} // namespace

void VistaViewItem::OnInitialUpdate(QObject* doc)
{
    // The document is recorded even when no item stands for it; an earlier attachment then stays
    // as it is.
    d->doc = doc;
    VistaDocItem* item = DocItemOf(d->app, doc);
    if (!item)
        return;
    // Leaving the old document first keeps the item listed once when it is attached again to the
    // same one.
    if (d->docItem)
        d->docItem->RemoveViewItem(this);
    d->docItem = item;
    item->AddViewItem(this);
}

Vista* VistaViewItem::GetApp() const { return d->app; }
VistaDocItem* VistaViewItem::GetDocItem() const { return d->docItem; }
Lumen& VistaViewItem::GetGLView() const { return d->glView; }
QWidget* VistaViewItem::GetMFCView() const { return d->view; }
void VistaViewItem::UpdateView() { d->glView.UpdateView(); }

void VistaViewItem::OnActivateView(int activate, QWidget* activated, QWidget* deactivated)
{
    if (d->app)
        d->app->OnActivateView(activate, activated, deactivated);
}

// ---- VistaGeneralViewItem ----

VistaGeneralViewItem::VistaGeneralViewItem() : d(new VistaGeneralViewItem_Data(this)) {}

VistaGeneralViewItem::~VistaGeneralViewItem()
{
    if (d->docItem)
        d->docItem->RemoveGeneralViewItem(this);
    Vista_Data::ForgetActive(d->app, nullptr, this);
    delete d;
}

void VistaGeneralViewItem::OnPaintA(Easel*, QPainter&) {}
void VistaGeneralViewItem::OnPaintB(Easel*, QPainter&) {}
int VistaGeneralViewItem::onMessage(Easel*, QEvent*, qintptr*) { return 0; }

void VistaGeneralViewItem::Init(Vista* app, QWidget* view)
{
    d->app = app;
    d->view = view;
}

void VistaGeneralViewItem::OnCreate()
{
    if (!d->view)
        return;
    // Unlike the 3D item, this one sets its group, handlers and user data before Create, so they
    // are in place when the window comes up.
    d->easel.GroupID(Vista::ViewGroupID);
    d->easel.AddEvent(d);
    d->easel.AddPaintEvent(d);
    d->easel.AddUserData(L"Vista", reinterpret_cast<unsigned long long>(this));
    d->easel.Create(d->view);
}

void VistaGeneralViewItem::OnInitialUpdate(QObject* doc)
{
    d->doc = doc;
    VistaDocItem* item = DocItemOf(d->app, doc);
    if (!item)
        return;
    if (d->docItem)
        d->docItem->RemoveGeneralViewItem(this);
    d->docItem = item;
    item->AddGeneralViewItem(this);
}

Vista* VistaGeneralViewItem::GetApp() const { return d->app; }
VistaDocItem* VistaGeneralViewItem::GetDocItem() const { return d->docItem; }
Easel& VistaGeneralViewItem::GetEasel() const { return d->easel; }
QWidget* VistaGeneralViewItem::GetMFCView() const { return d->view; }
void VistaGeneralViewItem::UpdateView() { d->easel.UpdateView(); }
void VistaGeneralViewItem::InvalidateView() { d->easel.InvalidateView(); }

// Reports to the application's separate tracking of the active 2D view; without an application the
// call does nothing.
void VistaGeneralViewItem::OnActivateView(int activate, QWidget* activated, QWidget* deactivated)
{
    if (d->app)
        d->app->OnActivateGeneralView(activate, activated, deactivated);
}
