// The manager's selection dialog plugin, reached from the application side's
// ChooseSource inside a Qt application (offscreen).
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "tests/scan/scan_run.h"

namespace pagimo::scan {
namespace {

using testing::ScanRig;
using testing::ScriptFolder;

// Answers the dialog once it is shown: picks row (or none) and accepts or rejects.
void AnswerDialog(int row, bool accept) {
    QTimer::singleShot(0, [row, accept] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (dialog == nullptr || dialog->objectName() != "SelectSource" || !dialog->isVisible()) continue;
            auto* list = dialog->findChild<QListWidget*>("Sources");
            ASSERT_NE(list, nullptr);
            EXPECT_EQ(list->count(), 3);
            list->setCurrentRow(row);
            accept ? dialog->accept() : dialog->reject();
            return;
        }
        ADD_FAILURE() << "no selection dialog";
    });
}

TEST(SelectDialog, TheChosenRowBecomesTheCurrentSource) {
    ScriptFolder folder("[source]\nname = Alpha\n[source]\nname = Beta\n[source]\nname = Gamma\n");
    ScanRig rig;
    AnswerDialog(2, true);
    EXPECT_TRUE(rig.io.ChooseSource());
    EXPECT_EQ(rig.params().CurrentSourceIndex, 2);
    EXPECT_EQ(rig.io.SourceNames(rig.params().CurrentSourceIndex), "Gamma");
    EXPECT_EQ(testing::ManagerOpenCount(rig.params()), 0);
}

TEST(SelectDialog, CancelMakesTheFirstSourceCurrent) {
    ScriptFolder folder("[source]\nname = Alpha\n[source]\nname = Beta\n[source]\nname = Gamma\n");
    ScanRig rig;
    rig.params().CurrentSourceIndex = 1;
    AnswerDialog(1, false);
    EXPECT_FALSE(rig.io.ChooseSource());
    EXPECT_EQ(rig.params().CurrentSourceIndex, 0);
}

}  // namespace
}  // namespace pagimo::scan
