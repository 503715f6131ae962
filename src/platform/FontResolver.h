#pragma once

#include <string>

#include <QFont>

#include "platform/FontTypes.h"

// Turns a font named as the program names it (a Windows face such as "Courier New Cyr") into an
// installed font: the face itself when present, else the system's monospace font for fixed-pitch
// or modern faces, else its sans-serif font.
class FontResolver {
  public:
    static QFont Resolve(const std::string& face, double pointSize, unsigned pitchAndFamily = 0);
    static bool IsMonospaceFace(const std::string& face, unsigned pitchAndFamily);
};
