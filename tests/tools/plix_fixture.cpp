/*
 * Plays the user for the window under test: it presses controls found by object name, sends mouse
 * events and answers the dialogs. start hands the window callbacks that take prepared answers from
 * the front of the fixture's queues and record what was asked, so answers must be queued before
 * the click that needs them. Queues and records survive a second start, and a test that starts
 * again clears what it counts. The file written back is judged separately, from the text tiffinfo
 * prints.
 */
#include "tests/tools/plix_fixture.h"

#include <QAction>
#include <QCoreApplication>
#include <QMouseEvent>
#include <cstdio>
#include <cstdlib>
#include <regex>

namespace pagimo::plix::testing {

std::vector<TiffinfoPage> tiffinfoPages(const fs::path& path) {
    std::string text;
    // The quotes keep a path with spaces in one piece for the shell. Warnings on stderr are
    // dropped, and a failed popen leaves the text empty, which gives no pages.
    if (FILE* pipe = ::popen(("tiffinfo '" + path.string() + "' 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, got);
        ::pclose(pipe);
    }
    std::vector<TiffinfoPage> pages;
    // Each match fills the groups of one alternative: 1 and 2 the size, 3 to 5 bits, samples and
    // compression, 6 and 7 the resolution. A directory heading matches without groups.
    const std::regex line(R"(Image Width: (\d+) Image Length: (\d+)|Bits/Sample: (\d+)|)"
                          R"(Samples/Pixel: (\d+)|Compression Scheme: ([^\n]+)|=== TIFF directory|)"
                          R"(Resolution: ([0-9.]+), ([0-9.]+))");
    for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
        const std::smatch& m = *it;
        // A heading opens a page and later matches fill it; fields that tiffinfo does not print
        // keep their defaults.
        if (m.str(0).starts_with("===")) pages.emplace_back();
        if (pages.empty()) continue;
        TiffinfoPage& page = pages.back();
        if (m[1].matched) page.width = std::stoi(m.str(1)), page.height = std::stoi(m.str(2));
        if (m[3].matched) page.bitsPerSample = std::stoi(m.str(3));
        if (m[4].matched) page.samplesPerPixel = std::stoi(m.str(4));
        if (m[5].matched) page.compression = m.str(5);
        if (m[6].matched) page.xResolution = std::stod(m.str(6)), page.yResolution = std::stod(m.str(7));
    }
    return pages;
}

// Names the path without creating the file; a test writes it before start.
void PlixTest::SetUp() { m_document = m_folder / "document.tif"; }

// The callbacks hold this, so the window goes while the queues and records they use still exist.
void PlixTest::TearDown() { m_form.reset(); }

void PlixTest::start(const std::optional<std::string>& argument) {
    Prompts prompts;
    prompts.confirm = [this](QWidget*, const QString& title, const QString& text) {
        m_questions.push_back(title + "|" + text);
        // An unprepared question is answered No, so a command that asks unexpectedly has no effect
        // but leaves its record.
        if (m_confirmAnswers.empty()) return false;
        const bool ok = m_confirmAnswers.front();
        m_confirmAnswers.pop_front();
        return ok;
    };
    prompts.choose = [this](QWidget*, const QString& title, const QString& text, const QStringList&) {
        m_questions.push_back(title + "|" + text);
        if (m_choiceAnswers.empty()) return -1;
        const int answer = m_choiceAnswers.front();
        m_choiceAnswers.pop_front();
        return answer;
    };
    prompts.chooseSaveFile = [this](QWidget*, const QString& suggested, bool& pdf) {
        m_suggestedNames.push_back(suggested);
        if (m_saveNames.empty()) return QString();
        const auto [name, asPdf] = m_saveNames.front();
        m_saveNames.pop_front();
        pdf = asPdf;
        return name;
    };
    prompts.chooseOpenFiles = [this](QWidget*) {
        if (m_openFiles.empty()) return QStringList();
        QStringList files = m_openFiles.front();
        m_openFiles.pop_front();
        return files;
    };
    prompts.showMessage = [this](QWidget*, const QString& text) { m_messages.push_back(text); };
    prompts.showError = [this](QWidget*, const QString& text) { m_errors.push_back(text); };
    prompts.terminate = [this] { ++m_terminated; };
    m_form = std::make_unique<PlixWindow>(argument.value_or(""), prompts);
    m_form->show();
    // Called directly, so the document is loaded when start returns and no event loop is needed.
    m_form->Timer1Timer();
}

QPushButton* PlixTest::button(const char* name) const {
    auto* found = m_form->findChild<QPushButton*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

void PlixTest::trigger(const char* name) const {
    auto* found = m_form->findChild<QAction*>(name);
    ASSERT_NE(found, nullptr) << name;
    found->trigger();
}

void PlixTest::clickThumbnail(int i, Qt::KeyboardModifiers modifiers) const {
    app::TImageEnMView* strip = m_form->Mview();
    const QPointF at = strip->ThumbRect(i).center();
    // sendEvent delivers at once, so the selection is up to date on return. On release the button
    // is no longer among those held, hence NoButton.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent event(type, at, strip->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(strip->viewport(), &event);
    }
}

QString PlixTest::label(const char* name) const {
    auto* found = m_form->findChild<QLabel*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found != nullptr ? found->text() : QString();
}

QRect PlixTest::placeOf(const char* name) const {
    const auto* widget = m_form->findChild<QWidget*>(name);
    EXPECT_NE(widget, nullptr) << name;
    if (widget == nullptr) return {};
    // Measured from the client area, so the height of the menus does not shift the result.
    return {widget->mapTo(m_form->ClientArea(), QPoint(0, 0)), widget->size()};
}

}  // namespace pagimo::plix::testing
