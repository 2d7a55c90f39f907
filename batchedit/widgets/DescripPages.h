#pragma once
// The four pages of the batch description change, one per tab in this order: search and replace in the
// HTML source, cut each description's head or tail at a found piece of source, add a head and a tail, and
// new content in place of every description (with the category's template). Each page holds its inputs;
// the description operation (batchedit/widgets/DescripOperation.h) runs the change they ask for on the
// batch's descriptions and tells the dialog what to show. The pages reach the operation through the face
// below, so that the pages and the operation do not include each other. UI thread only.

#include "app/widgets/BatEidtBasePropPage.h"
#include "batchedit/DescriptionBatch.h"
#include "batchedit/DescriptionMatch.h"

#include <QString>

#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// What the pages ask of the description operation that owns them.
class IDescripPageHost {
public:
    // The batch's descriptions the change runs on.
    virtual batchedit::CDescriptionBatch& Batch() = 0;
    // The match counts of the goods into the goods list's match column, one list per goods.
    virtual void ShowMatchCounts(const std::vector<batchedit::MatchList>& matches) = 0;
    virtual void ClearMatchColumn() = 0;
    virtual void EnableSave(bool enabled) = 0;

protected:
    ~IDescripPageHost() = default;
};

// The four option boxes the search and delete pages share, as direct children of their page.
struct SDescOptionBoxes {
    QCheckBox* ignoreCase = nullptr;
    QCheckBox* ignoreWidth = nullptr;
    QCheckBox* ignoreSpaces = nullptr;
    QCheckBox* ignoreLineBreaks = nullptr;
};

class CDescripSearchReplacePage : public CBatEidtBasePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1583;
    static constexpr int kSearchEditId = 1550;
    static constexpr int kShowMatchesId = 1551;
    static constexpr int kReplaceEditId = 1552;

    CDescripSearchReplacePage(IDescripPageHost& operation, QWidget* parent);

    void ResetControls() override;
    bool IsSetValueMode() const override { return true; }

    // The "查看匹配情况" button: finds and replaces unless the results are current, then shows the counts.
    void ShowMatches();
    // Runs the page's change for a preview or the save.
    void Apply();

    QString SearchText() const;
    QString ReplacementText() const;
    const batchedit::SDescSearchOptions& Options() const { return m_options; }
    // Whether the matches and replacements were built for the current inputs.
    bool ResultsCurrent() const { return m_replaced; }
    void ClearResults() { m_replaced = false; }

    QPlainTextEdit* SearchEdit() const { return m_search; }
    QPlainTextEdit* ReplaceEdit() const { return m_replace; }
    QPushButton* ShowMatchesButton() const { return m_showMatches; }
    const SDescOptionBoxes& OptionBoxes() const { return m_boxes; }

private:
    void OnOptionsChanged();
    void OnSearchChanged();

    IDescripPageHost& m_operation;
    batchedit::SDescSearchOptions m_options;
    bool m_replaced = false;
    std::vector<batchedit::MatchList> m_matches;
    SDescOptionBoxes m_boxes;
    QPlainTextEdit* m_search = nullptr;
    QPlainTextEdit* m_replace = nullptr;
    QPushButton* m_showMatches = nullptr;
};

class CDescripDeletePartPage : public CBatEidtBasePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1584;
    static constexpr int kFoundEditId = 1553;
    static constexpr int kShowMatchesId = 1554;
    static constexpr int kHeadRadioId = 1566;
    static constexpr int kTailRadioId = 1565;

    CDescripDeletePartPage(IDescripPageHost& operation, QWidget* parent);

    void ResetControls() override;
    bool IsSetValueMode() const override { return true; }

    void ShowMatches();
    void Apply();
    // 1: cut the head, 0: cut the tail. Restores the batch's descriptions and checks the mode's radio.
    void SetMode(int mode);
    int Mode() const { return m_mode; }

    QString FoundText() const;
    const batchedit::SDescSearchOptions& Options() const { return m_options; }
    bool ResultsCurrent() const { return m_current; }

    QPlainTextEdit* FoundEdit() const { return m_found; }
    QPushButton* ShowMatchesButton() const { return m_showMatches; }
    QRadioButton* HeadRadio() const { return m_head; }
    QRadioButton* TailRadio() const { return m_tail; }
    const SDescOptionBoxes& OptionBoxes() const { return m_boxes; }

private:
    void OnOptionsChanged();
    void OnFoundChanged();
    void OnModeChosen(int mode);

    IDescripPageHost& m_operation;
    batchedit::SDescSearchOptions m_options;
    int m_mode = 1;
    bool m_current = false;
    std::vector<batchedit::MatchList> m_matches;
    SDescOptionBoxes m_boxes;
    QPlainTextEdit* m_found = nullptr;
    QPushButton* m_showMatches = nullptr;
    QRadioButton* m_head = nullptr;
    QRadioButton* m_tail = nullptr;
};

class CDescripAddHeadTailPage : public CBatEidtBasePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1585;
    static constexpr int kHeadEditId = 1555;
    static constexpr int kTailEditId = 1556;

    CDescripAddHeadTailPage(IDescripPageHost& operation, QWidget* parent);

    void ResetControls() override;
    bool IsSetValueMode() const override { return true; }
    bool HasInput() const;
    void Apply();

    QPlainTextEdit* HeadEdit() const { return m_head; }
    QPlainTextEdit* TailEdit() const { return m_tail; }

private:
    IDescripPageHost& m_operation;
    QPlainTextEdit* m_head = nullptr;
    QPlainTextEdit* m_tail = nullptr;
};

class CDescripUseNewContentPage : public CBatEidtBasePropPage {
    Q_OBJECT
public:
    static constexpr int kDialogId = 1586;
    static constexpr int kContentEditId = 1557;
    static constexpr int kInsertTemplateId = 1636;
    static constexpr int kDownloadTemplateId = 1274;

    CDescripUseNewContentPage(IDescripPageHost& operation, QWidget* parent);

    void ResetControls() override;
    bool IsSetValueMode() const override { return true; }
    void Apply();

    // The category's template (its feature desc_guide_c). The template buttons show only for a path of
    // plain relative segments: any other value names no template the program may fetch.
    void SetTemplatePath(const QString& path);
    const QString& TemplatePath() const { return m_templatePath; }
    bool TemplateButtonsVisible() const;

    // The content edit := the template's text. A failed download or an answer that is no text changes
    // nothing and is shown; an empty template changes nothing.
    void OnInsertTemplate();
    // Saves the template into a file the seller chooses; a failure is shown and leaves no file.
    void OnDownloadTemplate();

    QPlainTextEdit* ContentEdit() const { return m_content; }
    QPushButton* InsertTemplateButton() const { return m_insertTemplate; }
    QPushButton* DownloadTemplateButton() const { return m_downloadTemplate; }

private:
    IDescripPageHost& m_operation;
    QString m_templatePath;
    QPlainTextEdit* m_content = nullptr;
    QPushButton* m_insertTemplate = nullptr;
    QPushButton* m_downloadTemplate = nullptr;
};
