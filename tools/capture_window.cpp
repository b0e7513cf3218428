// Renders the main window with the examples converted into a PNG, for the README and the local website.
//
//   capture_window OUT.png [de|en]
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QStyleFactory>
#include <QTableView>

#include "orvel_app/main_window.hpp"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: capture_window OUT.png [de|en]\n");
        return 2;
    }
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (QStyle* style = QStyleFactory::create("Fusion")) QApplication::setStyle(style);
    orvel_app::OrvelApp window(argc > 2 ? argv[2] : "de");
    window.resize(1120, 720);
    window.show();
    window.insert_examples();
    // The last rows hold the example that does not convert, with its colour and reasons.
    window.tree()->scrollToBottom();
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "capture_window: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
