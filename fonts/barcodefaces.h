// The bundled Strivane Code 128 bar code faces.
#pragma once

#include <QStringList>

namespace tavimo {

// The family names of the 24 faces: "StrivaneAB a" to "StrivaneAB f",
// "StrivaneABhr a" to "StrivaneABhr f", "StrivaneC a" to "StrivaneC f" and
// "StrivaneChr a" to "StrivaneChr f".
QStringList barCodeFaceNames();

// Registers the faces embedded in the program with the application's font
// database (needs a QGuiApplication) and returns how many were registered.
// Calling it again registers nothing more and returns the same count.
int registerBarCodeFaces();

} // namespace tavimo
