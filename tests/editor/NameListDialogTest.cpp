#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <utility>
#include <vector>

#include "editor/CNameListDialog.h"
#include "platform/CWinApp.h"
#include "res/Resources.h"
#include "res/resource.h"

namespace {

// Stands in for the main window: records the messages the popup sends it, with the name that is
// current in the popup's list at that moment.
class ReceivingWindow : public CDialog {
  public:
    explicit ReceivingWindow(CNameListDialog& popup)
        : CDialog(Resources::Dialog(IDD_ABOUTBOX)), m_popup(popup) {}
    std::vector<std::pair<WPARAM, CString>> received;

  protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_INSERT_NAME) {
            CString name;
            m_popup.m_list.GetText(m_popup.m_list.GetCurSel(), name);
            received.emplace_back(wParam, name);
        }
        return 0;
    }

  private:
    CNameListDialog& m_popup;
};

class NameListDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(m_main.Create(nullptr));
        m_application.m_pMainWnd = &m_main;
        ASSERT_TRUE(m_popup.Create(&m_main));
        for (const char* name :
             {"Orders", "order details", "Customers", "Umsätze", "Order Details"}) {
            m_popup.m_list.AddString(name);
        }
    }

    QListWidget* List() { return static_cast<QListWidget*>(m_popup.GetDlgItem(IDC_NAME_LIST)); }

    void Show() {
        m_popup.ShowWindow(SW_SHOW);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_popup.GetSafeHwnd()));
    }

    CWinApp m_application;
    CNameListDialog m_popup;
    ReceivingWindow m_main{m_popup};
};

TEST_F(NameListDialogTest, IsHiddenUntilShownAndSortsWithoutRegardToCase) {
    EXPECT_FALSE(m_popup.IsWindowVisible());
    std::vector<CString> names;
    for (int i = 0; i < m_popup.m_list.GetCount(); ++i) {
        CString name;
        m_popup.m_list.GetText(i, name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<CString>{"Customers", "order details", "Order Details", "Orders",
                                           "Umsätze"}));
    EXPECT_EQ(m_popup.m_list.GetCurSel(), LB_ERR);
}

TEST_F(NameListDialogTest, EnterSendsTheModeAndHides) {
    m_popup.m_nMode = CNameListDialog::kFieldNames;
    Show();
    m_popup.m_list.SetCurSel(3);
    QTest::keyClick(List(), Qt::Key_Return);
    ASSERT_EQ(m_main.received.size(), 1u);
    EXPECT_EQ(m_main.received[0].first, static_cast<WPARAM>(CNameListDialog::kFieldNames));
    EXPECT_EQ(m_main.received[0].second, "Orders");
    EXPECT_FALSE(m_popup.IsWindowVisible());
}

TEST_F(NameListDialogTest, EscCloseBoxAndOtherModesSendNothing) {
    m_popup.m_nMode = CNameListDialog::kTableNames;
    Show();
    QTest::keyClick(List(), Qt::Key_Escape);
    EXPECT_FALSE(m_popup.IsWindowVisible());

    Show();
    m_popup.GetSafeHwnd()->close();
    EXPECT_FALSE(m_popup.IsWindowVisible());

    m_popup.m_nMode = 0;
    Show();
    QTest::keyClick(List(), Qt::Key_Return);
    EXPECT_FALSE(m_popup.IsWindowVisible());
    EXPECT_TRUE(m_main.received.empty());
}

TEST_F(NameListDialogTest, DoubleClickOnlySelects) {
    m_popup.m_nMode = CNameListDialog::kTableNames;
    Show();
    QRect second = List()->visualItemRect(List()->item(1));
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
    EXPECT_EQ(m_popup.m_list.GetCurSel(), 1);
    EXPECT_TRUE(m_popup.IsWindowVisible());
    EXPECT_TRUE(m_main.received.empty());
}

}  // namespace
