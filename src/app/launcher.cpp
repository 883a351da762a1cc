#include "app/launcher.h"

#include <QApplication>
#include <QPalette>

#include "app/theme.h"
#include "core/constants.h"

namespace quillmar {

namespace {

QColor color(std::string_view hex) {
    return QColor(QString::fromLatin1(hex.data(), static_cast<int>(hex.size())));
}

}  // namespace

Launcher::Launcher(AppPaths paths, TokenCrypter crypter)
    : _state(load_state(paths, crypter), paths, crypter), _root(std::make_unique<QWidget>()) {
    _root->setObjectName("root");
    _root->setWindowTitle(QString::fromUtf8(WINDOW_TITLE.data(), static_cast<int>(WINDOW_TITLE.size())));
    _root->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    _root->setMinimumSize(WINDOW_MIN_WIDTH, WINDOW_MIN_HEIGHT);
    QPalette palette = _root->palette();
    palette.setColor(QPalette::Window, color(theme::BG));
    _root->setPalette(palette);
    _root->setAutoFillBackground(true);
}

Launcher::~Launcher() = default;

int Launcher::run() {
    _root->show();
    return QApplication::exec();
}

}  // namespace quillmar
