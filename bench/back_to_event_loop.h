#pragma once
// For window benchmarks that call a handler in a loop of their own rather
// than from the program's event loop.

#include <QCoreApplication>
#include <QEvent>

// What the event loop does once a handler returns and processEvents alone
// does not: deletes the objects let go with deleteLater (the chart's old
// axes and their items, after each run shown). Without it they stay in the
// scene and every paint and run grows slower, run by run.
inline void BackToEventLoop() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
