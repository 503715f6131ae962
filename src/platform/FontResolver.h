#pragma once

#include <string>

#include <QFont>

inline constexpr unsigned FIXED_PITCH = 0x01;
inline constexpr unsigned FF_SWISS = 0x20;
inline constexpr unsigned FF_MODERN = 0x30;

// Turns a font named as the program names it (a Windows face such as "Courier New Cyr") into an
// installed font: the face itself when present, else the system's monospace font for fixed-pitch
// or modern faces, else its sans-serif font.
class FontResolver {
  public:
    static QFont Resolve(const std::string& face, double pointSize, unsigned pitchAndFamily = 0);
    static bool IsMonospaceFace(const std::string& face, unsigned pitchAndFamily);
};
