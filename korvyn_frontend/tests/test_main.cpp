// Test entry: the client's own application object, then all tests.
#include <gtest/gtest.h>

#include "app/korvyn_app.h"

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  korvyn::client::KorvynApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
