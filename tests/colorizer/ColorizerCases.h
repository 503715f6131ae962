#pragma once

#include <vector>

#include "editor/CKeywordColorizer.h"

// The colouring rules as a table of texts and the pattern of formats each must get, shared by the
// colorizer's own tests (against a recording sink) and the rich edit control's (read back from
// the control).
namespace colorizer_cases {

inline constexpr COLORREF kBlue = 0x00FF0000;
inline constexpr COLORREF kDarkBlue = 0x00C80000;
inline constexpr COLORREF kGrey = 0x00C8C8C8;
inline constexpr COLORREF kOchre = 0x000261B1;

// A step of setting up the colorizer: add a keyword list, or remove all keywords (list null).
struct Step {
    const char* list;
    COLORREF color = kBlue;
    int group = 0;
};
inline const Step kRemoveAll{nullptr};

// The bold steel blue of keyword group 2.
inline constexpr COLORREF kSteelBlue = 0x00985205;

struct Case {
    const char* name;
    std::vector<Step> steps;
    const char* text;
    const char* expected;
    long start = 0;
    long end = -1;
};

// Each pattern stands under its text; a line break is one position.
// clang-format off
inline const Case kCases[] = {
    {"keywords match case-sensitively", {{"select"}},
     "SELECT select",
     ".......KKKKKK"},
    {"a keyword needs delimiters on both sides", {{"select"}},
     "select, select( select* t.select",
     "........KKKKKK..KKKKKK.........."},
    {"keywords inside texts and comments keep the text's colour", {{"select"}},
     "'select' \"select\" // select",
     "SSSSSSSS.SSSSSSSS.CCCCCCCCC"},
    {"two hyphens start a line comment, one does not", {{"select"}},
     "select 5-1 -- select\r\nselect",
     "KKKKKK.....CCCCCCCCCCKKKKKK"},
    {"a block comment hides keywords", {{"select"}},
     "/* select */ select",
     "CCCCCCCCCCCC.KKKKKK"},
    {"the first listed word that matches is taken", {{"order"}, {"order by", kDarkBlue, 1}},
     "order by x",
     "KKKKK....."},
    {"a word listed twice takes the later list's format", {{"from"}, {"from", kDarkBlue, 1}},
     "from",
     "PPPP"},
    {"a keyword holding a blank matches only where its words stand so", {{"order by,group"}},
     "order by x order byx order  by group(by",
     "KKKKKKKK.......................KKKKK..."},
    {"words longer and shorter than the keywords", {{"ab,abc,x"}},
     "abcd ab abc xx x",
     ".....KK.KKK....K"},
    {"a space after a comma belongs to the next keyword", {{"select, from"}},
     "x from x  from",
     ".........KKKKK"},
    {"an apostrophe after a backslash ends the text unless another follows", {},
     "'a\\'b'",
     "SSSS.S"},
    {"an escaped apostrophe inside a text", {},
     "'a\\'' x",
     "SSSSS.."},
    {"grave accents and quotation marks close each other", {},
     "`a\" \"b` c",
     "SSS.SSS.."},
    {"/*/ does not close a block comment", {},
     "/*/ x */ y",
     "CCCCCCCC.."},
    {"/**/ is a whole comment", {},
     "/**/x",
     "CCCC."},
    {"a backslash at the end of a line comment continues it", {{"select"}},
     "// a\\\r\nselect\r\nselect",
     "CCCCCC"  "CCCCCCC"  "KKKKKK"},
    {"a line comment ends with its line break", {{"select"}},
     "// a\r\nselect",
     "CCCCC"  "KKKKKK"},
    {"// inside a quoted text opens no comment", {{"select"}},
     "\"a // b\" select",
     "SSSSSSSS.KKKKKK"},
    {"an open apostrophe text runs to the end", {},
     "x 'abc",
     "..SSSS"},
    {"an open quoted text runs to the end", {},
     "\"abc\r\ndef",
     "SSSSS"  "SSS"},
    {"an open block comment runs to the end", {},
     "/* abc\r\ndef",
     "CCCCCCC"  "CCC"},
    {"an open text runs one position past the range", {},
     "x 'abc\r\ny",
     "..SSSSS"  "-", 0, 6},
    {"a keyword at the range end", {{"select"}},
     "select\r\nselect",
     "KKKKKK-"  "------", 0, 6},
    {"a range in the middle of the text", {{"select"}},
     "select\r\nselect 'x\r\nselect",
     "-------"  "KKKKKK.SSS"  "------", 7, 16},
    {"an empty range colours nothing", {{"select"}},
     "select",
     "------", 2, 2},
    {"a listed REM starts a line comment as written", {{"REM,select"}},
     "REM x\r\nrem x\r\nselect",
     "CCCCCC"  "......"  "KKKKKK"},
    {"with REM listed an apostrophe text ends at the line end as a comment", {{"REM,select"}},
     "'abc\r\nselect",
     "CCCCC"  "KKKKKK"},
    {"without REM an apostrophe text goes on over lines", {{"select"}},
     "'abc\r\nselect",
     "SSSSS"  "SSSSSS"},
    {"removing the keywords removes REM's effects", {{"REM,select"}, kRemoveAll, {"select"}},
     "REM x\r\n'abc\r\nselect",
     "......"  "SSSSS"  "SSSSSS"},
    {"a keyword that starts with an apostrophe takes it over", {{"'x"}},
     "'x 'y'",
     "KK...."},
    {"a keyword that starts with / takes it over", {{"/x"}},
     "/x // c",
     "KK....."},
    {"removed keywords do not give the character its code back",
     {{"'x,/x"}, kRemoveAll, {"select"}},
     "'y' // select",
     ".......KKKKKK"},
    {"a keyword that starts with a delimiter is not seen right after a keyword", {{"a,(b"}},
     "a(b x (b",
     "K.....KK"},
    {"keywords in Cyrillic", {{"ВЫБРАТЬ,из"}},
     "ВЫБРАТЬ x из y",
     "KKKKKKK...KK.."},
    {"an emoji takes two positions", {{"select"}},
     "😀 select 'é'",
     "...KKKKKK.SSS"},
    {"a national letter is no delimiter", {{"select"}},
     "éselect",
     "......."},
    {"a byte that is not UTF-8 takes one position", {{"select"}},
     "\xff select",
     "..KKKKKK"},
    {"accented comment text", {{"select"}},
     "é // ü\r\nselect",
     "..CCCCC"  "KKKKKK"},
    {"keywords of a bold group", {{"select", 0x00985205, 2}, {"from"}},
     "select x from y",
     "dddddd...KKKK.."},
};
// clang-format on

// The colorizer of a case: its lists, grey comments, ochre strings and group 2 in bold.
inline void Configure(CKeywordColorizer& colorizer, const std::vector<Step>& steps) {
    colorizer.RemoveAllKeywords();
    for (const Step& step : steps) {
        if (step.list == nullptr) {
            colorizer.RemoveAllKeywords();
        } else {
            colorizer.AddKeywordList(step.list, step.color, step.group);
        }
    }
    colorizer.SetCommentColor(kGrey);
    colorizer.SetStringColor(kOchre);
    CHARFORMAT bold;
    colorizer.GetGroupFormat(2, bold);
    bold.dwMask = CFM_COLOR | CFM_BOLD;
    bold.dwEffects = CFE_BOLD;
    colorizer.SetGroupFormat(2, bold);
}

}  // namespace colorizer_cases
