// The quick upright check on rendered pages: only level pages of upright text pass it;
// every page turned or upside down, whatever its script, is left to the engine.
#include "ocr/upright_check.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "app/assets/text_render.h"
#include "formats/pixel_convert.h"
#include "ocr/rotation.h"
#include "tests/ocr/turned_page.h"

namespace pagimo::ocr {
namespace {

using formats::TIEBitmap;

struct NamedPage {
    std::string name;
    TIEBitmap page;
    std::optional<bool> standing;  // what the check says of it as it stands; nullopt: either
};

std::vector<NamedPage> pages() {
    std::vector<NamedPage> all;
    for (std::size_t i = 0; i < 3; ++i)
        all.push_back({"sample " + std::to_string(i), assets::toBilevel(test::renderSampleGreyPage(i)), true});
    all.push_back(
        {"grey sample",
         formats::ConvertedCopy(assets::toColour(test::renderSampleGreyPage(1)), formats::TIEPixelFormat::ie8g),
         true});
    const QString greek = QString::fromUtf8(
        "Η γρήγορη καφέ αλεπού πηδά πάνω από τον τεμπέλη σκύλο. Ο συγγραφέας έγραψε το βιβλίο "
        "του σε μια μικρή πόλη κοντά στη θάλασσα, όπου περνούσε τα καλοκαίρια με την οικογένειά "
        "του. Κάθε πρωί περπατούσε στην παραλία και σκεφτόταν τις επόμενες σελίδες.");
    all.push_back(
        {"Greek", assets::toBilevel(assets::renderTextPage("Ελληνικά", greek + "\n\n" + greek)), std::nullopt});
    // One heading, and the heading alone lying on its side.
    const TIEBitmap heading = assets::toBilevel(assets::renderTextPage("A heading on its own", ""));
    all.push_back({"heading", heading, false});
    TIEBitmap blank;
    EXPECT_TRUE(blank.Allocate(2480, 3508, formats::TIEPixelFormat::ie1g));
    std::fill(blank.Pixels().begin(), blank.Pixels().end(), std::uint8_t{0xFF});
    all.push_back({"blank", blank, false});
    return all;
}

TEST(UprightCheck, OnlyUprightLevelTextPasses) {
    for (const NamedPage& p : pages()) {
        for (const int turns : {0, 1, 2, 3}) {
            SCOPED_TRACE(p.name + " turned " + std::to_string(90 * turns));
            const bool upright = looksUpright(rotateQuarterTurns(p.page, turns));
            if (turns != 0) {
                EXPECT_FALSE(upright) << "a turned page passed";
            } else if (p.standing) {
                EXPECT_EQ(upright, *p.standing);
            }
        }
    }
    EXPECT_FALSE(looksUpright(TIEBitmap{}));
}

// A crooked page is checked once it is straightened; as it lies its lines run into each
// other and it is left to the engine.
TEST(UprightCheck, CrookedPagesAreCheckedLevel) {
    const QImage grey = test::renderSampleGreyPage(2);
    EXPECT_FALSE(looksUpright(test::turnedBilevelPage(grey, 6.0)));
    EXPECT_TRUE(looksUpright(test::turnedBilevelPage(grey, 0.3)));
}

}  // namespace
}  // namespace pagimo::ocr
