#pragma once
// The goods editor's description tabs: the design view the seller writes the description in (toolbars for
// fonts, sizes, colours, lists, alignment, links and block formats; web, local and picture-space pictures,
// Flash items and the category's template; a word count and a context menu), the HTML source and the
// preview. The three share one description text (CDescriptionText): a tab takes it when entered and gives
// it back when left, so each shows what the other two made of it. The text stays Unicode throughout.
//
// The embedded browsers are made when their tab is first shown (app/widgets/DescWebViews.h). UI thread only.

#include "app/core/PictureSpaceLinks.h"
#include "goodseditor/widgets/EditGoodsPage.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class CGoodsDescPreviewPage;
class IDescDesignView;
class QComboBox;
class QMenu;
class QPlainTextEdit;
class QToolBar;

// The description the three tabs share, for the goods the editor shows.
class CDescriptionText : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // From the loaded goods: the description they share, empty when they differ or none is loaded.
    void Load(const SEditorGoods& goods);
    bool HasGoods() const { return m_hasGoods; }
    const QString& Text() const { return m_text; }
    void SetText(const QString& text);
    // Whether Save should write the text: the goods share it, or the seller changed it.
    bool ShouldStore() const { return m_hasGoods && (!m_differing || m_changed); }
    // Whether the text differs from the one loaded or last marked unchanged.
    bool Changed() const { return m_hasGoods && m_text != m_unchanged; }
    void MarkUnchanged() { m_unchanged = m_text; }
    // A standard product's description for goods whose description is empty (or the editor's empty
    // paragraph); true when the text took it.
    bool FillEmpty(const QString& description);

private:
    QString m_text;
    QString m_unchanged;
    bool m_hasGoods = false;
    bool m_differing = false;
    bool m_changed = false;
};

class CEditGoodsDescPage : public QWidget, public IEditGoodsPage {
    Q_OBJECT
public:
    CEditGoodsDescPage(CDescriptionText& text, QWidget* parent = nullptr);

    QWidget* GetPageWidget() override { return this; }
    void LoadGoods(const SEditorGoods& goods) override;
    void StoreValues(SBasicPageValues& values) override;
    bool PageEntered() override;
    void PageLeft() override;
    void ApplyLanguage() override;
    void StandardProductApplied(const SStandardProductRecord& product) override;
    // The shared text changed, or the view shows another body than the one it was given.
    bool HasUnsavedChanges() override;
    void MarkUnchanged() override;

    // The category's template (its feature desc_guide_c): the template bar shows only with one.
    void SetTemplatePath(const QString& path);
    const QString& TemplatePath() const { return m_templatePath; }
    bool TemplateBarVisible() const;

    // The design view, made now when it was not; null when the embedded browser cannot be loaded.
    IDescDesignView* View();
    // The body's HTML as the design view holds it now (the shared text before the view exists).
    QString BodyHtml();

    // ---- the commands, as the toolbars, menus and keys call them ----
    void RunCommand(const QString& command, const QString& value = QString());
    void ApplyTextColour(const QColor& colour);
    void ApplyBackColour(const QColor& colour);
    // The size list's entry: "一号" (index 0) is HTML size 7.
    void ApplyFontSizeIndex(int index);
    void ApplyFontName(const QString& name);
    // The block formats the menu offers, by their tags.
    static const QStringList& BlockFormats();
    void ApplyBlockFormat(int index);
    void ShowWordCount();
    void InsertWebPicture();
    void InsertLocalPicture();
    void InsertSpacePicture();
    void InsertFlash();
    void InsertTemplate();
    void DownloadTemplate();
    // Inserts one element with its attributes at the caret (or in place of the selection).
    bool InsertHtmlElement(const QString& tag, const SHtmlAttributes& attributes);
    // The context menu as a right click shows it (owned by the caller).
    QMenu* BuildContextMenu();

    QToolBar* FontBar() const { return m_fontBar; }
    QToolBar* FormatBar() const { return m_formatBar; }
    QToolBar* EditBar() const { return m_editBar; }
    QToolBar* TemplateBar() const { return m_templateBar; }
    QComboBox* FontSizeCombo() const { return m_fontSize; }

private:
    void BuildBars();
    void LoadDocument(const QString& description);
    int MaxChars() const;

    CDescriptionText& m_text;
    IDescDesignView* m_view = nullptr;
    QWidget* m_viewHolder = nullptr;
    QToolBar* m_fontBar = nullptr;
    QToolBar* m_formatBar = nullptr;
    QToolBar* m_editBar = nullptr;
    QToolBar* m_templateBar = nullptr;
    QComboBox* m_fontName = nullptr;
    QComboBox* m_fontSize = nullptr;
    QString m_templatePath;
    // The body as the view gave it back right after it was given the shared text: the browser writes
    // HTML its own way, so a body read later is the seller's change only when it differs from this.
    QString m_shownBody;
    bool m_active = false;
};

// The HTML source tab: the description as text.
class CHtmlSrcPage : public QWidget, public IEditGoodsPage {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 1048576;

    CHtmlSrcPage(CDescriptionText& text, QWidget* parent = nullptr);

    QWidget* GetPageWidget() override { return this; }
    void LoadGoods(const SEditorGoods& goods) override;
    void StoreValues(SBasicPageValues& values) override;
    bool PageEntered() override;
    void PageLeft() override;
    void ApplyLanguage() override;
    void StandardProductApplied(const SStandardProductRecord& product) override;
    bool HasUnsavedChanges() override;
    void MarkUnchanged() override { m_text.MarkUnchanged(); }

    QPlainTextEdit* Editor() const { return m_edit; }

private:
    // Gives the edit's text to the shared text; a text over the limit is not given (nothing is cut) and
    // the seller is told. False then.
    bool TakeText();

    CDescriptionText& m_text;
    QPlainTextEdit* m_edit = nullptr;
    bool m_active = false;
    bool m_warned = false;
};

// The preview tab.
class CEditGoodsPreviewTab : public QWidget, public IEditGoodsPage {
    Q_OBJECT
public:
    CEditGoodsPreviewTab(CDescriptionText& text, QWidget* parent = nullptr);

    QWidget* GetPageWidget() override { return this; }
    void LoadGoods(const SEditorGoods& goods) override;
    void StoreValues(SBasicPageValues&) override {}
    bool PageEntered() override;
    void ApplyLanguage() override;
    CGoodsDescPreviewPage* Preview() const { return m_preview; }

private:
    CDescriptionText& m_text;
    CGoodsDescPreviewPage* m_preview = nullptr;
};

// Makes the three tabs over one shared text (owned by `owner`) and hands each to `add` in tab order;
// returns the design tab, which takes the category's template.
CEditGoodsDescPage* AddDescriptionPages(QWidget* owner, const std::function<void(IEditGoodsPage*)>& add);
