// A SANE source's own dialog inside a Qt application (offscreen), reached by an
// acquisition with the source's dialog shown: Scan takes its choices, Cancel closes.
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "tests/scan/scan_run.h"
#include "tests/support/sane_rig.h"

namespace pagimo::scan {
namespace {

using testing::SaneTestConfig;
using testing::ScanRig;

// Answers the source's dialog once it is shown: colour, 75 dpi, the feeder, a 20 mm
// square, then Scan (accept) or Cancel.
void AnswerSaneDialog(bool scan) {
    QTimer::singleShot(0, [scan] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog == nullptr || dialog->objectName() != "SaneSource" || !dialog->isVisible()) continue;
            EXPECT_EQ(dialog->windowTitle(), "Noname frontend-tester (test:0)");
            auto* mode = dialog->findChild<QComboBox*>("Mode");
            auto* resolution = dialog->findChild<QComboBox*>("Resolution");
            auto* source = dialog->findChild<QComboBox*>("Source");
            auto* right = dialog->findChild<QDoubleSpinBox*>("Right");
            auto* bottom = dialog->findChild<QDoubleSpinBox*>("Bottom");
            ASSERT_TRUE(mode && resolution && source && right && bottom);
            EXPECT_EQ(mode->count(), 3);
            mode->setCurrentIndex(mode->findText("Color"));
            resolution->setCurrentIndex(resolution->findText("75 dpi"));
            source->setCurrentIndex(source->findText("Automatic Document Feeder"));
            right->setValue(20);
            bottom->setValue(20);
            scan ? dialog->accept() : dialog->reject();
            return;
        }
        ADD_FAILURE() << "no source dialog";
    });
}

TEST(SaneDialog, ScanTakesTheChoicesAndCancelClosesTheSource) {
    unsetenv("PAGIMO_SCAN_SCRIPT");
    SaneTestConfig::Shared().Write({{"test-picture", "Grid"}});
    ScanRig rig;
    rig.io.Capabilities();
    rig.params().ShowSourceUI = true;

    AnswerSaneDialog(true);
    EXPECT_TRUE(rig.io.AcquirePages());
    ASSERT_EQ(rig.pages.ImageCount(), 10) << "the feeder's pages";
    EXPECT_EQ(rig.pages.Bitmap(0).PixelFormat(), formats::TIEPixelFormat::ie24RGB);
    EXPECT_EQ(rig.pages.ImageWidth(0), 59);  // 20 mm at 75 dpi
    EXPECT_EQ(rig.pages.Params(0).DpiX, 75);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);

    rig.pages.ClearImages();
    AnswerSaneDialog(false);
    EXPECT_FALSE(rig.io.AcquirePages());
    EXPECT_EQ(rig.pages.ImageCount(), 0);
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

}  // namespace
}  // namespace pagimo::scan
