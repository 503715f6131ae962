#pragma once

#include "platform/WinTypes.h"
#include "platform/grid/GridTypes.h"

// The grid kit's program-wide state: its one-time set-up, its grid-line settings (copied into
// every grid created afterwards), its texts and its system colours.
class GridKit {
  public:
    // The one-time set-up: makes the window class "GXWND" of the grid control known (dialog
    // templates can then hold grid controls), registers the clipboard format name and marks the
    // kit initialised. The three numbers are accepted and not used. Calling it again changes
    // nothing.
    static void Initialize(UINT reserved1, UINT reserved2, UINT reserved3);
    static BOOL IsInitialized();
    // Whether a window class of the kit is known: "GXWND" once the kit is initialised.
    static BOOL IsWindowClassRegistered(const CString& className);

    // The grid-line settings: mode 1 is the alternative grid-line mode; the pen style
    // (PS_SOLID, PS_DOT, ...) draws the grid lines; borderless headers (with mode 1) give the
    // "Row Header" and "Column Header" base styles no border lines.
    static void SetGridLineSettings(int mode, int penStyle, BOOL borderlessHeaders);
    struct GridLineSettings {
        int mode = 0;
        int penStyle = 0;
        BOOL borderlessHeaders = FALSE;
    };
    static GridLineSettings CurrentGridLineSettings();

    // The timing settings of long operations (replace-all): every `progressRows` rows the grid
    // reports its progress and asks whether the user aborted; the progress display appears only
    // once the operation has taken `progressDelay` milliseconds.
    struct TimingSettings {
        DWORD progressRows = 100;
        int progressDelay = 500;
    };
    static void SetTimingSettings(const TimingSettings& settings);
    static TimingSettings CurrentTimingSettings();

    // A text of the kit by its number (style, attribute and control names, undo descriptions);
    // the empty text for an unknown number.
    static CString Text(WORD id);

    // A system colour by its COLOR_ index.
    static COLORREF SysColor(int index);

    // Returns the kit to its state before Initialize (for tests).
    static void ResetForTesting();
};

// Numbers of the kit's texts besides style, attribute and control names.
inline constexpr WORD kTextUndoDeleteRows = 52800;
inline constexpr WORD kTextUndoReplaceAll = 52801;
inline constexpr WORD kTextUndoChange = 52802;
inline constexpr WORD kTextUndoClear = 52803;
inline constexpr WORD kTextUndoPaste = 52804;
inline constexpr WORD kTextUndoInsertRows = 52805;
inline constexpr WORD kTextUndoMoveRows = 52806;
inline constexpr WORD kTextUndoSort = 52807;
