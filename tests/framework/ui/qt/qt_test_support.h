// Helpers for tests that drive Qt's windows on its offscreen platform.
#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QWidget>

#include <functional>

// Delivers everything posted so far (messages, queued calls) and deletes the
// widgets of destroyed windows.
inline void DrainEvents() {
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

// Runs step with the modal window once the next modal loop is running: the
// call waits in the event queue, which only a modal loop empties.
inline void WhenModal(std::function<void(QWidget*)> step) {
  QMetaObject::invokeMethod(
      qApp, [step = std::move(step)] { step(QApplication::activeModalWidget()); }, Qt::QueuedConnection);
}

// Makes the widget's window the active one, as a click on it would, so that
// its keyboard shortcuts take keys; activation arrives on the event loop.
inline bool ActivateWindow(QWidget* pWidget) {
  pWidget->activateWindow();
  return QTest::qWaitForWindowActive(pWidget, 2000);
}
