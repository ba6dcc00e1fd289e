// Fusion with a dark palette, as a style plugin, so that the installed programs can be
// shown under a dark theme without a setting of their own:
//   QT_PLUGIN_PATH=build/dev/tests/plugins QT_STYLE_OVERRIDE=pagimo-dark pagimo
#include <QApplication>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>

#include "tests/app/ui/dark_palette.h"

namespace {

class DarkFusion : public QProxyStyle {
public:
    DarkFusion() : QProxyStyle(QStyleFactory::create("Fusion")) {}
    QPalette standardPalette() const override { return pagimo::app::testing::darkPalette(); }
    using QProxyStyle::polish;
    // QApplication lets a style set the application's palette here.
    void polish(QApplication* app) override {
        QProxyStyle::polish(app);
        app->setPalette(pagimo::app::testing::darkPalette());
    }
};

}  // namespace

class DarkStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "dark_style.json")

public:
    QStyle* create(const QString& key) override {
        return key.compare("pagimo-dark", Qt::CaseInsensitive) == 0 ? new DarkFusion : nullptr;
    }
};

#include "dark_style_plugin.moc"
