// The program: the application object, its windows and the message loop.
#include "application.h"
#include "barcodefaces.h"
#include "program.h"

#include <QScreen>

int main(int argc, char** argv) {
    tavimo::TavimoApplication app(argc, argv);
    tavimo::registerBarCodeFaces();

    tavimo::Program program;
    tavimo::TForm1& form1 = program.form1;
    form1.move(form1.screen()->availableGeometry().center() - form1.rect().center());
    form1.show();
    return app.exec();
}
