#pragma once

#include <QScrollArea>

namespace korvyn::client {

// A frameless, transparent scroll area with a slim blue scroll bar, as the
// dark screens use.
QScrollArea* makeDarkScrollArea(QWidget* content = nullptr);

}  // namespace korvyn::client
