#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "ui/resources.h"

namespace quillmar::ui {

namespace {

// Qt's Russian keeps the Latin "OK"; Russian interfaces write it in Cyrillic.
class CyrillicOk : public QTranslator {
  public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        if (source && QLatin1String(source) == QLatin1String("OK") && context &&
            (QLatin1String(context) == QLatin1String("QPlatformTheme") ||
             QLatin1String(context) == QLatin1String("QDialogButtonBox")))
            return QString::fromUtf8("ОК");
        return {};
    }
};

}  // namespace

bool install_dialog_translations() {
    // Owned by the application: a later application in the same process loads them again.
    static QPointer<QTranslator> installed;
    if (installed)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    // Qt's own folder on Linux; a deployed Windows build carries them beside the program.
    for (const QString& folder :
         {QLibraryInfo::path(QLibraryInfo::TranslationsPath), resource_path("translations")}) {
        if (translator->load(russian, "qtbase", "_", folder)) {
            QCoreApplication::installTranslator(translator);
            QCoreApplication::installTranslator(new CyrillicOk(translator));
            installed = translator;
            return true;
        }
    }
    delete translator;
    return false;
}

}  // namespace quillmar::ui
