#include <gtest/gtest.h>

#include "platform/grid/CGXArchive.h"
#include "platform/grid/CGXArchiveException.h"
#include "tests/grid/GridTestSupport.h"

namespace {

// An object stored inside a parameter object's stored form.
class Note : public CGXObject {
  public:
    std::string ClassName() const override { return "Note"; }
    void Serialize(CGXArchive& archive) override {
        if (archive.IsStoring()) {
            archive << text;
        } else {
            archive >> text;
        }
    }
    CString text;
};

// A parameter object of a layer above, extending the stored form as the browse layer does: the
// base form, its own 16-bit version, a flag and an optional object.
class LayerParam : public CGXGridParam {
  public:
    static constexpr WORD kLayerVersion = 2;

    std::string ClassName() const override { return "LayerParam"; }
    void Serialize(CGXArchive& archive) override {
        CGXGridParam::Serialize(archive);
        if (archive.IsStoring()) {
            archive << kLayerVersion << static_cast<BYTE>(flag);
            archive.WriteObject(note.get());
            return;
        }
        WORD version = 0;
        archive >> version;
        CGXArchive::CheckSchema(version, kLayerVersion);
        BYTE stored = 0;
        archive >> stored;
        flag = stored;
        std::unique_ptr<CGXObject> object = archive.ReadObject();
        note.reset(dynamic_cast<Note*>(object.release()));
    }
    BOOL flag = FALSE;
    std::unique_ptr<Note> note;
};

std::vector<std::uint8_t> Store(CGXGridParam& param) {
    CGXArchive archive;
    param.Serialize(archive);
    return archive.Bytes();
}

TEST(ArchiveTest, AParameterObjectReadBackHasTheDataStylesSizesAndOptionsItWasStoredWith) {
    CGXArchive::RegisterClass("Note", [] { return std::make_unique<Note>(); });
    auto param = std::make_unique<LayerParam>();
    LayerParam& stored = *param;
    CGXGridCore grid;
    grid.SetParam(std::move(param));
    FillPlainGrid(grid, 4, 3);
    WORD booleanId = grid.StylesMap().RegisterStyle(
        52771, CGXStyle().SetControl(kControlCheckBox3d).SetUserAttribute(51019, "TRUE"));
    grid.StylesMap().RegisterUserAttribute(51019);
    grid.ApplyStyleToRange(CGXRange::Columns(2, 2),
                           &CGXStyle().SetBaseStyle(booleanId).SetFont(CGXFont().SetSize(9.5)),
                           kStyleOverride);
    grid.AssignColumnWidths(1, 1, 77);
    grid.AssignRowHeights(4, 4, 0);
    stored.m_wColumnResize = 0;
    stored.m_bScrollFollowsThumb = FALSE;
    stored.m_nEnterKeyAction = 3;
    stored.flag = TRUE;
    stored.note = std::make_unique<Note>();
    stored.note->text = "kept";

    LayerParam read;
    CGXArchive loading(Store(stored));
    read.Serialize(loading);
    EXPECT_TRUE(loading.AtEnd());

    EXPECT_EQ(read.m_data.RowCount(), 4u);
    EXPECT_EQ(read.m_data.ColumnCount(), 3u);
    ASSERT_NE(read.m_data.GetStyle(3, 2), nullptr);
    EXPECT_EQ(*read.m_data.GetStyle(3, 2), *stored.m_data.GetStyle(3, 2));
    ASSERT_NE(read.m_data.GetStyle(0, 2, kRowColumnStyle), nullptr);
    EXPECT_EQ(*read.m_data.GetStyle(0, 2, kRowColumnStyle),
              *stored.m_data.GetStyle(0, 2, kRowColumnStyle));
    EXPECT_EQ(read.m_data.CellCount(), stored.m_data.CellCount());
    EXPECT_EQ(read.m_columnWidths, stored.m_columnWidths);
    EXPECT_EQ(read.m_rowHeights, stored.m_rowHeights);
    ASSERT_TRUE(read.m_pStylesMap);
    EXPECT_EQ(read.m_pStylesMap->FindStyleId(52771), booleanId);
    EXPECT_EQ(*read.m_pStylesMap->LookupStyle(booleanId),
              *stored.m_pStylesMap->LookupStyle(booleanId));
    EXPECT_TRUE(read.m_pStylesMap->IsUserAttributeRegistered(51019));
    EXPECT_EQ(read.m_wColumnResize, 0);
    EXPECT_FALSE(read.m_bScrollFollowsThumb);
    EXPECT_EQ(read.m_nEnterKeyAction, 3);
    EXPECT_TRUE(read.flag);
    ASSERT_TRUE(read.note);
    EXPECT_EQ(read.note->text, "kept");

    // A grid over the read copy shows what the first one showed.
    CGXGridCore copy;
    copy.SetSharedParam(&read);
    copy.PrepareGrid();
    CGXStyle style;
    copy.LookupStyle(3, 2, style);
    EXPECT_EQ(style.GetControl(), kControlCheckBox3d);
    EXPECT_EQ(style.GetFont().GetSize(), 9.5);
    EXPECT_EQ(copy.CellText(3, 2), "3,2");
}

TEST(ParamTest, ALayerSetsItsGridOptionsAtConstructionAndGivesItsOwnParameterObjectLater) {
    struct LayerGrid : CGXGridCore {
        LayerGrid() {
            EnableCurrentCellStyleCache(TRUE);
            SetClipboardFlags(kClipboardText);
        }
        void PrepareGrid() override {
            if (GetParam() == nullptr) {
                SetParam(std::make_unique<LayerParam>());
            }
            CGXGridCore::PrepareGrid();
        }
    } grid;
    EXPECT_EQ(grid.GetParam(), nullptr);
    grid.PrepareGrid();
    EXPECT_NE(dynamic_cast<LayerParam*>(grid.GetParam()), nullptr);
    EXPECT_TRUE(grid.GetParam()->m_bInitialized);
    EXPECT_EQ(grid.ClipboardFlags(), kClipboardText);
}

TEST(ArchiveTest, NewerVersionsTruncatedDataAndUnknownClassesAreRefused) {
    CGXArchive::RegisterClass("Note", [] { return std::make_unique<Note>(); });
    LayerParam param;
    param.m_pStylesMap = std::make_unique<CGXStylesMap>();
    std::vector<std::uint8_t> bytes = Store(param);

    struct Case {
        const char* name;
        std::function<void(std::vector<std::uint8_t>&)> damage;
        CGXArchiveException::Cause cause;
    } cases[] = {
        {"a newer base version", [](std::vector<std::uint8_t>& b) { b[0] = 2; },
         CGXArchiveException::badSchema},
        {"a newer layer version",
         [](std::vector<std::uint8_t>& b) {
             // The layer's version stands before its flag byte and the empty class name.
             b[b.size() - 7] = 3;
         },
         CGXArchiveException::badSchema},
        {"cut short", [](std::vector<std::uint8_t>& b) { b.resize(b.size() / 2); },
         CGXArchiveException::endOfFile},
        {"an unknown class",
         [](std::vector<std::uint8_t>& b) {
             b.resize(b.size() - 4);
             for (std::uint8_t byte : std::vector<std::uint8_t>{3, 0, 0, 0, 'B', 'a', 'd'}) {
                 b.push_back(byte);
             }
         },
         CGXArchiveException::badClass},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> damaged = bytes;
        c.damage(damaged);
        LayerParam read;
        CGXArchive loading(damaged);
        try {
            read.Serialize(loading);
            ADD_FAILURE() << c.name << ": read without an error";
        } catch (const CGXArchiveException& error) {
            EXPECT_EQ(error.GetCause(), c.cause) << c.name;
            EXPECT_FALSE(error.GetErrorMessage().empty());
        }
    }
}

TEST(ArchiveTest, StoredSizesNamingALineTwiceOrBelowZeroReadAsSettingThemWouldKeepThem) {
    struct Case {
        const char* name;
        std::vector<std::pair<DWORD, LONG>> stored;
        int sizeOfLine3;
    } cases[] = {
        {"a line named twice: the later size", {{3, 30}, {3, 50}}, 50},
        {"a size below 0: hidden", {{3, -50}}, 0},
        {"the default size", {{3, 10}}, 10},
    };
    for (const Case& c : cases) {
        CGXArchive storing;
        storing << static_cast<LONG>(10) << static_cast<DWORD>(c.stored.size());
        for (const auto& [index, size] : c.stored) {
            storing << index << size;
        }
        CGXLineSizes read;
        CGXArchive loading(storing.Bytes());
        read.Serialize(loading);

        CGXLineSizes set(10);
        for (const auto& [index, size] : c.stored) {
            set.SetSize(index, size);
        }
        EXPECT_EQ(read, set) << c.name;
        EXPECT_EQ(read.Size(3), c.sizeOfLine3) << c.name;
        std::int64_t sum = 0;
        for (ROWCOL line = 0; line <= 6; ++line) {
            EXPECT_EQ(read.Position(line), sum) << c.name << ", line " << line;
            sum += read.Size(line);
        }
    }
}

TEST(ArchiveTest, AStoredStylesMapMustHoldItsBuiltInStylesAndNewStylesGetFreshIds) {
    CGXStylesMap stored;
    WORD booleanId = stored.RegisterStyle(52771, CGXStyle().SetControl(kControlCheckBox3d));
    CGXArchive storing;
    stored.Serialize(storing);
    // The stored form ends with the next id and the ids of "Standard", "Row Header" and
    // "Column Header", 16 bits each.
    const size_t idsAt = storing.Bytes().size() - 8;
    auto withWord = [&](size_t offset, WORD value) {
        std::vector<std::uint8_t> bytes = storing.Bytes();
        bytes[idsAt + offset] = static_cast<std::uint8_t>(value & 0xFF);
        bytes[idsAt + offset + 1] = static_cast<std::uint8_t>(value >> 8);
        return bytes;
    };

    for (size_t builtIn : {2u, 4u, 6u}) {
        CGXStylesMap read;
        CGXArchive loading(withWord(builtIn, 77));
        try {
            read.Serialize(loading);
            ADD_FAILURE() << "a missing built-in style at offset " << builtIn << " was read";
        } catch (const CGXArchiveException& error) {
            EXPECT_EQ(error.GetCause(), CGXArchiveException::badIndex);
            EXPECT_FALSE(error.GetErrorMessage().empty());
        }
        ASSERT_NE(read.LookupStyle(read.StandardStyleId()), nullptr)
            << "a refused stored form leaves the map as it was";
    }

    CGXStylesMap read;
    CGXArchive loading(withWord(0, 1));
    read.Serialize(loading);
    CGXStyle standard = *read.LookupStyle(read.StandardStyleId());
    WORD added = read.RegisterStyle(52772, CGXStyle().SetReadOnly(TRUE));
    EXPECT_GT(added, booleanId);
    EXPECT_EQ(*read.LookupStyle(read.StandardStyleId()), standard);
    EXPECT_EQ(read.LookupStyle(booleanId)->GetControl(), kControlCheckBox3d);
}

}  // namespace
