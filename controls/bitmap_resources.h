// The program's pictures, named by their resource id as the windows know them.
#pragma once

#include <QImage>

// A null image when the program has no picture with that id.
QImage load_bitmap(int id);
