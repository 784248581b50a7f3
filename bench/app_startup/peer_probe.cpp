// The peer: a minimal Qt Widgets window started the same way, ending as soon
// as it is shown.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget w;
    w.resize(864, 623);
    w.show();
    QTimer::singleShot(0, &app, &QApplication::quit);
    return app.exec();
}
