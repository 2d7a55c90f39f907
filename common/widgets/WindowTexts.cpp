#include "common/widgets/WindowTexts.h"

#include "common/LeadingInt.h"
#include "common/widgets/ControlIds.h"

#include <QAbstractButton>
#include <QAction>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <deque>
#include <set>
#include <utility>

namespace {

// The largest font height, in pixels either way, that a catalogue may ask for. The platform has no
// failing font creation; a height beyond this one counts as the failure, because glyphs that large
// would cost a window its memory rather than show it any better.
constexpr int kLargestFontHeight = 1000;

// Sets the text a control shows as its window text; the counterpart of GetControlText.
void SetControlText(QWidget* control, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(control))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        button->setText(text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        edit->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(control))
        group->setTitle(text);
    else
        control->setWindowTitle(text);
}

// The pixel size at which the font's cell (ascent plus descent) is about `cellHeight` pixels.
int PixelSizeForCellHeight(QFont font, int cellHeight) {
    font.setPixelSize(cellHeight);
    const int cell = QFontMetrics(font).height();
    if (cell <= cellHeight)
        return cellHeight;
    return std::max(1, int(std::lround(double(cellHeight) * cellHeight / cell)));
}

// A font of the face at a height given as the platform font call takes it: negative is the character
// height, positive the cell height, 0 the default size. Nothing for a height no window should get.
std::optional<QFont> CreateCatalogueFont(const QString& face, int height) {
    if (height < -kLargestFontHeight || height > kLargestFontHeight)
        return std::nullopt;
    QFont font(face);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    font.setUnderline(false);
    font.setStrikeOut(false);
    if (height < 0)
        font.setPixelSize(-height);
    else if (height > 0)
        font.setPixelSize(PixelSizeForCellHeight(font, height));
    return font;
}

}  // namespace

void ApplyDialogTexts(QWidget* window, const TextMap& section, std::optional<QFont>& font, int /*flags*/) {
    if (!window)
        return;
    const auto title = section.find(QStringLiteral("Title"));
    if (title != section.end())
        window->setWindowTitle(title->second);

    QString face;
    int height = 0;
    ParseFontText(GetCatalogueText(section, QStringLiteral("Font")), face, height);
    if (!face.isEmpty()) {
        if (std::optional<QFont> created = CreateCatalogueFont(face, height))
            font = std::move(created);
    }
    if (font)
        window->setFont(*font);

    for (QWidget* child : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A child without a control id is a helper of the toolkit, not a control of the dialog.
        if (const int id = GetControlId(child); id != 0) {
            const auto text = section.find(ControlKey(id));
            if (text != section.end())
                SetControlText(child, text->second);
        }
        if (font)
            child->setFont(*font);
    }
}

void ApplyMenuTexts(QWidget* menu, const TextMap& section) {
    if (!menu)
        return;
    std::deque<QWidget*> queue{menu};
    std::set<const QWidget*> queued{menu};
    int queuedCount = 1;
    while (!queue.empty()) {
        QWidget* current = queue.front();
        queue.pop_front();
        for (QAction* item : current->actions()) {
            QString key;
            if (QMenu* popup = item->menu()) {
                key = QStringLiteral("SUB_") + QString::number(queuedCount);
                // A pop-up reachable twice (Qt lets menus share one) is walked once, so that a menu
                // that holds itself cannot keep the walk going for ever.
                if (queued.insert(popup).second) {
                    queue.push_back(popup);
                    ++queuedCount;
                }
            } else if (const int id = GetMenuItemId(item); id != 0 && !item->isSeparator()) {
                key = QStringLiteral("IDM_") + QString::number(id);
            } else {
                continue;
            }
            const QString& text = GetCatalogueText(section, key);
            if (!text.isEmpty())
                item->setText(text);
        }
    }
}
