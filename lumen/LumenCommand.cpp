/*
 * Forwards the life cycle of an interactive command to LumenRegistry and gives its hooks empty
 * bodies, so a subclass overrides only those it needs. Run state sits in a private
 * ViewCommandState that the accessors read.
 */
#include "LumenPrivate.h"

#include <QWidget>

LumenCommand::LumenCommand() : d(std::make_unique<ViewCommandState>()) {}

// Detaches in the body, while d still exists; members are destroyed only afterwards.
LumenCommand::~LumenCommand() { LumenRegistry::Detach(this); }

bool LumenCommand::Run(int id, int group, bool exclusive, bool autoDelete)
{
    return LumenRegistry::Run(this, id, group, exclusive, autoDelete);
}

void LumenCommand::Exit(bool abort) { LumenRegistry::Exit(this, abort); }

int LumenCommand::CommandID() const { return d->id; }
int LumenCommand::GroupID() const { return d->group; }
bool LumenCommand::IsAutoDelete() const { return d->autoDelete; }
bool LumenCommand::IsRunning() const { return d->running; }

void LumenCommand::GLBegin() {}
void LumenCommand::GLEnd() {}
void LumenCommand::GLAbort() {}
void LumenCommand::onClick(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onMouseMove(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onLButtonDown(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onLButtonUp(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onRButtonDown(Lumen*, unsigned int, const QPoint&) {}
void LumenCommand::onRButtonUp(Lumen*, unsigned int, const QPoint&) {}

int LumenCommand::onSetCursor(Lumen* view)
{
    if (view && view->PaneWnd())
        view->PaneWnd()->setCursor(Lumen::LoadCursor(Lumen::CursorCross));
    // Non-zero stops Lumen_Data::UpdateCursor from unsetting the cursor; an override that returns
    // 0 gets the widget's default back.
    return 1;
}
