#include "platform/grid/CGXGridHost.h"

#include "platform/grid/CGXFont.h"

CGXGridHost::~CGXGridHost() = default;

int CGXGridHost::TextWidth(const CGXFont& font, const CString& text) {
    int characters = 0;
    for (unsigned char c : text) {
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    }
    return characters * AverageCharWidth(font);
}

CGXProgressDisplay* CGXGridHost::ProgressDisplay() {
    return nullptr;
}

void CGXGridHost::OpenFindReplace(BOOL) {}
