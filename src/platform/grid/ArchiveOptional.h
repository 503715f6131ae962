#pragma once

#include <optional>

#include "platform/grid/CGXArchive.h"
#include "platform/grid/CGXBrush.h"
#include "platform/grid/CGXPen.h"

// Stored forms of the attribute types of styles and fonts.
inline void SerializeValue(CGXArchive& archive, CString& value) {
    if (archive.IsStoring()) {
        archive << value;
    } else {
        archive >> value;
    }
}

inline void SerializeValue(CGXArchive& archive, double& value) {
    if (archive.IsStoring()) {
        archive << value;
    } else {
        archive >> value;
    }
}

inline void SerializeValue(CGXArchive& archive, int& value) {
    LONG stored = value;
    if (archive.IsStoring()) {
        archive << stored;
    } else {
        archive >> stored;
        value = stored;
    }
}

inline void SerializeValue(CGXArchive& archive, WORD& value) {
    if (archive.IsStoring()) {
        archive << value;
    } else {
        archive >> value;
    }
}

inline void SerializeValue(CGXArchive& archive, DWORD& value) {
    if (archive.IsStoring()) {
        archive << value;
    } else {
        archive >> value;
    }
}

inline void SerializeValue(CGXArchive& archive, CGXPen& pen) {
    SerializeValue(archive, pen.style);
    SerializeValue(archive, pen.width);
    SerializeValue(archive, pen.color);
}

inline void SerializeValue(CGXArchive& archive, CGXBrush& brush) {
    SerializeValue(archive, brush.pattern);
    SerializeValue(archive, brush.foreground);
    SerializeValue(archive, brush.background);
}

// A presence byte, then the value when present.
template <typename T>
void SerializeOptional(CGXArchive& archive, std::optional<T>& value) {
    if (archive.IsStoring()) {
        archive << static_cast<BYTE>(value ? 1 : 0);
        if (value) {
            SerializeValue(archive, *value);
        }
        return;
    }
    BYTE present = 0;
    archive >> present;
    if (present != 0) {
        T loaded{};
        SerializeValue(archive, loaded);
        value = loaded;
    } else {
        value.reset();
    }
}
