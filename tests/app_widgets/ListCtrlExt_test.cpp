/*
 * Drives an editable table list the way a user would, with mouse and key events sent straight to
 * its widgets. Cells are first registered as edit, choice or button cells; a click then opens the
 * matching editor over the cell, and losing the focus, moving on or scrolling closes it and writes
 * its text back. Every fixture test works on the same kind of shown and active list, since opening
 * and committing depend on the focus. Signals are counted to tell a change reported to the owner
 * from a silent one.
 */
#include "app/widgets/ListCtrlExt.h"
#include "app/widgets/ButtonExt.h"
#include "app/widgets/ComboBoxExt.h"
#include "app/widgets/EditEx.h"
#include "common/widgets/ControlIds.h"
#include "support/widgets/RecordingUiServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Input as the seller gives it, delivered to the widget.
void ListCtrlExtPress(QWidget* widget, Qt::MouseButton button, QPoint at) {
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    // The last but one pair of arguments is the button that changed and the buttons held after it:
    // on press both are the same, on release none is held any more.
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
    // sendEvent() delivers at once, but work the list queued in response runs here, before the
    // caller looks at the result.
    QApplication::processEvents();
}

// Unlike the mouse helper, this does not run the event loop, so callers do that themselves where
// they need it. The text is what a line edit inserts; the key code alone types nothing.
void ListCtrlExtKey(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(widget, &release);
}

// Qt's key codes for Latin letters and digits equal their upper-case character codes, so "n" is
// sent as Key_N with the text "n". Other characters go as an unknown key and count by their text.
void ListCtrlExtType(QWidget* widget, const QString& text) {
    for (const QChar c : text)
        ListCtrlExtKey(widget, c.isLetterOrNumber() ? int(c.toUpper().unicode()) : int(Qt::Key_unknown), Qt::NoModifier,
                       c);
}

// Counts a signal's emissions.
struct SListCtrlExtCount {
    template <class Sender, class Signal>
    SListCtrlExtCount(Sender* sender, Signal signal) {
        // The lambda holds this object's address, so a counter has to stay where it was built
        // while the sender can still emit.
        QObject::connect(sender, signal, [this] { ++value; });
    }
    int count() const { return value; }
    int value = 0;
};

// A list of four rows and three columns ("r<row>c<column>"), shown and active, so that editors get and
// lose the focus as in the program.
class ListCtrlExtTest : public testing::Test {
protected:
    void SetUp() override {
        list.setRowCount(4);
        list.setColumnCount(3);
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 3; ++column)
                list.setItem(row, column, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(row).arg(column)));
        list.resize(420, 240);
        list.show();
        list.activateWindow();
        // Activation is up to the window system and comes later than the call, so events are run
        // for at most five seconds. If it does not come, the assertion ends SetUp() and the test
        // body is skipped.
        const QDeadlineTimer deadline(5000);
        while (!list.isActiveWindow() && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_TRUE(list.isActiveWindow());
    }

    // Gives viewport coordinates, so clicks go to list.viewport() and not to the list itself. The
    // cell needs an item.
    QPoint CellCentre(int row, int column) { return list.visualItemRect(list.item(row, column)).center(); }
    void Click(int row, int column, Qt::MouseButton button = Qt::LeftButton) {
        ListCtrlExtPress(list.viewport(), button, CellCentre(row, column));
    }
    // Leaves the open editor the way a click elsewhere would.
    void TakeFocus() {
        list.setFocus();
        QApplication::processEvents();
    }
    QString Text(int row, int column) { return list.item(row, column)->text(); }

    CListCtrlExt list;
};

TEST_F(ListCtrlExtTest, AClickOpensTheEditWhoseChangedTextReachesTheCellAndTheOwnerOnce) {
    list.AddEditableCell(-1, 1, CEditEx::kText);
    SListCtrlExtCount edited(&list, &CListCtrlExt::cellEdited);

    Click(2, 1);
    CEditEx* edit = list.GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->isVisible());
    EXPECT_TRUE(edit->hasFocus());
    EXPECT_EQ(GetControlId(edit), CListCtrlExt::kEditId);
    EXPECT_EQ(edit->text(), QStringLiteral("r2c1"));
    // The whole text is selected on opening, so the typing below replaces "r2c1" instead of adding
    // to it.
    EXPECT_EQ(edit->selectedText(), QStringLiteral("r2c1"));
    EXPECT_EQ(edit->maxLength(), 30);
    int32_t item = -1;
    int32_t column = -1;
    list.GetCurrentCell(item, column);
    EXPECT_EQ(item, 2);
    EXPECT_EQ(column, 1);

    ListCtrlExtType(edit, QStringLiteral("new"));
    TakeFocus();
    // Closing hides the edit but keeps the object, so the pointer taken earlier can still be used.
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(Text(2, 1), QStringLiteral("new"));
    EXPECT_EQ(edited.count(), 1);
    // The cell of the last editor is still reported after the editor has closed.
    ASSERT_TRUE(list.GetEditorCell(item, column));
    EXPECT_EQ(item, 2);
    EXPECT_EQ(column, 1);

    // Left with its starting text, an edit writes nothing and tells nobody.
    Click(3, 1);
    TakeFocus();
    EXPECT_EQ(Text(3, 1), QStringLiteral("r3c1"));
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(ListCtrlExtTest, CellsOutsideTheArraysOnlyBecomeCurrentAndOutsideEveryCellNothingHappens) {
    list.AddEditableCell(0, 0, CEditEx::kText);
    Click(1, 2);
    // Editors are made when first needed, so a list in which no edit cell was clicked has none.
    EXPECT_EQ(list.GetEdit(), nullptr);
    int32_t item = -1;
    int32_t column = -1;
    list.GetCurrentCell(item, column);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(column, 2);
    EXPECT_FALSE(list.GetEditorCell(item, column));

    // Two rows leave empty space at the bottom of the viewport. A click there, three pixels above
    // the edge, has to leave the current cell at (1, 2).
    list.setRowCount(2);  // room below the last row
    ListCtrlExtPress(list.viewport(), Qt::LeftButton, QPoint(5, list.viewport()->height() - 3));
    list.GetCurrentCell(item, column);
    EXPECT_EQ(item, 1);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(list.CellToolTip(QPoint(5, list.viewport()->height() - 3)), QString());
}

TEST_F(ListCtrlExtTest, TheFirstMatchingEntryDecidesAndMinusOneStandsForEveryRowOrColumn) {
    // The order matters: (1, 2) also fits the entry for all cells added next, and gives kInteger
    // because its own entry comes first.
    list.AddEditableCell(1, 2, CEditEx::kInteger);
    list.AddEditableCell(-1, -1, CEditEx::kFreeText);
    list.AddButtonCell(0, 0, 9);
    int32_t kind = -1;
    ASSERT_TRUE(list.FindEditableCell(1, 2, kind));
    EXPECT_EQ(kind, CEditEx::kInteger);
    ASSERT_TRUE(list.FindEditableCell(3, 0, kind));
    EXPECT_EQ(kind, CEditEx::kFreeText);

    // A choice cell comes before an edit, an edit before a button.
    list.AddComboCell(2, 2, QStringLiteral("$a$b$"));
    // (2, 2) fits the edit entry for all cells as well, and that entry is older, yet the choice
    // list opens. The kind of editor is decided before the order of entries.
    Click(2, 2);
    EXPECT_NE(list.GetCombo(), nullptr);
    EXPECT_EQ(list.GetEdit(), nullptr);
    TakeFocus();
    Click(0, 0);
    ASSERT_NE(list.GetEdit(), nullptr);
    EXPECT_EQ(list.GetButton(), nullptr);
    // The length limit depends on the input kind: 15 for free text here, 30 for the plain text
    // edit in the first test.
    EXPECT_EQ(list.GetEdit()->maxLength(), 15);

    list.ClearCells();
    EXPECT_FALSE(list.FindEditableCell(3, 0, kind));
    int32_t selector = 0;
    EXPECT_FALSE(list.FindButtonCell(0, 0, selector));
}

TEST_F(ListCtrlExtTest, EachInputKindFiltersWhatIsTypedAndPasted) {
    struct Case {
        int32_t kind;
        const char* typed;
        const char* kept;
        const char* pasted;
        const char* afterPaste;  // appended to `kept`
    };
    // Typing is filtered character by character, so "1a2.3-" keeps "123". A paste of text or an
    // integer is trimmed and then taken whole or refused whole, so "4 5" adds nothing. A decimal
    // paste is rewritten with two places: "7.456" becomes "7.46", and "1.2.3" is read up to its
    // second point as "1.20".
    const Case cases[] = {
        {CEditEx::kText, "a\"b'c,d:e;f g", "abcdef g", "x;y", ""},
        {CEditEx::kText, "", "", "plain text", "plain text"},
        {CEditEx::kInteger, "1a2.3-", "123", "45", "45"},
        {CEditEx::kInteger, "", "", "4 5", ""},
        {CEditEx::kText, "", "", "  padded\t", "padded"},
        // Full-width digits are not the digits 0 to 9.
        {CEditEx::kInteger, "", "", "\xEF\xBC\x91\xEF\xBC\x92", ""},
        {CEditEx::kDecimal, "1.2.5x", "1.25", "", "0.00"},
        {CEditEx::kDecimal, "12.5", "12.5", "x", ""},
        {CEditEx::kDecimal, "", "", "7.5", "7.50"},
        {CEditEx::kDecimal, "", "", " 7.456 ", "7.46"},
        {CEditEx::kDecimal, "", "", "-3", ""},
        {CEditEx::kDecimal, "", "", "1.2.3", "1.20"},
        {CEditEx::kFreeText, "a,b;c\"", "a,b;c\"", "x;y", "x;y"},
    };
    // Pasting reads the clipboard of these services, so each case can set its own and the
    // desktop's clipboard stays out of the test.
    test::CRecordingUiServices services;
    const CScopedUiServices installed(&services);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The entry of the case before has to go, since the first match would win and keep its
        // input kind. The cell is emptied too, so the edit holds just what this case types.
        list.ClearCells();
        list.item(0, 0)->setText(QString());
        list.AddEditableCell(0, 0, c.kind);
        Click(0, 0);
        CEditEx* edit = list.GetEdit();
        ASSERT_NE(edit, nullptr);
        ListCtrlExtType(edit, QString::fromUtf8(c.typed));
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept));
        services.clipboard = QString::fromUtf8(c.pasted);
        ListCtrlExtKey(edit, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(edit->text(), QString::fromUtf8(c.kept) + QString::fromUtf8(c.afterPaste));
        TakeFocus();
    }
    EXPECT_EQ(CEditEx::FilterPasted(CEditEx::kDecimal, QStringLiteral("12")), QStringLiteral("12.00"));
    // The seller's clipboard is read, never written.
    EXPECT_EQ(services.clipboard, QStringLiteral("x;y"));
}

TEST_F(ListCtrlExtTest, ATextCellTakesTheFullWidthSeparatorsOnlyWhenTheSellerChangedIt) {
    list.AddEditableCell(-1, 1, CEditEx::kText);
    SListCtrlExtCount edited(&list, &CListCtrlExt::cellEdited);
    // Set by code and not typed, so the ASCII colon gets into the cell although the edit would
    // filter it out.
    list.item(1, 1)->setText(QStringLiteral("a:b"));
    Click(1, 1);
    TakeFocus();
    EXPECT_EQ(Text(1, 1), QStringLiteral("a:b"));
    EXPECT_EQ(edited.count(), 0);

    list.item(2, 1)->setText(QStringLiteral("a:b"));
    Click(2, 1);
    // Drops the selection and puts the cursor at the end, so "c" is added to "a:b" instead of
    // replacing it.
    list.GetEdit()->end(false);
    ListCtrlExtType(list.GetEdit(), QStringLiteral("c"));
    TakeFocus();
    // The conversion covers the whole text, so the colon that was there before is replaced along
    // with the new letter's commit.
    EXPECT_EQ(Text(2, 1), QStringLiteral("a：bc"));
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(ListCtrlExtTest, EnterDownAndUpMoveTheEditInItsColumnAndStayAtTheEnds) {
    list.AddEditableCell(-1, 2, CEditEx::kText);
    SListCtrlExtCount edited(&list, &CListCtrlExt::cellEdited);
    Click(1, 2);
    ListCtrlExtType(list.GetEdit(), QStringLiteral("x"));
    // Enter does two things: it commits row 1 and opens the edit on row 2 of the same column.
    ListCtrlExtKey(list.GetEdit(), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(Text(1, 2), QStringLiteral("x"));
    EXPECT_EQ(edited.count(), 1);
    int32_t item = -1;
    int32_t column = -1;
    ASSERT_TRUE(list.GetEditorCell(item, column));
    EXPECT_EQ(item, 2);
    EXPECT_EQ(column, 2);
    EXPECT_TRUE(list.GetEdit()->hasFocus());
    EXPECT_TRUE(list.selectionModel()->isRowSelected(2, QModelIndex()));

    ListCtrlExtKey(list.GetEdit(), Qt::Key_Down);
    ListCtrlExtKey(list.GetEdit(), Qt::Key_Down);  // the last row: the edit opens on it again
    QApplication::processEvents();
    ASSERT_TRUE(list.GetEditorCell(item, column));
    EXPECT_EQ(item, 3);
    EXPECT_TRUE(list.GetEdit()->isVisible());

    // From row 3 three presses reach row 0; the fourth finds no row above and stays there.
    for (int i = 0; i < 4; ++i)
        ListCtrlExtKey(list.GetEdit(), Qt::Key_Up);
    QApplication::processEvents();
    ASSERT_TRUE(list.GetEditorCell(item, column));
    EXPECT_EQ(item, 0);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(edited.count(), 1);  // no other text changed on the way
}

TEST_F(ListCtrlExtTest, EscClosesTheEditWithItsCellAsItWasAndGoesNoFurther) {
    list.AddEditableCell(-1, 1, CEditEx::kInteger);
    SListCtrlExtCount edited(&list, &CListCtrlExt::cellEdited);
    list.item(1, 1)->setText(QStringLiteral("57"));
    Click(1, 1);
    CEditEx* edit = list.GetEdit();
    ASSERT_NE(edit, nullptr);
    ListCtrlExtType(edit, QStringLiteral("77"));
    EXPECT_EQ(edit->text(), QStringLiteral("77"));
    // Built here and not by the helper, because its accepted flag is read after sending. A widget
    // that does not want a key ignores it, and Qt then offers it to the parent.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(edit, &escape);
    // Taken by the edit: a dialog around the list never sees it.
    EXPECT_TRUE(escape.isAccepted());
    QApplication::processEvents();
    EXPECT_FALSE(edit->isVisible());
    // Closing gives the focus back to the list. Losing the focus is what normally commits an edit,
    // so Esc has to prevent that commit or "77" would reach the cell.
    EXPECT_TRUE(list.hasFocus());
    EXPECT_EQ(Text(1, 1), QStringLiteral("57"));
    EXPECT_EQ(edited.count(), 0);

    // The next edit of the cell starts from its text, and commits as ever.
    Click(1, 1);
    ASSERT_NE(list.GetEdit(), nullptr);
    EXPECT_EQ(list.GetEdit()->text(), QStringLiteral("57"));
    ListCtrlExtType(list.GetEdit(), QStringLiteral("58"));
    TakeFocus();
    EXPECT_EQ(Text(1, 1), QStringLiteral("58"));
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(ListCtrlExtTest, TheComboOffersTheChoicesAndWritesTheChosenOneWithoutTellingTheOwner) {
    // "$" separates the choices, and the empty pieces between "$$" and behind the last "$" are
    // dropped, which leaves three.
    list.AddComboCell(1, 0, QStringLiteral("Apple$$banana$Cherry$"));
    list.item(1, 0)->setText(QStringLiteral("BAN"));
    SListCtrlExtCount edited(&list, &CListCtrlExt::cellEdited);
    Click(1, 0);
    CComboBoxExt* combo = list.GetCombo();
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(GetControlId(combo), CListCtrlExt::kComboId);
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), QStringLiteral("banana"));  // the first beginning with the text, any case
    // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
    // user, so the signal is sent by hand.
    combo->setCurrentIndex(2);
    emit combo->activated(2);
    QApplication::processEvents();
    EXPECT_FALSE(combo->isVisible());
    EXPECT_EQ(Text(1, 0), QStringLiteral("Cherry"));
    EXPECT_EQ(edited.count(), 0);

    // A text that no choice begins with becomes a choice of its own.
    list.item(1, 0)->setText(QStringLiteral("Durian"));
    Click(1, 0);
    ASSERT_EQ(list.GetCombo()->count(), 4);
    EXPECT_EQ(list.GetCombo()->currentText(), QStringLiteral("Durian"));
    TakeFocus();

    // A right click types a value outside the choices.
    Click(1, 0, Qt::RightButton);
    ASSERT_NE(list.GetEdit(), nullptr);
    EXPECT_TRUE(list.GetEdit()->isVisible());
    EXPECT_EQ(list.GetEdit()->GetInputKind(), CEditEx::kText);
    ListCtrlExtType(list.GetEdit(), QStringLiteral("2"));
    TakeFocus();
    EXPECT_EQ(Text(1, 0), QStringLiteral("2"));
    // The one report comes from the typed value; the earlier write from the choice list was not
    // counted.
    EXPECT_EQ(edited.count(), 1);
}

TEST_F(ListCtrlExtTest, TheButtonReportsItsSelectorKindAndHidesWhenLeft) {
    list.SetButtonCaption(QStringLiteral("..."));
    // The selector picks the signal: 0 emits buttonPressed, while 7 on the next row emits
    // buttonCommand.
    list.AddButtonCell(0, 1, 0);
    list.AddButtonCell(1, 1, 7);
    SListCtrlExtCount pressed(&list, &CListCtrlExt::buttonPressed);
    SListCtrlExtCount command(&list, &CListCtrlExt::buttonCommand);

    Click(0, 1);
    CButtonExt* button = list.GetButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(GetControlId(button), CListCtrlExt::kButtonId);
    EXPECT_EQ(button->text(), QStringLiteral("..."));
    EXPECT_EQ(button->width(), CListCtrlExt::kButtonWidth);
    // The point is in the button's own coordinates, as the event goes to the button and not to the
    // viewport.
    ListCtrlExtPress(button, Qt::LeftButton, button->rect().center());
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(command.count(), 0);

    Click(1, 1);
    ListCtrlExtPress(list.GetButton(), Qt::LeftButton, list.GetButton()->rect().center());
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(command.count(), 1);
    TakeFocus();
    EXPECT_FALSE(list.GetButton()->isVisible());
}

TEST_F(ListCtrlExtTest, RowsTakeTheirLastColoursAndTooltipsShowTheCellTextCut) {
    // Here the later entry for a row wins, the other way round from the editable cells, where the
    // first match decides.
    list.AddColoredRow(1, 0x0000FF, 0x00FF00);
    list.AddColoredRow(1, 0x123456, 0xABCDEF);
    // Starting from 1, a value none of the checks expects, shows that both results are really
    // written, also for row 2, which has no entry and gives black on white.
    uint32_t text = 1;
    uint32_t background = 1;
    list.GetRowColors(1, text, background);
    EXPECT_EQ(text, 0x123456u);
    EXPECT_EQ(background, 0xABCDEFu);
    list.GetRowColors(2, text, background);
    EXPECT_EQ(text, 0u);
    EXPECT_EQ(background, 0xFFFFFFu);
    // The background of row 1 is painted: 0x00BBGGRR 0xABCDEF is red 0xEF, green 0xCD, blue 0xAB.
    list.clearSelection();
    // With neither selection nor current cell, no highlight is drawn over the background that is
    // sampled below.
    list.setCurrentItem(nullptr);
    const QImage picture = list.viewport()->grab().toImage();
    const QRect cell = list.visualItemRect(list.item(1, 2));
    // Sampled two pixels from the right edge, clear of the short text at the left of the cell.
    EXPECT_EQ(picture.pixelColor(cell.right() - 2, cell.center().y()), QColor(0xEF, 0xCD, 0xAB));

    list.item(2, 0)->setText(QString(100, u'字'));
    // The 100 characters are cut to the limit with no dots added.
    EXPECT_EQ(list.CellToolTip(CellCentre(2, 0)), QString(CListCtrlExt::kToolTipLength, u'字'));
    EXPECT_EQ(list.CellToolTip(CellCentre(0, 1)), QStringLiteral("r0c1"));

    CListCtrlExt empty;
    empty.setColumnCount(2);
    empty.resize(200, 100);
    EXPECT_EQ(empty.CellToolTip(QPoint(10, 10)), QString());
}

TEST_F(ListCtrlExtTest, ScrollingClosesAndCommitsAnOpenEdit) {
    // Forty rows in a height of 120 pixels give the scroll bar room to move.
    list.setRowCount(40);
    list.resize(420, 120);
    list.AddEditableCell(-1, 0, CEditEx::kText);
    SListCtrlExtCount edited(&list, &CListCtrlExt::cellEdited);
    Click(0, 0);
    ListCtrlExtType(list.GetEdit(), QStringLiteral("z"));
    // The bar is moved by code and takes no focus, so the commit has to come from the scrolling
    // itself.
    list.verticalScrollBar()->setValue(list.verticalScrollBar()->value() + 3);
    QApplication::processEvents();
    EXPECT_FALSE(list.GetEdit()->isVisible());
    EXPECT_EQ(Text(0, 0), QStringLiteral("z"));
    EXPECT_EQ(edited.count(), 1);
}

}  // namespace
