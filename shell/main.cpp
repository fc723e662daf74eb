// The program: the application object, its windows and the message loop.
#include "application.h"
#include "barcodefaces.h"
#include "program.h"

#include <QScreen>

int main(int argc, char** argv) {
    tavimo::TavimoApplication app(argc, argv);
    tavimo::registerBarCodeFaces();

    tavimo::Program program;
    tavimo::MainWindow& window = program.window;
    window.move(window.screen()->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
