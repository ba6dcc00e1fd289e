// GoogleTest main for the tests that run the real OCR engine on rendered pages.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include <cstdlib>

// One QGuiApplication for the text rendering, on the offscreen platform unless one is
// named; one engine thread per run, as the tests run engines side by side.
int main(int argc, char** argv) {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("OMP_THREAD_LIMIT", "1", 1);
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
