/*
 * Supplies the do-nothing defaults of the drawing and mouse hooks. The two that return a value
 * answer "not handled": 0 lets event processing go on, and false lets the view apply its default
 * wheel zoom.
 */
#include "LumenEvents.h"

LumenDrawEvent::~LumenDrawEvent() = default;
void LumenDrawEvent::OnDraw(Lumen*) {}
void LumenDrawEvent::OnRenderScene(Lumen*) {}
int LumenDrawEvent::onMessage(Lumen*, QEvent*, qintptr*) { return 0; }
void LumenDrawEvent::OnPaintB(Lumen*, QPainter&) {}

LumenMouseEvent::~LumenMouseEvent() = default;
void LumenMouseEvent::onLButtonDown(unsigned int, QPoint) {}
void LumenMouseEvent::onMouseMove(unsigned int, QPoint) {}
void LumenMouseEvent::onLButtonUp(unsigned int, QPoint) {}
bool LumenMouseEvent::onMouseWheel(unsigned int, short, QPoint) { return false; }
void LumenMouseEvent::onLButtonDblClk(unsigned int, QPoint) {}
void LumenMouseEvent::onRButtonDown(unsigned int, QPoint) {}
void LumenMouseEvent::onRButtonUp(unsigned int, QPoint) {}
