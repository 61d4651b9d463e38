#pragma once

#include <QString>

class QLabel;

// Loads a picture into an image label; a file that cannot be loaded gives the information box and
// leaves the image empty. Returns whether the picture was loaded.
bool LoadFormImage(QLabel* image, const QString& fileName);
