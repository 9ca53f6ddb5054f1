/*
 * Starting, ending and detaching a command all go to EaselRegistry, which reaches the command's
 * state record through EaselCommandTraits. The getters read that same record. The other virtual
 * functions are empty or return 0, so a derived command overrides just the ones it needs.
 */
#include "EaselPrivate.h"

EaselCommand::EaselCommand() : d(std::make_unique<ViewCommandState>()) {}

// This body runs before d is freed, so Detach can still reach the state record through
// EaselCommandTraits::State.
EaselCommand::~EaselCommand() { EaselRegistry::Detach(this); }

bool EaselCommand::Run(int id, int group, bool exclusive, bool autoDelete)
{
    return EaselRegistry::Run(this, id, group, exclusive, autoDelete);
}

void EaselCommand::Exit(bool abort) { EaselRegistry::Exit(this, abort); }

int EaselCommand::CommandID() const { return d->id; }
int EaselCommand::GroupID() const { return d->group; }
bool EaselCommand::IsAutoDelete() const { return d->autoDelete; }
bool EaselCommand::IsRunning() const { return d->running; }

void EaselCommand::OnBegin() {}
void EaselCommand::OnEnd() {}
void EaselCommand::OnAbort() {}
void EaselCommand::onClick(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onMouseMove(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onLButtonDown(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onLButtonUp(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onRButtonDown(Easel*, unsigned int, const QPoint&) {}
void EaselCommand::onRButtonUp(Easel*, unsigned int, const QPoint&) {}

int EaselCommand::onMessage(Easel*, QEvent*, qintptr*) { return 0; }
void EaselCommand::OnPaintA(Easel*, QPainter&) {}
void EaselCommand::OnPaintB(Easel*, QPainter&) {}
int EaselCommand::onSetCursor(Easel*) { return 0; }
