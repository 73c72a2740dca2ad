/*
 * Sets up the client's single main window, an application class that reports exceptions thrown
 * during event handling, and the dark palette. The window's stacked widget holds the page history.
 * The window registers itself as the global root on construction, so screens can reach it through
 * instance(), and clears that on destruction. Pages are added with push() and removed with pop()
 * or replaceAll(), both of which hand removed pages to deleteLater.
 */
#include "korvyn_app.h"

#include <QPalette>
#include <QStyleFactory>

#include "app/crash_report.h"

namespace korvyn::client {

namespace {
KorvynApp* g_root = nullptr;
}

bool KorvynApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // Returning false marks the event as unhandled, and the event loop keeps running.
    printCrashReport(std::current_exception());
    return false;
  }
}

void applyDarkTheme(QApplication& app) {
  app.setStyle(QStyleFactory::create("Fusion"));
  QPalette p;
  const QColor background(0xFF020810), surface(0xFF121212), primary(0xFF2E75B6), secondary(0xFF03DAC6),
      error(0xFFCF6679);
  p.setColor(QPalette::Window, background);
  p.setColor(QPalette::WindowText, Qt::white);
  p.setColor(QPalette::Base, surface);
  p.setColor(QPalette::AlternateBase, background);
  p.setColor(QPalette::Text, Qt::white);
  p.setColor(QPalette::Button, surface);
  p.setColor(QPalette::ButtonText, Qt::white);
  p.setColor(QPalette::Highlight, primary);
  p.setColor(QPalette::HighlightedText, Qt::black);
  p.setColor(QPalette::Link, secondary);
  p.setColor(QPalette::BrightText, error);
  p.setColor(QPalette::ToolTipBase, surface);
  p.setColor(QPalette::ToolTipText, Qt::white);
  p.setColor(QPalette::PlaceholderText, QColor(0xFF5A7A9A));
  app.setPalette(p);
}

KorvynApp::KorvynApp(QWidget* home) : window_control_(this), stack_(new QStackedWidget(this)) {
  // The most recently constructed window becomes the root.
  g_root = this;
  setWindowTitle("Korvyn");
  setCentralWidget(stack_);
  if (home) stack_->addWidget(home);
}

KorvynApp::~KorvynApp() {
  // Cleared only when no later window has taken over.
  if (g_root == this) g_root = nullptr;
}

KorvynApp* KorvynApp::instance() { return g_root; }

void KorvynApp::push(QWidget* page) {
  stack_->addWidget(page);
  stack_->setCurrentWidget(page);
}

void KorvynApp::pop() {
  // The last page is never popped, so the window is never left empty.
  if (stack_->count() <= 1) return;
  QWidget* top = stack_->currentWidget();
  stack_->removeWidget(top);
  // Deletion is deferred, so a page that calls pop() from its own handler is not destroyed in the
  // middle of that call.
  top->deleteLater();
  stack_->setCurrentIndex(stack_->count() - 1);
}

void KorvynApp::replaceAll(QWidget* page) {
  // Index 0 is taken each time because removal shifts the rest down; the stack is empty before the
  // new page goes on.
  while (stack_->count() > 0) {
    QWidget* w = stack_->widget(0);
    stack_->removeWidget(w);
    w->deleteLater();
  }
  push(page);
}

}  // namespace korvyn::client
