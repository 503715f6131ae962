#include "platform/grid/GridFindReplaceDialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/CommandDispatcher.h"
#include "platform/grid/CGXGridCore.h"
#include "platform/grid/GridWidget.h"

namespace {

QCheckBox* Option(const char* text, const char* name, QWidget* parent) {
    auto* box = new QCheckBox(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

QPushButton* Button(const char* text, const char* name, QWidget* parent) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    button->setAutoDefault(false);
    return button;
}

}  // namespace

GridFindReplaceDialog::GridFindReplaceDialog(GridWidget& grid)
    : QDialog(&grid, Qt::Dialog), m_grid(grid) {
    m_find = new QLineEdit(this);
    m_find->setObjectName(QStringLiteral("findText"));
    m_replaceLabel = new QLabel(QStringLiteral("Replace with:"), this);
    m_replace = new QLineEdit(this);
    m_replace->setObjectName(QStringLiteral("replaceText"));
    m_matchCase = Option("Match case", "matchCase", this);
    m_wholeCell = Option("Match whole cell", "wholeCell", this);
    m_allColumns = Option("Search all columns", "allColumns", this);
    m_searchUp = Option("Search up", "searchUp", this);
    m_findNext = Button("Find Next", "findNext", this);
    m_findNext->setDefault(true);
    m_replaceOne = Button("Replace", "replace", this);
    m_replaceAll = Button("Replace All", "replaceAll", this);
    QPushButton* close = Button("Close", "close", this);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("Find what:"), this), 0, 0);
    fields->addWidget(m_find, 0, 1);
    fields->addWidget(m_replaceLabel, 1, 0);
    fields->addWidget(m_replace, 1, 1);
    fields->addWidget(m_matchCase, 2, 0, 1, 2);
    fields->addWidget(m_wholeCell, 3, 0, 1, 2);
    fields->addWidget(m_allColumns, 4, 0, 1, 2);
    fields->addWidget(m_searchUp, 5, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {m_findNext, m_replaceOne, m_replaceAll, close}) {
        buttons->addWidget(button);
    }
    buttons->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addLayout(fields, 0, 0);
    layout->addLayout(buttons, 0, 1);

    connect(m_find, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_findNext, &QPushButton::clicked, this, [this] { FindNext(); });
    connect(m_replaceOne, &QPushButton::clicked, this, [this] { ReplaceOne(); });
    connect(m_replaceAll, &QPushButton::clicked, this, [this] { ReplaceAll(); });
    connect(close, &QPushButton::clicked, this, [this] { hide(); });
    UpdateButtons();
}

void GridFindReplaceDialog::ShowFor(BOOL replace) {
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    m_replaceLabel->setVisible(replace != FALSE);
    m_replace->setVisible(replace != FALSE);
    m_replaceOne->setVisible(replace != FALSE);
    m_replaceAll->setVisible(replace != FALSE);
    show();
    raise();
    activateWindow();
    m_find->setFocus();
    m_find->selectAll();
}

CGXFindReplace GridFindReplaceDialog::Request() const {
    CGXFindReplace request;
    request.findText = m_find->text().toStdString();
    request.replaceText = m_replace->text().toStdString();
    request.matchCase = m_matchCase->isChecked() ? TRUE : FALSE;
    request.wholeCell = m_wholeCell->isChecked() ? TRUE : FALSE;
    request.allColumns = m_allColumns->isChecked() ? TRUE : FALSE;
    request.searchUp = m_searchUp->isChecked() ? TRUE : FALSE;
    return request;
}

void GridFindReplaceDialog::UpdateButtons() {
    bool searchable = !m_find->text().isEmpty();
    m_findNext->setEnabled(searchable);
    m_replaceOne->setEnabled(searchable);
    m_replaceAll->setEnabled(searchable);
}

void GridFindReplaceDialog::FindNext() {
    if (CGXGridCore* core = m_grid.Core()) {
        CGXFindReplace request = Request();
        CommandDispatcher::Run([&] { core->FindNext(request); });
    }
}

void GridFindReplaceDialog::ReplaceOne() {
    if (CGXGridCore* core = m_grid.Core()) {
        CGXFindReplace request = Request();
        CommandDispatcher::Run([&] {
            ROWCOL row = 0;
            ROWCOL column = 0;
            if (core->GetCurrentCell(row, column) &&
                core->CellMatchesSearch(row, column, request)) {
                core->ReplaceOne(request, row, column);
            }
            core->FindNext(request);
        });
    }
}

void GridFindReplaceDialog::ReplaceAll() {
    if (CGXGridCore* core = m_grid.Core()) {
        CGXFindReplace request = Request();
        CommandDispatcher::Run([&] {
            ROWCOL row = 0;
            ROWCOL column = core->FixedHeaderColumns() + 1;
            core->GetCurrentCell(row, column);
            core->ReplaceAll(request, core->FixedHeaderRows() + 1, column);
        });
    }
}
