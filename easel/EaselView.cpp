#include "EaselPrivate.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

unsigned int MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    unsigned int f = 0;
    if (buttons & Qt::LeftButton)
        f |= 0x1;
    if (buttons & Qt::RightButton)
        f |= 0x2;
    if (mods & Qt::ShiftModifier)
        f |= 0x4;
    if (mods & Qt::ControlModifier)
        f |= 0x8;
    return f;
}

} // namespace

EaselEvent::~EaselEvent() = default;
int EaselEvent::onMessage(Easel*, QEvent*, qintptr*) { return 0; }
void EaselPaintEvent::OnPaintA(Easel*, QPainter&) {}
void EaselPaintEvent::OnPaintB(Easel*, QPainter&) {}

// ---- widget ----

EaselWidget::EaselWidget(Easel* view, QWidget* parent) : QWidget(parent), view_(view)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

EaselWidget::~EaselWidget()
{
    if (view_->d->widget == this)
        view_->d->widget = nullptr;
}

bool EaselWidget::event(QEvent* event)
{
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::Enter)
        view_->d->UpdateCursor();
    qintptr result = 0;
    if (view_->d->Hooks(event, &result))
        return true;
    return QWidget::event(event);
}

void EaselWidget::paintEvent(QPaintEvent*)
{
    const QImage image = view_->Render();
    QPainter painter(this);
    painter.drawImage(0, 0, image);
}

void EaselWidget::resizeEvent(QResizeEvent*)
{
    view_->d->size = size();
    view_->d->reuseImage = false;
}

void EaselWidget::mousePressEvent(QMouseEvent* event)
{
    EaselCommand* c = view_->d->activeCommand;
    if (!c)
        return;
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        c->onLButtonDown(view_, flags, event->position().toPoint());
    else if (event->button() == Qt::RightButton)
        c->onRButtonDown(view_, flags, event->position().toPoint());
}

void EaselWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (EaselCommand* c = view_->d->activeCommand)
        c->onMouseMove(view_, MouseFlags(event->buttons(), event->modifiers()), event->position().toPoint());
}

void EaselWidget::mouseReleaseEvent(QMouseEvent* event)
{
    EaselCommand* c = view_->d->activeCommand;
    if (!c)
        return;
    const unsigned int flags = MouseFlags(event->buttons(), event->modifiers());
    const QPoint pt = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        c->onLButtonUp(view_, flags, pt);
        if (view_->d->activeCommand == c)
            c->onClick(view_, flags, pt);
    } else if (event->button() == Qt::RightButton) {
        c->onRButtonUp(view_, flags, pt);
    }
}

// ---- record ----

std::vector<EaselCommand*> Easel_Data::GroupCommands() const
{
    if (!activeCommand)
        return {};
    return EaselRegistry::GroupCommands(groupId);
}

bool Easel_Data::Hooks(QEvent* event, qintptr* result)
{
    const std::vector<EaselEvent*> list = events;
    for (EaselEvent* e : list) {
        qintptr r = 0;
        if (e->onMessage(view, event, &r)) {
            *result = 1;
            return true;
        }
    }
    if (activeCommand) {
        const int r = activeCommand->onMessage(view, event, result);
        if (r) {
            *result = r;
            return true;
        }
    }
    return false;
}

void Easel_Data::UpdateCursor()
{
    if (!widget)
        return;
    if (activeCommand && activeCommand->onSetCursor(view))
        return;
    widget->unsetCursor();
}

// ---- Easel ----

Easel::Easel() : d(new Easel_Data(this)) { EaselRegistry::Register(this); }

Easel::~Easel()
{
    EaselRegistry::Unregister(this);
    if (d->widget) {
        EaselWidget* w = d->widget;
        d->widget = nullptr;
        delete w;
    }
    delete d;
}

bool Easel::Create(QWidget* parent)
{
    if (!parent || d->widget)
        return false;
    auto* w = new EaselWidget(this, parent);
    d->widget = w;
    w->setGeometry(parent->rect());
    d->size = parent->size();
    w->show();
    return true;
}

void Easel::ChangeViewSize(int w, int h)
{
    if (w > 0 && h > 0)
        d->size = QSize(w, h);
    if (d->widget)
        d->widget->setGeometry(0, 0, w, h);
    UpdateView();
}

void Easel::UpdateView()
{
    d->reuseImage = false;
    d->renderPending = true;
    if (d->widget)
        d->widget->update();
}

void Easel::InvalidateView()
{
    // A repaint of the A passes asked for and not yet done is kept.
    d->reuseImage = !d->renderPending;
    if (d->widget)
        d->widget->update();
}

QImage Easel::Render()
{
    const QSize size = d->widget ? d->widget->size() : d->size;
    if (size.isEmpty())
        return QImage();
    const std::vector<EaselCommand*> commands = d->GroupCommands();
    if (!d->reuseImage || d->content.size() != size) {
        d->content = QImage(size, QImage::Format_RGB32);
        d->content.fill(Qt::white);
        QPainter painter(&d->content);
        const std::vector<EaselPaintEvent*> list = d->paintEvents;
        for (EaselPaintEvent* e : list)
            e->OnPaintA(this, painter);
        for (EaselCommand* c : commands)
            c->OnPaintA(this, painter);
    }
    QImage back = d->content.copy();
    {
        QPainter painter(&back);
        const std::vector<EaselPaintEvent*> list = d->paintEvents;
        for (EaselPaintEvent* e : list)
            e->OnPaintB(this, painter);
        for (EaselCommand* c : commands)
            c->OnPaintB(this, painter);
    }
    d->reuseImage = false;
    d->renderPending = false;
    return back;
}

QWidget* Easel::PaneWnd() const { return d->widget; }
QWidget* Easel::BaseWnd() const { return d->widget ? d->widget->parentWidget() : nullptr; }

QRect Easel::FormRect() const { return d->widget ? d->widget->rect() : QRect(QPoint(0, 0), d->size); }

void Easel::AddEvent(EaselEvent* event)
{
    if (event)
        d->events.push_back(event);
}

void Easel::AddPaintEvent(EaselPaintEvent* event)
{
    if (event)
        d->paintEvents.push_back(event);
}

void Easel::GroupID(int id) { d->groupId = id; }
int Easel::GroupID() const { return d->groupId; }

void Easel::AddUserData(const wchar_t* name, unsigned long long value)
{
    if (name)
        d->userData.emplace(name, value);
}

unsigned long long Easel::GetUserData(const wchar_t* name) const
{
    if (!name)
        return 0;
    auto it = d->userData.find(name);
    return it == d->userData.end() ? 0 : it->second;
}

unsigned long long Easel::RemoveUserData(const wchar_t* name)
{
    if (!name)
        return 0;
    auto it = d->userData.find(name);
    if (it == d->userData.end())
        return 0;
    const unsigned long long v = it->second;
    d->userData.erase(it);
    return v;
}

EaselCommand* Easel::GetActiveCommand() const { return d->activeCommand; }
int Easel::GetViewCount() { return int(EaselRegistry::Views().size()); }

Easel* Easel::GetView(int index)
{
    const auto& views = EaselRegistry::Views();
    return index >= 0 && index < int(views.size()) ? views[size_t(index)] : nullptr;
}
