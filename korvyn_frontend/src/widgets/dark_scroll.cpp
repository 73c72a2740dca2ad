/*
 * Builds a frameless vertical scroll area for the dark screens and, when given content, installs
 * it; the area is returned without a parent for the caller to place.
 */
#include "dark_scroll.h"

namespace korvyn::client {

QScrollArea* makeDarkScrollArea(QWidget* content) {
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Transparency also reaches the viewport's child, the content, and zero-height arrow lines leave
  // only the 8 px handle track.
  scroll->setStyleSheet(
      "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
      " QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }"
      " QScrollBar::handle:vertical { background: rgba(88,166,255,0.25); border-radius: 4px; min-height: 32px; }"
      " QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
      " QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }");
  if (content) scroll->setWidget(content);
  return scroll;
}

}  // namespace korvyn::client
